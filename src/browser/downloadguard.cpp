#include "browser/downloadguard.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <utility>

namespace browser {

DownloadGuard::DownloadGuard(QWebEngineProfile *profile, std::function<bool()> pagesLeaving, QObject *parent)
    : QObject(parent), pagesLeaving_(std::move(pagesLeaving))
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadGuard::onDownloadRequested);
}

void DownloadGuard::shownReplaced(bool empty)
{
    downloadsOfShown_ = 0;
    shownIsEmpty_ = empty;
}

void DownloadGuard::pageEnded()
{
    sincePageEnded_.start();
}

void DownloadGuard::onDownloadRequested(QWebEngineDownloadRequest *download)
{
    download->cancel();
    // Declined ones are the profile's until deleted. Which page asked is not
    // read: the engine cannot say it safely once that page is discarded.
    download->deleteLater();
    const bool fromPageLeft =
        pagesLeaving_() || (sincePageEnded_.isValid() && sincePageEnded_.elapsed() < endedPageGrace.count());
    if (!fromPageLeft && ++downloadsOfShown_ > allowance && !shownIsEmpty_)
        emit flood();
}

} // namespace browser
