#include "browser/popuppassthrough.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

namespace browser {

PopupPassThrough::PopupPassThrough(QWidget *view) : QObject(view), view_(view)
{
    view->installEventFilter(this);
}

bool PopupPassThrough::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_) {
        // The engine makes a popup a child of the view when it opens it.
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        return false;
    }
    if (watched->isWindowType())
        return passOnRelease(event);
    auto *popup = qobject_cast<QWidget *>(watched);
    if (popup && popup->windowType() == Qt::Popup && event->type() == QEvent::MouseButtonPress)
        return passOnPress(popup, event);
    return false;
}

bool PopupPassThrough::passOnPress(QWidget *popup, QEvent *event)
{
    const auto *press = static_cast<QMouseEvent *>(event);
    if (popup->rect().contains(press->position().toPoint()))
        return false;
    const QPointF global = press->globalPosition();
    QWidget *under = QApplication::widgetAt(global.toPoint());
    popup->close();
    // Within the page, the press only closes the popup, as the engine has it.
    if (!under || under == view_ || view_->isAncestorOf(under))
        return true;
    QMouseEvent passed(QEvent::MouseButtonPress, under->mapFromGlobal(global), global, press->button(),
                       press->buttons(), press->modifiers());
    QCoreApplication::sendEvent(under, &passed);
    // Qt drops the release of a press that closed a popup; this one is taken
    // where it reaches a window, before Qt sees it.
    pressed_ = under;
    qApp->installEventFilter(this);
    return true;
}

bool PopupPassThrough::passOnRelease(QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    qApp->removeEventFilter(this);
    if (!pressed_)
        return false;
    const auto *release = static_cast<QMouseEvent *>(event);
    const QPointF global = release->globalPosition();
    QMouseEvent passed(QEvent::MouseButtonRelease, pressed_->mapFromGlobal(global), global, release->button(),
                       release->buttons(), release->modifiers());
    QCoreApplication::sendEvent(std::exchange(pressed_, nullptr), &passed);
    return true;
}

} // namespace browser
