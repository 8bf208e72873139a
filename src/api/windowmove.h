#pragma once

class QPoint;
class QWidget;

// The window system's own move of a window that has no title bar: the window
// follows the pointer until the button is released.
namespace api {

// Whether the move is handed over only once the pointer has moved with the
// button held. On X the window manager takes the pointer some time after it
// is asked to: a release in between, as a tap gives it, leaves a move
// started on the press following a pointer with no button held. Elsewhere
// the move starts with the press itself, as the window system checks the
// button when it takes over.
bool windowMoveWaitsForMotion();

// Moves the form's window with the pointer, the left button held, from where
// the pointer is now (global): the window manager keeps the point of the
// window that lies under it there under the pointer.
void moveWindow(QWidget *form, const QPoint &pointerAt);

// A move that the window manager had not taken up before the button was
// released ends, the window where it was.
void cancelWindowMove(QWidget *form);

} // namespace api
