#pragma once

#include <QList>

class QKeyEvent;
class QWidget;

// How the keyboard moves through a window and presses what has the focus.
namespace access {

// Tab goes from each of these to the next, in this order.
void chainTabOrder(const QList<QWidget *> &order);

// Moves the focus as Tab (or Shift+Tab) would from `from`, to the next (or
// previous) control in its window's chain that takes the focus from Tab,
// for a place in the chain that cannot hold the focus itself, such as a
// control disabled while it had it. Says whether one was found.
bool focusNextFrom(QWidget *from, bool next);

// Return, Enter or Space: the keys that press a focused control.
bool isPressKey(const QKeyEvent &event);

} // namespace access
