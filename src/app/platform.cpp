/*
 * Chooses Qt's platform through QT_QPA_PLATFORM, which Qt reads while the application object is
 * made. The variable is therefore set before that and removed right after.
 */
#include "app/platform.h"

#include <QGuiApplication>

#include <cstdio>

namespace app {

PlatformChoice choosePlatform(const QProcessEnvironment &environment)
{
    // A variable set to an empty string counts as not set.
    const auto isSet = [&](const char *name) { return !environment.value(QLatin1String(name)).isEmpty(); };
    if (isSet("QT_QPA_PLATFORM"))
        return {};
    // With both "wayland-0" and ":0" present the choice is xcb; with just one of them Qt decides.
    if (isSet("WAYLAND_DISPLAY") && isSet("DISPLAY"))
        return {QByteArrayLiteral("xcb")};
    return {};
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
    // Child processes inherit the environment, so the variable is removed, but only if it was set
    // here.
    if (set_)
        qunsetenv("QT_QPA_PLATFORM");
    set_ = false;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    std::fprintf(stderr, "%s runs on Wayland, where its window %s.\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(limits));
}

} // namespace app
