/*
 * Describes the lite program by its texts, an engine starter and a window factory, then hands
 * control to runProgram, whose result becomes the exit code.
 */
#include "mirrorboard-lite/litewindow.h"

#include "app/program.h"
#include "config/settings.h"
#include "editions/programengine.h"

#include <memory>

int main(int argc, char *argv[])
{
    app::ProgramDescription program;
    program.name = QStringLiteral("net.lumora.mirrorboard.lite");
    program.command = QStringLiteral("mirrorboard-lite");
    program.summary = QStringLiteral("Show the latest addresses of the Lumora forum in a plain window.");
    program.waylandLimits = QStringLiteral("cannot be centred or kept on top");
    program.startEngine = editions::startProgramEngine;
    // The window copies the settings but keeps a reference to the desktop, which must therefore
    // outlive it.
    program.makeWindow = [](shell::Desktop &desktop) {
        return std::make_unique<lite::LiteWindow>(builtInSettings(), desktop);
    };
    return app::runProgram(argc, argv, program);
}
