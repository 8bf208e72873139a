#include "mirrorboard/windowdrag.h"

#include "api/windowmove.h"

#include <QApplication>
#include <QWidget>

namespace mirrorboard {

WindowDrag::WindowDrag(QWidget &window) : window_(window) {}

void WindowDrag::pressed(Qt::MouseButton button, const QPoint &globalAt)
{
    press_.reset();
    handedOver_.reset();
    if (button != Qt::LeftButton)
        return;
    if (api::windowMoveWaitsForMotion())
        press_ = globalAt;
    else
        api::moveWindow(&window_, globalAt);
}

void WindowDrag::moved(Qt::MouseButtons held, const QPoint &globalAt)
{
    if (!held.testFlag(Qt::LeftButton)) {
        press_.reset();
        handedOver_.reset();
        return;
    }
    if (!press_ || (globalAt - *press_).manhattanLength() < QApplication::startDragDistance())
        return;
    handedOver_ = HandedOver{*press_, window_.pos()};
    press_.reset();
    // Caught up first, then handed over with the pointer's place now: the
    // window manager keeps the point pressed under the pointer from there.
    window_.move(handedOver_->windowAtPress + globalAt - handedOver_->press);
    api::moveWindow(&window_, globalAt);
}

void WindowDrag::released(const QPoint &globalAt)
{
    press_.reset();
    if (!handedOver_)
        return;
    // Once the window manager has taken the pointer the release is its own:
    // this one came first. The move it would have started with no button
    // held is called off, and the window ends where the drag took it.
    api::cancelWindowMove(&window_);
    window_.move(handedOver_->windowAtPress + globalAt - handedOver_->press);
    handedOver_.reset();
}

} // namespace mirrorboard
