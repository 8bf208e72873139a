#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QWebEnginePage;

namespace browser {

// Watches what the pages given hold, and tells of one that holds too much:
// a page cannot be allowed to take the machine's memory, whatever way it
// takes it. A page's renderer may hold up to the limit, the shared memory
// it has open counted too; and while a page is shown, the main process may
// grow by mainGrowthLimit, for there the engine keeps what an off-the-record
// page stores (Blobs, IndexedDB, CacheStorage) and what stands for its frames.
//
// A thread of its own reads the memory, and ends a renderer past a bound at
// once, whatever the program's thread is busy with (the engine may hold it
// for a second on a page's frames); the page itself is told of on the
// program's thread. The system refuses a renderer more than twice the
// limit, however fast it grows. The readings cost some 0.5 % of
// one core.
class MemoryGuard final : public QObject
{
    Q_OBJECT
public:
    // A page's storage of 64 MB at a time grows the main process by some
    // 700 MB/s: some 14 MB between two readings.
    static constexpr std::chrono::milliseconds interval{20};
    // A page of addresses grows the main process by a few MB.
    static constexpr qint64 mainGrowthLimit = qint64(16) << 20;

    // pages gives the pages watched at the moment, the one shown first.
    MemoryGuard(std::function<QList<QWebEnginePage *>()> pages, QObject *parent);
    ~MemoryGuard() override;

    // A quarter of the machine's memory, at most 4 GiB: a page of addresses
    // needs less than a tenth of a GiB, and the desktop keeps the rest.
    static qint64 defaultLimit();
    void setLimit(qint64 bytes);

signals:
    void overLimit(QWebEnginePage *page);

private:
    struct Watch;

    // Hands the pages of the moment to the watching thread.
    void look();
    void tellOverLimit(const QWebEnginePage *page);

    std::function<QList<QWebEnginePage *>()> pages_;
    QTimer timer_;
    qint64 limit_;
    // The renderers the system limits already, and the parent of each.
    QHash<qint64, qint64> limitedParents_;
    std::unique_ptr<Watch> watch_;
};

} // namespace browser
