#pragma once

#include <QAccessible>

#include <functional>

class QWidget;

// What a widget is to assistive technology where Qt's own view of it is
// wrong: a drawn label that is a button, a window that is a frame or a dialog.
namespace access {

// The widget is shown to assistive technology with this role; its name is
// its accessible name, or else a window's caption or a label's text. A press
// given here is offered as the press action and does exactly what press does,
// which should be the path its click takes. To be called before the widget is
// first asked for, that is while its window is made.
void describe(QWidget *widget, QAccessible::Role role, std::function<void()> press = {});

} // namespace access
