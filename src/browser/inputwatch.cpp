/*
 * Sees the whole application's events and passes them on, reporting presses and touches whose
 * receiver lies in the current area.
 */
#include "browser/inputwatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

namespace browser {

InputWatch::InputWatch(std::function<const QWidget *()> area, QObject *parent)
    : QObject(parent), area_(std::move(area))
{
    // Application-wide: the engine's own widgets inside the view take the input.
    QCoreApplication::instance()->installEventFilter(this);
}

bool InputWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    // Window objects that are no widgets receive input too; the cast gives null for them.
    const auto *widget = qobject_cast<QWidget *>(watched);
    const QWidget *area = area_();
    // isAncestorOf() is false for the widget itself, hence the separate comparison.
    if (widget && area && (widget == area || area->isAncestorOf(widget)))
        emit touched();
    return QObject::eventFilter(watched, event);
}

} // namespace browser
