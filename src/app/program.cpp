#include "app/program.h"

#include "app/openfailure.h"
#include "app/platform.h"
#include "app/signalend.h"
#include "app/singleinstance.h"
#include "shell/desktop.h"

#include <QApplication>
#include <QUrl>
#include <QWidget>

namespace app {

int runProgram(int argc, char *argv[], const ProgramDescription &program)
{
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
    const std::unique_ptr<QWidget> window = program.makeWindow(desktop);
    desktop.whenNoOpener([&window](const QUrl &url) { tellOpenFailed(window.get(), url); });
    instance.bringsToFront(window.get());
    if (program.show)
        program.show(*window);
    else
        window->show();
    return application.exec();
}

} // namespace app
