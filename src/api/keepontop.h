#pragma once

class QWidget;

// Keep-on-top: the form's top-level window stays above ordinary windows while
// pinned. Position and size are left as they are.
namespace api {

void pinWindow(QWidget *form);
void unpinWindow(QWidget *form);

} // namespace api
