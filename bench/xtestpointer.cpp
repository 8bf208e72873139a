/*
 * Drives the X server's pointer over a display connection of its own. The constructor keeps that
 * connection only if the server offers XTest, so isValid() must hold before a move or press is
 * sent.
 */
#include "bench/xtestpointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

XTestPointer::XTestPointer() : display_(XOpenDisplay(nullptr))
{
    int event = 0, error = 0, major = 0, minor = 0;
    if (display_ && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

XTestPointer::~XTestPointer()
{
    if (display_)
        XCloseDisplay(display_);
}

void XTestPointer::moveTo(QPoint point)
{
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent(display_, -1, point.x(), point.y(), CurrentTime);
    // Xlib buffers requests; without the flush the move could wait unsent.
    XFlush(display_);
}

void XTestPointer::pressLeft()
{
    XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    XFlush(display_);
}

void XTestPointer::releaseLeft()
{
    XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    XFlush(display_);
}
