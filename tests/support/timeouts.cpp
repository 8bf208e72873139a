#include "tests/support/timeouts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

// How often a waited-for condition is looked at.
constexpr int step = 10;

// The time spent showing absences, printed as the test program ends.
struct QuietCost
{
    int calls = 0;
    long long ms = 0;

    ~QuietCost()
    {
        if (calls > 0)
            std::printf("nothingMoreHappens: %d waits, %lld ms in all\n", calls, ms);
    }
};

QuietCost &quietCost()
{
    static QuietCost cost;
    return cost;
}

} // namespace

bool waitFor(const std::function<bool()> &done, int timeout)
{
    const QDeadlineTimer deadline(timeout, Qt::PreciseTimer);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(qMin<qint64>(step, deadline.remainingTime()), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
        // As QTest::qWait does: objects deleted later go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void nothingMoreHappens(int ms)
{
    ++quietCost().calls;
    quietCost().ms += ms;
    waitFor([] { return false; }, ms);
}
