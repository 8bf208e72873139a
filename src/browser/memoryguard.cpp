#include "browser/memoryguard.h"

#include "platform/memory.h"
#include "platform/processes.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QWebEnginePage>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace browser {

namespace {

// A page and its renderer, as the watching thread sees them; the page is
// only compared, never reached, there.
struct WatchedPage
{
    QWebEnginePage *page = nullptr;
    qint64 renderer = 0;
    // The renderer's parent when it was first seen: a process of the same id
    // with another parent is not the renderer, which has ended.
    qint64 rendererParent = 0;
};

// The shared memory open in a process is looked at every this many readings:
// its open files take a twentieth of a ms to read for a renderer, a third
// of one for the main process, the resident size a hundredth.
constexpr int readingsPerLookAtShared = 10;

// What process `id` holds: read in full now and then, its resident size in
// between, with the shared memory it held besides when last read in full.
class HeldReading
{
public:
    qint64 of(qint64 id, bool inFull)
    {
        const qint64 resident = platform::memoryOf(id, platform::Memory::Resident);
        if (inFull)
            sharedBesides_[id] =
                std::max<qint64>(0, platform::memoryOf(id, platform::Memory::Held) - resident);
        return resident + sharedBesides_.value(id);
    }
    // Only the processes of `ids` are kept.
    void keepOnly(const QList<qint64> &ids)
    {
        sharedBesides_.removeIf([&ids](const auto &entry) { return !ids.contains(entry.key()); });
    }

private:
    QHash<qint64, qint64> sharedBesides_;
};

qint64 parentOf(qint64 id)
{
    const std::optional<platform::Process> process = platform::process(id);
    return process ? process->parent : 0;
}

} // namespace

struct MemoryGuard::Watch
{
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex.
    bool stop = false;
    QList<WatchedPage> pages;
    QWebEnginePage *shown = nullptr;
    qint64 limit = 0;
    std::thread thread;

    void run(MemoryGuard *guard, qint64 mainProcess);
    void end(MemoryGuard *guard, const WatchedPage &watched);
};

void MemoryGuard::Watch::run(MemoryGuard *guard, qint64 mainProcess)
{
    QList<const QWebEnginePage *> floorOf;
    qint64 floor = 0;
    QList<const QWebEnginePage *> told;
    HeldReading held;
    int readings = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (!wake.wait_for(lock, interval, [this] { return stop; })) {
        const QList<WatchedPage> now = pages;
        const QWebEnginePage *const shownNow = shown;
        const qint64 rendererLimit = limit;
        lock.unlock();

        // What the main process grew by since the pages of the moment came:
        // from the least it held since, so that what pages before them gave
        // back as they ended is not counted against them. A navigation's own
        // pages come and go as fast as a user presses: each is then measured
        // from its own start.
        const bool inFull = readings++ % readingsPerLookAtShared == 0;
        const qint64 main = held.of(mainProcess, inFull);
        QList<const QWebEnginePage *> watchedNow;
        for (const WatchedPage &watched : now)
            watchedNow << watched.page;
        if (watchedNow != floorOf) {
            floorOf = watchedNow;
            floor = main;
        }
        floor = std::min(floor, main);

        told.removeIf([&watchedNow](const QWebEnginePage *page) { return !watchedNow.contains(page); });
        QList<qint64> processes{mainProcess};
        for (const WatchedPage &watched : now)
            processes << watched.renderer;
        held.keepOnly(processes);
        for (const WatchedPage &watched : now) {
            if (told.contains(watched.page))
                continue;
            const bool mainOver = watched.page == shownNow && main - floor > mainGrowthLimit;
            if (mainOver || held.of(watched.renderer, inFull) > rendererLimit) {
                told << watched.page;
                end(guard, watched);
            }
        }
        lock.lock();
    }
}

void MemoryGuard::Watch::end(MemoryGuard *guard, const WatchedPage &watched)
{
    // At once, from here: whatever the program's thread is doing, the page
    // takes nothing more.
    if (watched.renderer > 0 && parentOf(watched.renderer) == watched.rendererParent)
        platform::endAtOnce(watched.renderer);
    QMetaObject::invokeMethod(
        guard, [guard, page = watched.page] { guard->tellOverLimit(page); }, Qt::QueuedConnection);
}

MemoryGuard::MemoryGuard(std::function<QList<QWebEnginePage *>()> pages, QObject *parent)
    : QObject(parent), pages_(std::move(pages)), limit_(defaultLimit()), watch_(std::make_unique<Watch>())
{
    watch_->limit = limit_;
    watch_->thread = std::thread(&Watch::run, watch_.get(), this, QCoreApplication::applicationPid());
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &MemoryGuard::look);
    timer_.start();
}

MemoryGuard::~MemoryGuard()
{
    {
        const std::lock_guard<std::mutex> lock(watch_->mutex);
        watch_->stop = true;
    }
    watch_->wake.notify_all();
    watch_->thread.join();
}

qint64 MemoryGuard::defaultLimit()
{
    const qint64 machine = platform::machineMemory();
    constexpr qint64 most = qint64(4) << 30;
    return machine > 0 ? std::min(machine / 4, most) : most;
}

void MemoryGuard::setLimit(qint64 bytes)
{
    limit_ = bytes;
    // Lowered for renderers limited already; the system lets no process
    // raise a limit again.
    limitedParents_.clear();
    const std::lock_guard<std::mutex> lock(watch_->mutex);
    watch_->limit = bytes;
}

void MemoryGuard::look()
{
    const QList<QWebEnginePage *> pages = pages_();
    QList<WatchedPage> watched;
    QHash<qint64, qint64> parents;
    for (QWebEnginePage *page : pages) {
        if (!page)
            continue;
        const qint64 renderer = page->renderProcessPid();
        if (renderer > 0) {
            if (!limitedParents_.contains(renderer)) {
                platform::limitMemoryOf(renderer, 2 * limit_);
                limitedParents_.insert(renderer, parentOf(renderer));
            }
            parents.insert(renderer, limitedParents_.value(renderer));
        }
        watched << WatchedPage{page, renderer, parents.value(renderer)};
    }
    limitedParents_ = parents;
    const std::lock_guard<std::mutex> lock(watch_->mutex);
    watch_->pages = watched;
    watch_->shown = pages.value(0);
}

void MemoryGuard::tellOverLimit(const QWebEnginePage *page)
{
    // Only while it is still watched: one ended meanwhile is gone.
    const QList<QWebEnginePage *> pages = pages_();
    const auto found = std::find(pages.cbegin(), pages.cend(), page);
    if (found != pages.cend() && *found)
        emit overLimit(*found);
}

} // namespace browser
