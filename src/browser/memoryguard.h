#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QWebEnginePage;

namespace browser {

// Watches the memory of the renderers of the pages given, and tells of one
// that has grown past the limit: a page cannot be allowed to take the
// machine's memory.
class MemoryGuard final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds interval{250};

    // pages gives the pages watched at the moment.
    MemoryGuard(std::function<QList<QWebEnginePage *>()> pages, QObject *parent);

    // A quarter of the machine's memory, at most 4 GiB: a page of addresses
    // needs less than a tenth of a GiB, and the desktop keeps the rest.
    static qint64 defaultLimit();
    void setLimit(qint64 bytes) { limit_ = bytes; }

signals:
    void overLimit(QWebEnginePage *page);

private:
    void check();

    std::function<QList<QWebEnginePage *>()> pages_;
    QTimer timer_;
    qint64 limit_;
};

} // namespace browser
