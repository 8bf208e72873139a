/*
 * Picks the platform from the environment, hands it to Qt through QT_QPA_PLATFORM, and takes the
 * variable out again once the application object has read it. So the constructor and
 * applicationMade() must enclose the making of that object.
 */
#include "app/platform.h"

#include <QFile>
#include <QGuiApplication>

#ifdef MIRRORBOARD_HAS_XCB
#include <xcb/xcb.h>
#endif

#include <cstdio>

namespace app {

namespace {

// Asked the way Qt's xcb platform will ask it, but quietly: Qt's own failed
// try prints two warnings on every start before it moves on.
bool xServerAnswers(const QString &display)
{
#ifdef MIRRORBOARD_HAS_XCB
    // xcb_connect() never returns null: a failed try also gives a connection object, which has to
    // be disconnected to free it.
    xcb_connection_t *connection = xcb_connect(QFile::encodeName(display).constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
#else
    // Built without xcb, a session that names both displays gets wayland.
    Q_UNUSED(display);
    return false;
#endif
}

} // namespace

PlatformChoice choosePlatform(const QProcessEnvironment &environment)
{
    const auto value = [&](const char *name) { return environment.value(QLatin1String(name)); };
    if (!value("QT_QPA_PLATFORM").isEmpty() || value("WAYLAND_DISPLAY").isEmpty() ||
        value("DISPLAY").isEmpty())
        return {};
    return {xServerAnswers(value("DISPLAY")) ? QByteArrayLiteral("xcb") : QByteArrayLiteral("wayland")};
}

PlatformForApplication::PlatformForApplication()
{
    const PlatformChoice choice = choosePlatform(QProcessEnvironment::systemEnvironment());
    if (choice.platform.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORM", choice.platform);
    set_ = true;
}

void PlatformForApplication::applicationMade(const QString &limits)
{
    // Only a value set here is removed: one the user gave stays for the programs this one starts.
    if (set_)
        qunsetenv("QT_QPA_PLATFORM");
    set_ = false;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    std::fprintf(stderr, "%s runs on Wayland, where its window %s.\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(limits));
}

} // namespace app
