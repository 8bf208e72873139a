#pragma once

#include <QObject>

#include <chrono>

class QWebEnginePage;
class QWebEngineProfile;

namespace browser {

// Declines every download a page asks for, tells when a page asks for so
// many that it is flooding, and ends the page's profile once the engine is
// done with its downloads. Each page has a profile of its own, so what a
// profile is asked for is its page's.
//
// The engine hands a page's script at most ten downloads a second per frame,
// each a few milliseconds after the page asked; what a flood costs is what
// the page makes meanwhile (the blobs it downloads live in the program's own
// memory), so it must be told on the first burst.
class DownloadGuard final : public QObject
{
    Q_OBJECT
public:
    // Downloads a page may ask for within one interval, all declined, before
    // it counts as a flood: more than a user clicks, fewer than the first
    // burst of a script.
    static constexpr int allowance = 3;
    static constexpr std::chrono::milliseconds interval{1000};
    // How long a profile outlives its page and the last download asked of it.
    // A download the page started goes on in the engine after the page, and
    // reaches the profile within milliseconds; the engine must not lose the
    // profile before, or it frees the download's file writer under the
    // reader still feeding it.
    static constexpr std::chrono::milliseconds downloadsSettle{1000};

    using QObject::QObject;

    // Watches `profile`, the profile of `page` alone, and deletes it once the
    // page has gone and its downloads have settled.
    void watch(QWebEngineProfile *profile, QWebEnginePage *page);

signals:
    // Raised once per page.
    void flood(QWebEnginePage *page);
};

} // namespace browser
