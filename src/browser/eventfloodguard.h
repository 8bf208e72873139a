#pragma once

#include <QObject>

#include <chrono>

class QWebEnginePage;

namespace browser {

class UntrustedPage;

// Tells when a page floods the program with news of its own: title changes
// and console messages, which the engine hands over one by one, whatever their
// number. A script that makes them in a loop makes them faster than they are
// handed over, and the engine's queue grows without bound in the program's
// own memory; ending the page is the only way to stop it.
class EventFloodGuard final : public QObject
{
    Q_OBJECT
public:
    // News a page may give within one interval. Pages that animate their title
    // or log as they run give a few dozen a second.
    static constexpr int allowance = 500;
    static constexpr std::chrono::milliseconds interval{1000};

    using QObject::QObject;

    void watch(UntrustedPage *page);

signals:
    // Raised once per page.
    void flood(QWebEnginePage *page);
};

} // namespace browser
