#include "app/program.h"

#include "app/openfailure.h"
#include "app/platform.h"
#include "app/signalend.h"
#include "app/singleinstance.h"
#include "shell/desktop.h"

#include <QApplication>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace app {

namespace {

// What the arguments ask for.
enum class Asked { Window, Usage, Version };

// The first of --help and --version wins, as with GNU tools; nothing after
// "--" is an option.
Asked askedFor(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--help") == 0)
            return Asked::Usage;
        if (std::strcmp(argv[i], "--version") == 0)
            return Asked::Version;
    }
    return Asked::Window;
}

// The usage, or the version as GNU tools give it: a program named otherwise
// than its package names the package too.
QString answer(const ProgramDescription &program, Asked asked)
{
    if (asked == Asked::Usage) {
        return QStringLiteral("Usage: %1 [--help] [--version]\n%2\n\n"
                              "      --help     display this help and exit\n"
                              "      --version  output version information and exit\n")
            .arg(program.command, program.summary);
    }
    const QString package = QStringLiteral(MIRRORBOARD_PACKAGE);
    const QString version = QStringLiteral(MIRRORBOARD_VERSION);
    if (program.command == package)
        return program.command + QLatin1Char(' ') + version + QLatin1Char('\n');
    return QStringLiteral("%1 (%2) %3\n").arg(program.command, package, version);
}

// On standard output; fails as a GNU tool does when the text cannot be
// written, as to a full disk.
int printAnswer(const ProgramDescription &program, Asked asked)
{
    if (std::fputs(qPrintable(answer(program, asked)), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: write error\n", qPrintable(program.command));
        return 1;
    }
    return 0;
}

} // namespace

int runProgram(int argc, char *argv[], const ProgramDescription &program)
{
    // Before anything else: the answer needs no engine, display or lock.
    if (const Asked asked = askedFor(argc, argv); asked != Asked::Window)
        return printAnswer(program, asked);
    // First, so that it goes last, after the engine and its home.
    SignalEnd signalEnd;
    std::unique_ptr<ProgramEngine> engine;
    if (program.startEngine) {
        engine = program.startEngine();
        if (!engine)
            return 1;
    }
    QGuiApplication::setDesktopFileName(program.name);
    PlatformForApplication platform;
    QApplication application(argc, argv);
    platform.applicationMade(program.waylandLimits);
    // Before the watches: a second start only asks the first to come to the front.
    SingleInstance instance(program.name);
    if (instance.runsElsewhere())
        return 0;
    signalEnd.watch();
    const std::unique_ptr<QObject> screenReader = engine ? engine->followScreenReader() : nullptr;

    shell::SystemDesktop desktop(engine ? engine->startEnvironment()
                                        : QProcessEnvironment::systemEnvironment());
    std::unique_ptr<QWidget> window = program.makeWindow(desktop);
    desktop.whenNoOpener([&window](const QUrl &url) { tellOpenFailed(window.get(), url); });
    instance.bringsToFront(window.get());
    std::unique_ptr<QObject> windowWatch = engine ? engine->watchWindow(*window) : nullptr;
    if (program.show)
        program.show(*window);
    else
        window->show();
    const int status = application.exec();
    windowWatch.reset();
    if (engine)
        engine->endWindow(std::move(window));
    return status;
}

} // namespace app
