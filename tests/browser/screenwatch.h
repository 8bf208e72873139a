#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QRect>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// Reads a rectangle of a window as the X server shows it, again and again,
// as fast as the server answers, on a thread and a connection of its own:
// what the user sees, frame by frame, whatever the program's own thread is
// busy with, wherever the window manager moves the window. Each frame read
// is given a look by `lookOf`, which runs on that thread.
class ScreenWatch final : public QThread
{
public:
    using LookOf = std::function<QString(const QImage &)>;

    // A look the screen showed, from its first frame read on, in a row.
    struct Seen
    {
        QString look;
        // Of the monotonic clock, the same in every process.
        qint64 fromMicros = 0;
        int frames = 0;
    };

    // `area` in the coordinates of the window `window`; 0 is the screen's root.
    ScreenWatch(quint32 window, const QRect &area, LookOf lookOf);
    ~ScreenWatch() override;

    // The look of the last frame read; empty before the first.
    QString latest() const;
    // The looks seen so far, each run of equal frames once.
    QList<Seen> seen() const;
    int framesRead() const { return frames_.load(); }
    // Why the screen could not be read; empty while it is.
    QString errorString() const;
    void finish();

protected:
    void run() override;

private:
    const quint32 window_;
    const QRect area_;
    const LookOf lookOf_;
    mutable QMutex mutex_;
    QList<Seen> seen_;
    QString error_;
    std::atomic<int> frames_{0};
    std::atomic<bool> finishing_{false};
};
