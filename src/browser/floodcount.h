#pragma once

#include <QElapsedTimer>

#include <chrono>

namespace browser {

// Counts what a page sends within fixed intervals, and tells once when more
// than an allowance came within one of them.
class FloodCount
{
public:
    FloodCount(int allowance, std::chrono::milliseconds interval) : allowance_(allowance), interval_(interval)
    {}

    // Counts one more; true the first time an interval's count goes past the
    // allowance, and never again.
    bool countOne()
    {
        if (told_)
            return false;
        if (!since_.isValid() || since_.elapsed() >= interval_.count()) {
            since_.start();
            count_ = 0;
        }
        told_ = ++count_ > allowance_;
        return told_;
    }

private:
    const int allowance_;
    const std::chrono::milliseconds interval_;
    QElapsedTimer since_;
    int count_ = 0;
    bool told_ = false;
};

} // namespace browser
