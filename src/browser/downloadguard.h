#pragma once

#include <QObject>

class QWebEnginePage;
class QWebEngineProfile;

namespace browser {

// Declines every download a page asks for, and tells when a page asks for so
// many that it is flooding. Each page has a profile of its own, so what a
// profile is asked for is its page's.
class DownloadGuard final : public QObject
{
    Q_OBJECT
public:
    // Downloads a page may ask for, all declined, before it counts as a flood.
    static constexpr int allowance = 8;

    using QObject::QObject;

    void watch(QWebEngineProfile *profile, QWebEnginePage *page);

signals:
    // Raised once per page.
    void flood(QWebEnginePage *page);
};

} // namespace browser
