#pragma once

class QWidget;

namespace widgets {

// Places a window that is yet to be shown in the middle of its screen's
// available area, and once the window manager has drawn its frame, centres
// that frame, title bar included: until then only the client area's size is
// known, and a window placed by it sits half a title bar low. A window with
// no frame stays where its client area was centred.
void centreOnScreen(QWidget &window);

} // namespace widgets
