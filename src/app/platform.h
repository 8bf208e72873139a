#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace app {

// The windowing platform a program runs on. A Wayland compositor places and
// stacks its clients' windows itself; on X the programs centre their windows
// and keep them on top. So where the session offers an X server beside
// Wayland the programs run on X. A DISPLAY whose server does not answer (left
// from another session) is no X: Qt would try it first and give up, so they
// run on Wayland. The user's own choice (QT_QPA_PLATFORM) wins.
struct PlatformChoice
{
    // The platform to ask Qt for, or empty to leave the choice to Qt.
    QByteArray platform;
};
PlatformChoice choosePlatform(const QProcessEnvironment &environment);

// Made right before the application object: asks Qt for the chosen platform
// for this program only, not for what it starts.
class PlatformForApplication final
{
public:
    PlatformForApplication();
    PlatformForApplication(const PlatformForApplication &) = delete;
    PlatformForApplication &operator=(const PlatformForApplication &) = delete;

    // Right after the application object is made: puts the environment back
    // and, on native Wayland, says once on standard error what the window
    // cannot do there (`limits`, e.g. "cannot be centred").
    void applicationMade(const QString &limits);

private:
    bool set_ = false;
};

} // namespace app
