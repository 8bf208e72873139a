#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace shell {
class Desktop;
}

namespace app {

// The web engine's part of a program's start, for the programs that embed
// it: made before the application object, which starts what the engine reads
// at its own start, and kept until the program ends.
class ProgramEngine
{
public:
    // The longest the end waits on the engine after the window has closed.
    static constexpr std::chrono::milliseconds endingLimit{1000};

    virtual ~ProgramEngine() = default;

    // The environment the program was started with, for what it starts
    // itself (the user's browser), not the one it gave the engine.
    virtual QProcessEnvironment startEnvironment() const = 0;
    // Made once the application object exists and this is the copy that
    // runs, before the window, and kept while the window is.
    virtual std::unique_ptr<QObject> followScreenReader() const = 0;
    // Made once the window exists, kept while it is: what tells the user
    // when the engine can no longer show pages in it.
    virtual std::unique_ptr<QObject> watchWindow(QWidget &window) const = 0;
    // Takes the window down once the event loop has returned, the pages in it
    // first: the engine may still be handing their profiles work the pages
    // started, and a profile deleted under it brings the engine down. The
    // event loop runs meanwhile, at most endingLimit.
    virtual void endWindow(std::unique_ptr<QWidget> window) const = 0;
};

// What a program's start is made of beside what all three share.
struct ProgramDescription
{
    // The menu entry's id, which also names the one running copy.
    QString name;
    // The command that starts it and what it does, in one line: what --help
    // and --version say.
    QString command;
    QString summary;
    // What the window cannot do on native Wayland ("cannot be centred").
    QString waylandLimits;
    // Empty for a program without the engine. Null when the engine cannot
    // start, having said why on standard error.
    std::function<std::unique_ptr<ProgramEngine>()> startEngine;
    // The window, given the desktop that opens its addresses.
    std::function<std::unique_ptr<QWidget>(shell::Desktop &)> makeWindow;
    // Shows the window the first time; empty for QWidget::show().
    std::function<void(QWidget &)> show;
};

// A program from its start to its end: the end on signals, the engine, the
// windowing platform, the application object, one running copy, the window
// and the box for an address nobody opens. Returns the exit status: 1 when
// the engine cannot start, 0 when another copy runs (which is asked to come
// to the front), else what the event loop returns. A signal that ends the
// program ends it with that signal once everything else is gone.
// With --help or --version among its arguments it only prints its usage or
// its version on standard output, before any of that, and returns 0; every
// other argument goes to the application object, as it always did.
int runProgram(int argc, char *argv[], const ProgramDescription &program);

} // namespace app
