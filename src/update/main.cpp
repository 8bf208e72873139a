/*
 * Fills in the description of the updater program and hands it to the shared runner, whose result
 * becomes the exit code.
 */
#include "update/updaterwindow.h"

#include "app/program.h"
#include "config/settings.h"

#include <memory>

int main(int argc, char *argv[])
{
    app::ProgramDescription program;
    program.name = QStringLiteral("net.lumora.mirrorboard.update");
    program.command = QStringLiteral("mirrorboard-update");
    program.summary =
        QStringLiteral("Open the update pages of the Lumora address publisher in the web browser.");
    program.waylandLimits = QStringLiteral("cannot be centred");
    // The window keeps a reference to the desktop it is given, so that desktop must outlive it.
    program.makeWindow = [](shell::Desktop &desktop) {
        return std::make_unique<update::UpdaterWindow>(builtInSettings(), desktop);
    };
    return app::runProgram(argc, argv, program);
}
