/*
 * Turns Qt pointer and key events on a label into signals with classic button and shift numbers
 * and positions in twips, and paints the rounded shape. Mouse release, Enter or Space, and
 * assistive technology all end in one method that emits the click only while the label is enabled.
 * Disabling a label also makes the pointer pass through it and holds back its focus until it is
 * enabled again.
 */
#include "mirrorboard/vbcontrols.h"

#include "access/described.h"
#include "access/keyboard.h"
#include "widgets/layout.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace mirrorboard {

// One button per call, for press events; a button outside these three gives 0.
short vbButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

short vbButtons(Qt::MouseButtons buttons)
{
    // A mask of the buttons held: left and middle together give 1 | 4 = 5, and none gives 0.
    return short(((buttons & Qt::LeftButton) ? 1 : 0) | ((buttons & Qt::RightButton) ? 2 : 0) |
                 ((buttons & Qt::MiddleButton) ? 4 : 0));
}

short vbShift(Qt::KeyboardModifiers modifiers)
{
    // Built the same way: Shift with Alt gives 1 | 4 = 5. Other modifiers, such as the keypad's,
    // are left out.
    return short(((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
                 ((modifiers & Qt::AltModifier) ? 4 : 0));
}

namespace {

float toTwips(qreal pixels)
{
    // At 15 twips to a pixel, 10.5 pixels become 157.5; the fraction is kept.
    return float(pixels * widgets::twipsPerPixel);
}

} // namespace

VbLabel::VbLabel(const QString &caption, QWidget *parent) : QLabel(caption, parent)
{
    // Without tracking, Qt sends moves only while a button is held; with it, hovering emits
    // MouseMove with Button 0.
    setMouseTracking(true);
    // Pointer events over a label are its own; they never reach the surface.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
}

QColor VbLabel::foreColor() const
{
    return palette().color(QPalette::Active, QPalette::WindowText);
}

void VbLabel::setForeColor(const QColor &color)
{
    QPalette p = palette();
    // The Disabled group is not set, so a disabled label keeps the palette's own disabled colour.
    p.setColor(QPalette::Active, QPalette::WindowText, color);
    p.setColor(QPalette::Inactive, QPalette::WindowText, color);
    setPalette(p);
}

void VbLabel::actAsButton()
{
    // Reached by Tab but not by a click, so pressing with the mouse leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    access::describe(this, QAccessible::PushButton, [this] { press(); });
}

void VbLabel::press()
{
    if (isEnabled())
        emit Click();
}

void VbLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
        if (isEnabled() && focusDueBack_) {
            focusDueBack_ = false;
            // No focus widget in the window means that nothing else has taken the focus since;
            // otherwise it stays there.
            if (!window()->focusWidget())
                setFocus(Qt::OtherFocusReason);
        }
    }
    QLabel::changeEvent(event);
}

bool VbLabel::focusNextPrevChild(bool next)
{
    // Disabling the focused label moves the focus on to the next control, where
    // the next Enter would press something else; it waits with the window instead.
    if (!isEnabled()) {
        focusDueBack_ = true;
        return false;
    }
    return QLabel::focusNextPrevChild(next);
}

void VbLabel::keyPressEvent(QKeyEvent *event)
{
    if (!access::isPressKey(*event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    // A held key presses once. Its repeats are still accepted below, so they do not go on to the
    // parent.
    if (!event->isAutoRepeat())
        press();
    event->accept();
}

void VbLabel::mousePressEvent(QMouseEvent *event)
{
    // The base class is not called, so the event stays accepted and Qt sends the matching release
    // here even if the pointer has left the label.
    emit MouseDown(vbButton(event->button()), vbShift(event->modifiers()), toTwips(event->position().x()),
                   toTwips(event->position().y()));
}

void VbLabel::mouseMoveEvent(QMouseEvent *event)
{
    emit MouseMove(vbButtons(event->buttons()), vbShift(event->modifiers()), toTwips(event->position().x()),
                   toTwips(event->position().y()));
}

void VbLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool clickButton = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    // Dragging off the label before letting go cancels the click.
    if (clickButton && rect().contains(event->position().toPoint()))
        press();
}

VbShape::VbShape(const QColor &fill, const QColor &border, QWidget *parent)
    : QWidget(parent), fill_(fill), border_(border)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VbShape::setFillColor(const QColor &color)
{
    fill_ = color;
    update();
}

void VbShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 1));
    painter.setBrush(fill_);
    // The corners follow the height: a shape 40 pixels high gets a radius of 10.
    const qreal radius = height() / 4.0;
    // The half-pixel inset centres the 1-pixel border on the outermost pixels, so it is neither
    // cut off at the edge nor blurred over two rows.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace mirrorboard
