#include "access/keyboard.h"

#include <QKeyEvent>
#include <QWidget>

namespace access {

void chainTabOrder(const QList<QWidget *> &order)
{
    // Linked pair by pair: A, B, C gives A to B, then B to C. Fewer than two leave the order
    // alone.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

bool focusNextFrom(QWidget *from, bool next)
{
    const QWidget *window = from->window();
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // As Qt's own Tab: a control that hands its focus to another is
        // passed over, the other is in the chain itself.
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy();
        if (takesTab && w->window() == window && w->isVisibleTo(window) && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

bool isPressKey(const QKeyEvent &event)
{
    const int key = event.key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace access
