/*
 * Cancels and counts every download request of a watched profile, and deletes the profile through
 * a one-shot timer that the page's destruction starts.
 */
#include "browser/downloadguard.h"

#include "browser/floodcount.h"

#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace browser {

void DownloadGuard::watch(QWebEngineProfile *profile, QWebEnginePage *page)
{
    // Started when the page goes, and again by every download asked after.
    auto *settled = new QTimer(profile);
    settled->setSingleShot(true);
    settled->setInterval(downloadsSettle);
    connect(settled, &QTimer::timeout, profile, &QObject::deleteLater);
    connect(page, &QObject::destroyed, settled, qOverload<>(&QTimer::start));

    connect(profile, &QWebEngineProfile::downloadRequested, this,
            [this, page = QPointer<QWebEnginePage>(page), settled,
             count = FloodCount(allowance, interval)](QWebEngineDownloadRequest *download) mutable {
                download->cancel();
                // Declined ones are the profile's until deleted.
                download->deleteLater();
                // A request 900 ms after the page went restarts the timer, moving the profile's
                // deletion to 1900 ms.
                if (!page) {
                    settled->start();
                    return;
                }
                // The fourth request within one interval raises flood; countOne() returns false
                // ever after.
                if (count.countOne())
                    emit flood(page);
            });
}

} // namespace browser
