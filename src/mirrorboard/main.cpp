/*
 * Fills in a description of the program and hands it to app::runProgram, whose result becomes the
 * exit status. The engine start, the window and its first showing are passed as functions.
 */
#include "mirrorboard/fullwindow.h"

#include "app/program.h"
#include "config/settings.h"
#include "editions/programengine.h"

#include <memory>

int main(int argc, char *argv[])
{
    app::ProgramDescription program;
    program.name = QStringLiteral("net.lumora.mirrorboard");
    program.command = QStringLiteral("mirrorboard");
    program.summary = QStringLiteral("Show the latest addresses of the Lumora forum in a borderless window.");
    program.waylandLimits = QStringLiteral("cannot be centred or kept on top");
    program.startEngine = editions::startProgramEngine;
    program.makeWindow = [](shell::Desktop &desktop) {
        return std::make_unique<mirrorboard::FullWindow>(builtInSettings(), desktop);
    };
    program.show = [](QWidget &window) {
        // This cast is unchecked, so makeWindow must keep returning a FullWindow.
        static_cast<mirrorboard::FullWindow &>(window).showWithStartPage();
    };
    return app::runProgram(argc, argv, program);
}
