#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

// The X server's tools (xdotool, xprop, xwininfo), through which the tests act
// on windows as the user and the window manager see them. A window is named
// by its id as the tools print it.

// Runs a tool and returns what it printed, trimmed; what it complains about
// goes to the test's log.
QString runTool(const QString &program, const QStringList &arguments);

// A property of a window as xprop prints it, name included.
QString windowProperty(const QString &window, const QString &name);

// Where a window's client area lies on the screen, and the frame the window
// manager drew round it.
struct WindowGeometry
{
    QRect client;
    QMargins frame;
};
WindowGeometry windowGeometry(const QString &window);

// A left click at a point of a window's client area, or of the screen.
void clickInWindow(const QString &window, const QPoint &at);
void clickOnScreen(const QPoint &at);
