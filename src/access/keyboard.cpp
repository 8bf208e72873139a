/*
 * Links controls for Tab and tells which keys count as a press.
 */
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

bool isPressKey(const QKeyEvent &event)
{
    const int key = event.key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace access
