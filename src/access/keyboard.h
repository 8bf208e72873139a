#pragma once

#include <QList>

class QKeyEvent;
class QWidget;

// How the keyboard moves through a window and presses what has the focus.
namespace access {

// Tab goes from each of these to the next, in this order.
void chainTabOrder(const QList<QWidget *> &order);

// Return, Enter or Space: the keys that press a focused control.
bool isPressKey(const QKeyEvent &event);

} // namespace access
