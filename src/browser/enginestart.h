#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <memory>

class QTemporaryDir;
class QWebEnginePage;

namespace platform {
class HeldLock;
} // namespace platform

namespace browser {

// How a window holding a web view is composed on screen: Qt Quick's software
// scene graph, or OpenGL (in software too where there is no GPU).
enum class Composition { Software, OpenGL };

// The one chosen when building (MIRRORBOARD_COMPOSITION).
Composition builtInComposition();

// One change start-up makes to the process environment. In values, {home}
// stands for the engine's home and {user} for the HOME the program was
// started with; a change that needs {user} is not made without one.
struct EnvironmentChange
{
    // What becomes of a value of the user's own (set and not empty).
    enum class Users {
        Replaced,
        Kept,     // the change is made only without one
        Appended, // it comes after ours, and so wins where both name the same flag
    };
    const char *variable;
    const char *value;
    Users users;
    // Made only under the software composition.
    bool softwareOnly;
    const char *why;
};

// Every change prepareEngine() makes to the environment, as it makes them.
// docs/startup-environment.md holds the same table.
inline constexpr EnvironmentChange environmentChanges[] = {
    {"HOME", "{home}", EnvironmentChange::Users::Replaced, false,
     "The engine keeps its certificate store in $HOME/.pki/nssdb, made on the first HTTPS page, and has no "
     "setting to move it. In the engine's home it goes with the program. Fonts the user keeps in "
     "{user}/.fonts are reached from there through a link."},
    {"XDG_CONFIG_HOME", "{user}/.config", EnvironmentChange::Users::Kept, false,
     "Where HOME put it before start-up moved HOME, so that what reads it (fontconfig, the desktop's "
     "settings) still finds the user's own folder."},
    {"XDG_CACHE_HOME", "{user}/.cache", EnvironmentChange::Users::Kept, false,
     "The same, for the user's cache folder."},
    {"XDG_STATE_HOME", "{user}/.local/state", EnvironmentChange::Users::Kept, false,
     "The same, for the user's state folder."},
    {"XDG_DATA_HOME", "{home}/data", EnvironmentChange::Users::Replaced, false,
     "The engine makes (and at once removes) a file in it for every download it is asked for, declined ones "
     "included, whatever its download path; and Qt puts there what an off-the-record profile still makes "
     "for the storage APIs of pages. The fonts and icons of the user's own data folder (theirs, else "
     "{user}/.local/share) are reached from it through links."},
    {"QT_XCB_GL_INTEGRATION", "none", EnvironmentChange::Users::Kept, true,
     "The software scene graph draws nothing with OpenGL, yet the engine makes an OpenGL context as the "
     "application starts, and that loads the system's GL driver into the program: with Mesa's llvmpipe, "
     "some 50 MB resident that nothing uses. Without the X11 platform's GL integration no driver is loaded; "
     "the engine's notes that it found no OpenGL are then dropped from standard error."},
    {"MESA_SHADER_CACHE_DISABLE", "true", EnvironmentChange::Users::Replaced, false,
     "Keeps the GL driver's shader cache off disk, as Qt::AA_DisableShaderDiskCache keeps Qt's own."},
    {"QTWEBENGINE_CHROMIUM_FLAGS",
     "--js-flags=--expose-gc,--optimize-for-size --log-level=3 "
     "--force-webrtc-ip-handling-policy=disable_non_proxied_udp --disable-audio-output",
     EnvironmentChange::Users::Appended, false,
     "V8 sized for memory rather than speed: over hundreds of fetches its heap creeps up half as much, and "
     "the pages shown need no fast script. gc() lets the browser ask a page's renderer for a full "
     "collection (collectGarbage). The engine's own reports, but for fatal ones, stay off standard error: "
     "a signal to the program's process group (a terminal's timeout, a session manager) ends the engine's "
     "zygote too, and the engine then reports that it cannot ask it about the children it started; the "
     "user's --log-level=0 brings them back. A page's WebRTC sends no UDP but through a proxy, and no proxy "
     "carries UDP: no STUN server a page names sees the user's own address, whatever proxy the user set, "
     "and the page learns none of the machine's. Without audio output the engine never connects to the "
     "user's sound server, which would play a page's sound and have the engine write its cookie under the "
     "user's folders; a page asking for the microphone (refused) does not reach it either. The engine reads "
     "no flags from the command line: these and the user's own are all its flags."},
    {"QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1", EnvironmentChange::Users::Replaced, false,
     "Without it the engine never builds a page's tree on Linux, whatever Qt says; with it, only while Qt's "
     "accessibility is on, which the screen reader watch holds to a running screen reader."},
};

// The environment start-up gives the program: `start` with the changes above
// made, {home} being `home`.
QProcessEnvironment engineEnvironment(const QProcessEnvironment &start, const QString &home,
                                      Composition composition);

// What start-up changed for the engine, held for the program's life: the
// engine's home, removed when this goes, and the environment the program was
// started with, for what the program starts itself (the user's browser).
class EngineStart final
{
public:
    EngineStart(EngineStart &&) noexcept;
    EngineStart &operator=(EngineStart &&) noexcept;
    ~EngineStart();

    // False when the engine's home could not be made; errorString() says why.
    bool isValid() const;
    QString errorString() const { return error_; }

    // The engine's home, or an empty text when it could not be made.
    QString home() const;
    const QProcessEnvironment &startEnvironment() const { return startEnvironment_; }

private:
    friend EngineStart prepareEngine(Composition composition);
    EngineStart();
    // The home removed in an order that a cut end leaves it marked as left
    // behind, the lock file last.
    void removeOwnHome();

    QProcessEnvironment startEnvironment_;
    std::unique_ptr<QTemporaryDir> home_;
    // Held until all of the home but the lock file is removed.
    std::unique_ptr<platform::HeldLock> lock_;
    QString error_;
};

// To be called before the application object exists, and kept until the
// program ends. Gives the engine a home of its own, marked in use by a lock
// held while the program runs, and first removes the homes nobody holds, left
// by programs that were killed; makes the changes of environmentChanges. Keeps
// the engine and the GL driver off disk, picks the composition path, and keeps
// the engine's start-up report and pages' script errors off standard error.
// Says on standard error when the home cannot be made; the program should end
// then.
EngineStart prepareEngine(Composition composition = builtInComposition());

// Asks the page's renderer for a full collection. Documents a navigation left
// behind otherwise stay until V8 decides on one, which a run of small pages
// seldom brings about. Asked in the page's own world: a world of ours, once
// used in a page, is made anew for each document after it, at a cost to every
// navigation; a page that hides gc() keeps only its own garbage.
// Needs the engine's flags of prepareEngine(): without them pages have no
// gc(), and this does nothing.
void collectGarbage(QWebEnginePage *page);

} // namespace browser
