/*
 * Looks at the application's events before their receivers do and passes each on untouched, so a
 * control still gets the press that raised the signal.
 */
#include "browser/pressahead.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace browser {

PressAhead::PressAhead(QWidget &browser) : QObject(&browser), browser_(browser)
{
    // Application-wide: the presses go to the window's own controls.
    QCoreApplication::instance()->installEventFilter(this);
}

bool PressAhead::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    // A press passes through the QWindow first, which is no QWidget: null here, so it raises
    // nothing.
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && widget->window() == browser_.window() && widget != &browser_ &&
        !browser_.isAncestorOf(widget))
        emit pressed();
    return QObject::eventFilter(watched, event);
}

} // namespace browser
