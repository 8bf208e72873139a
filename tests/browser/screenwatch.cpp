/*
 * Photographs an area of an X window over and over on a thread with its own X connection, turns
 * each image into a string through lookOf_, and keeps the succession of differing looks. The mutex
 * guards seen_ and error_, which other threads may read while run() is still going.
 */
#include "tests/browser/screenwatch.h"

#include <QMutexLocker>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>

ScreenWatch::ScreenWatch(quint32 window, const QRect &area, LookOf lookOf)
    : window_(window), area_(area), lookOf_(std::move(lookOf))
{}

// The thread must end before the members it uses are destroyed.
ScreenWatch::~ScreenWatch()
{
    finish();
}

void ScreenWatch::finish()
{
    // Set before waiting, as run() leaves its loop only on this flag or a failed read; a frame in
    // progress is still recorded.
    finishing_ = true;
    wait();
}

QString ScreenWatch::latest() const
{
    const QMutexLocker lock(&mutex_);
    return seen_.isEmpty() ? QString() : seen_.last().look;
}

QList<ScreenWatch::Seen> ScreenWatch::seen() const
{
    const QMutexLocker lock(&mutex_);
    return seen_;
}

QString ScreenWatch::errorString() const
{
    const QMutexLocker lock(&mutex_);
    return error_;
}

void ScreenWatch::run()
{
    // xcb_connect() returns an object even on failure, which still has to be disconnected.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    const auto fail = [this](const QString &why) {
        const QMutexLocker lock(&mutex_);
        error_ = why;
    };
    if (xcb_connection_has_error(connection.get())) {
        fail(QStringLiteral("no connection to the X server"));
        return;
    }
    // Window 0 stands for the root window of the first screen.
    const xcb_window_t window =
        window_ ? window_ : xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    while (!finishing_) {
        const xcb_get_image_cookie_t cookie =
            xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, qint16(area_.x()),
                          qint16(area_.y()), quint16(area_.width()), quint16(area_.height()), ~0U);
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(connection.get(), cookie, nullptr), &std::free);
        if (!reply || reply->depth < 24) {
            fail(QStringLiteral("the screen could not be read"));
            return;
        }
        const qint64 at = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
        // 32 bits a pixel, blue first: Qt's RGB32 on this byte order.
        const QImage frame(xcb_get_image_data(reply.get()), area_.width(), area_.height(),
                           qsizetype(area_.width()) * 4, QImage::Format_RGB32);
        // The image borrows the reply's buffer, which is freed at the end of this pass, so lookOf_
        // must not keep it without a deep copy. It runs outside the lock, leaving readers
        // unblocked.
        const QString look = lookOf_(frame);
        ++frames_;
        const QMutexLocker lock(&mutex_);
        // Equal looks in a row share one entry, timed at its first frame: A, A, B, A gives three
        // entries with 2, 1 and 1 frames.
        if (seen_.isEmpty() || seen_.last().look != look)
            seen_.append({look, at, 0});
        ++seen_.last().frames;
    }
}
