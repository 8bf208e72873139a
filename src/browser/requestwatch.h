#pragma once

#include <QObject>

class QWebEngineUrlRequestInfo;

namespace browser {

// Sees the requests of the profiles' pages that they are allowed to make, as
// the engine hands them on to the network, on the window's thread, and tells
// when the main-frame request of the load expected has gone: once per load,
// whatever redirects follow. Service-worker scripts are refused.
class RequestWatch final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The next main-frame request is the one of a load of ours.
    void expect();
    // The load expected has ended; nothing more is told of it.
    void forget();

    // A request a page's profile lets go, which this may still refuse.
    void see(QWebEngineUrlRequestInfo &info);

signals:
    // Raised from the event loop, once the engine's step that sends the
    // request is over, unless the load has ended or been replaced by then.
    void mainRequestLeft();

private:
    unsigned load_ = 0;
    bool waiting_ = false;
};

} // namespace browser
