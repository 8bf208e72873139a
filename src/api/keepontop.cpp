#include "api/keepontop.h"

#include <QWidget>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

void setTopmost(QWidget *form, bool topmost)
{
    QWidget *window = form->window();
#ifdef Q_OS_WIN
    SetWindowPos(reinterpret_cast<HWND>(window->winId()), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE);
#else
    // On the native window only: QWidget::setWindowFlags would hide the
    // window and map it anew. The window manager keeps its place and size.
    window->winId();
    window->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, topmost);
    window->raise();
    window->activateWindow();
#endif
}

} // namespace

namespace api {

void pinWindow(QWidget *form)
{
    setTopmost(form, true);
}

void unpinWindow(QWidget *form)
{
    setTopmost(form, false);
}

} // namespace api
