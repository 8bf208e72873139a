#include "mirrorboard/labelbutton.h"

#include "access/described.h"
#include "access/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace mirrorboard {

LabelButton::LabelButton(const QString &caption, QWidget *parent) : QLabel(caption, parent)
{
    setMouseTracking(true);
    // Pointer events over a label are its own; they never reach the surface.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
}

QColor LabelButton::textColor() const
{
    return palette().color(QPalette::Active, QPalette::WindowText);
}

void LabelButton::setTextColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::WindowText, color);
    p.setColor(QPalette::Inactive, QPalette::WindowText, color);
    setPalette(p);
}

void LabelButton::actAsButton()
{
    setFocusPolicy(Qt::TabFocus);
    access::describe(this, QAccessible::PushButton, [this] { press(); });
    // The focus put anywhere in the window, by the user or by another label
    // taking it back, ends the wait for it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now->window() == window())
            focusDueBack_ = false;
    });
}

void LabelButton::press()
{
    if (isEnabled())
        emit clicked();
}

void LabelButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
        if (isEnabled() && focusDueBack_) {
            focusDueBack_ = false;
            if (!window()->focusWidget())
                setFocus(Qt::OtherFocusReason);
        }
    }
    QLabel::changeEvent(event);
}

bool LabelButton::focusNextPrevChild(bool next)
{
    // Disabling the focused label moves the focus on to the next control, where
    // the next Enter would press something else; it waits with the window instead.
    if (!isEnabled()) {
        focusDueBack_ = true;
        return false;
    }
    return QLabel::focusNextPrevChild(next);
}

void LabelButton::keyPressEvent(QKeyEvent *event)
{
    if (!access::isPressKey(*event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        press();
    event->accept();
}

void LabelButton::mousePressEvent(QMouseEvent *event)
{
    emit pressed(event->button(), event->globalPosition().toPoint());
}

void LabelButton::mouseMoveEvent(QMouseEvent *event)
{
    emit hovered(event->buttons(), event->globalPosition().toPoint());
}

void LabelButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool clickButton = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    if (clickButton && rect().contains(event->position().toPoint()))
        press();
    emit released(event->globalPosition().toPoint());
}

ButtonFace::ButtonFace(const QColor &fill, const QColor &border, QWidget *parent)
    : QWidget(parent), fill_(fill), border_(border)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ButtonFace::setFillColor(const QColor &color)
{
    fill_ = color;
    update();
}

void ButtonFace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 1));
    painter.setBrush(fill_);
    const qreal radius = height() / 4.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace mirrorboard
