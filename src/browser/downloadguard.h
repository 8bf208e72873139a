#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <functional>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace browser {

// Declines every download the profile's pages ask for, and tells when the
// page shown asks for so many that it is flooding.
class DownloadGuard final : public QObject
{
    Q_OBJECT
public:
    // Downloads the page shown may ask for, all declined, before it counts as a flood.
    static constexpr int allowance = 8;
    // Requests still coming this long after a page was ended are taken for its own.
    static constexpr std::chrono::milliseconds endedPageGrace{2000};

    // pagesLeaving says whether pages no longer shown are still to be ended.
    DownloadGuard(QWebEngineProfile *profile, std::function<bool()> pagesLeaving, QObject *parent);

    // Another page is shown; empty, when one that flooded was taken away.
    void shownReplaced(bool empty = false);
    void pageEnded();

signals:
    void flood();

private:
    void onDownloadRequested(QWebEngineDownloadRequest *download);

    std::function<bool()> pagesLeaving_;
    QElapsedTimer sincePageEnded_;
    int downloadsOfShown_ = 0;
    bool shownIsEmpty_ = false;
};

} // namespace browser
