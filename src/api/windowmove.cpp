#include "api/windowmove.h"

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <cstdint>

namespace {

#if QT_CONFIG(xcb)

xcb_connection_t *xConnection()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Directions of _NET_WM_MOVERESIZE.
constexpr std::uint32_t moveByPointer = 8;
constexpr std::uint32_t cancelMove = 11;

// Asks the window manager, as the window's own client message to the root
// window, to move or stop moving it. x and y are where the pointer is, in
// the X server's pixels.
void sendMoveResize(xcb_connection_t *connection, const QWidget *form, std::uint32_t direction, int x = 0,
                    int y = 0)
{
    const auto window = xcb_window_t(form->winId());
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return;
    const xcb_window_t root = geometry->root;
    free(geometry);

    const xcb_atom_t moveResize = [&] {
        static const char name[] = "_NET_WM_MOVERESIZE";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        const xcb_atom_t found = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(atom);
        return found;
    }();
    if (moveResize == XCB_ATOM_NONE)
        return;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = moveResize;
    message.data.data32[0] = std::uint32_t(x);
    message.data.data32[1] = std::uint32_t(y);
    message.data.data32[2] = direction;
    message.data.data32[3] = XCB_BUTTON_INDEX_1;
    // From an ordinary application.
    message.data.data32[4] = 1;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

// A global position in the X server's pixels: Qt scales everything but each
// screen's origin.
QPoint inServerPixels(const QWidget *form, const QPoint &global)
{
    const QScreen *screen = form->screen();
    const QPoint origin = screen->geometry().topLeft();
    const QPointF scaled = QPointF(global - origin) * screen->devicePixelRatio();
    return origin + scaled.toPoint();
}

#endif

} // namespace

namespace api {

bool windowMoveWaitsForMotion()
{
#if QT_CONFIG(xcb)
    return xConnection() != nullptr;
#else
    return false;
#endif
}

void moveWindow(QWidget *form, const QPoint &pointerAt)
{
    QWidget *window = form->window();
#if QT_CONFIG(xcb)
    // Qt's own request takes the pointer's place from its last event in the
    // window, against where the window is now: after a move made with the
    // button held, that is where the pointer would be had the window been
    // there all along, and the window manager would lose the move.
    if (xcb_connection_t *connection = xConnection()) {
        const QPoint at = inServerPixels(window, pointerAt);
        // The press's implicit grab is the window manager's to take.
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        sendMoveResize(connection, window, moveByPointer, at.x(), at.y());
        return;
    }
#endif
    Q_UNUSED(pointerAt);
    if (QWindow *handle = window->windowHandle())
        handle->startSystemMove();
}

void cancelWindowMove(QWidget *form)
{
#if QT_CONFIG(xcb)
    if (xcb_connection_t *connection = xConnection())
        sendMoveResize(connection, form->window(), cancelMove);
#else
    Q_UNUSED(form);
#endif
}

} // namespace api
