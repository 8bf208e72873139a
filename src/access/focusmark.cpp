#include "access/focusmark.h"

#include "config/objectnames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace access {

FocusMark::FocusMark(QWidget *window) : QWidget(window), window_(window)
{
    setObjectName(objectnames::focusMark);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    qApp->installEventFilter(this);
}

bool FocusMark::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType() || !window_->isAncestorOf(static_cast<QWidget *>(watched)))
        return false;
    // Qt notes a move of the focus by Tab itself only where its own widgets
    // take the key; a page hands the focus on later, when it is done with
    // its own links.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            window_->setAttribute(Qt::WA_KeyboardFocusChange);
    }
    // The press has already put the focus where the pointer wants it.
    if (event->type() == QEvent::MouseButtonPress && firstFocusMarked_) {
        firstFocusMarked_ = false;
        follow(QApplication::focusWidget());
    }
    return false;
}

void FocusMark::mark(QWidget *control, const QColor &color, QWidget *area, int offset, int width)
{
    marked_.append({control, area ? area : control, color, offset, width});
}

void FocusMark::markFirstFocus()
{
    firstFocusMarked_ = true;
    follow(QApplication::focusWidget());
}

void FocusMark::follow(QWidget *focused)
{
    const Marked *found = nullptr;
    // Set once the focus was first moved by Tab or Backtab in the window.
    const bool byKeyboard = window_->testAttribute(Qt::WA_KeyboardFocusChange) || firstFocusMarked_;
    if (focused && byKeyboard) {
        for (const Marked &each : marked_) {
            if (each.control && each.area && (each.control == focused || each.control->isAncestorOf(focused)))
                found = &each;
        }
    }
    if (!found) {
        hide();
        return;
    }
    color_ = found->color;
    width_ = found->width;
    const QRect area(found->area->mapTo(window_, QPoint(0, 0)), found->area->size());
    const QRect frame =
        area.marginsAdded(QMargins(found->offset, found->offset, found->offset, found->offset));
    setGeometry(frame);
    // Only the frame's lines belong to it; whatever lies inside stays as it is.
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(width_, width_, -width_, -width_))));
    raise();
    show();
    update();
}

void FocusMark::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), color_);
}

} // namespace access
