#include "editions/repainthold.h"

#include "browser/webbrowser.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <chrono>
#include <utility>

namespace editions {

namespace {

// Far beyond the few milliseconds a request takes to leave, and still short
// enough not to be seen as a frozen window, should the engine never hand it on.
constexpr std::chrono::milliseconds holdLimit{250};

// The events on which a pressed button clicks, repainting itself first.
bool clicksPressedButton(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        return static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
    case QEvent::KeyRelease: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        return !key->isAutoRepeat() && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select);
    }
    default:
        return false;
    }
}

} // namespace

RepaintHold::RepaintHold(QWidget &window, browser::WebBrowser &web) : QObject(&window), window_(window)
{
    limit_.setSingleShot(true);
    limit_.setInterval(holdLimit);
    connect(&limit_, &QTimer::timeout, this, &RepaintHold::release);
    connect(&web, &browser::WebBrowser::requestSent, this, &RepaintHold::release);
    connect(&web, &browser::WebBrowser::downloadComplete, this, &RepaintHold::release);
    connect(&web, &browser::WebBrowser::documentComplete, this, &RepaintHold::release);
    window_.installEventFilter(this);
}

void RepaintHold::holdUntilSent()
{
    hold();
    awaitingRequest_ = true;
}

void RepaintHold::holdReleasesOf(std::initializer_list<QAbstractButton *> buttons)
{
    for (QAbstractButton *button : buttons)
        button->installEventFilter(this);
}

bool RepaintHold::eventFilter(QObject *watched, QEvent *event)
{
    // What changed meanwhile stays marked; painted on release, it is only
    // that, not the whole window.
    if (watched == &window_) {
        if (event->type() != QEvent::UpdateRequest || !held_)
            return false;
        updateDue_ = true;
        return true;
    }
    if (clicksPressedButton(event) && static_cast<QAbstractButton *>(watched)->isDown()) {
        hold();
        // A release that brings no fetch (off the button, a button that
        // fetches nothing) lets go as soon as it has been handled.
        QTimer::singleShot(0, this, [this] {
            if (!awaitingRequest_)
                release();
        });
    }
    return QObject::eventFilter(watched, event);
}

void RepaintHold::hold()
{
    held_ = true;
    limit_.start();
}

void RepaintHold::release()
{
    awaitingRequest_ = false;
    held_ = false;
    limit_.stop();
    if (std::exchange(updateDue_, false))
        QCoreApplication::postEvent(&window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

} // namespace editions
