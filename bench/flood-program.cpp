// An edition as its own program starts it, with the three redirect hosts
// given instead of the built-in ones, so that flood-runs can point it at a
// loopback server on free ports.
//
//   flood-program full|lite HOST1 HOST2 HOST3
#include "mirrorboard-lite/litewindow.h"
#include "mirrorboard/fullwindow.h"

#include "app/program.h"
#include "config/settings.h"
#include "editions/programengine.h"

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    if (argc != 5 || (std::strcmp(argv[1], "full") != 0 && std::strcmp(argv[1], "lite") != 0)) {
        std::fprintf(stderr, "usage: flood-program full|lite HOST1 HOST2 HOST3\n");
        return 2;
    }
    const bool full = std::strcmp(argv[1], "full") == 0;
    Settings settings = builtInSettings();
    settings.redirectHost1 = QString::fromLocal8Bit(argv[2]);
    settings.redirectHost2 = QString::fromLocal8Bit(argv[3]);
    settings.redirectHost3 = QString::fromLocal8Bit(argv[4]);

    app::ProgramDescription program;
    program.name =
        full ? QStringLiteral("net.lumora.mirrorboard") : QStringLiteral("net.lumora.mirrorboard.lite");
    program.command = QStringLiteral("flood-program");
    program.startEngine = editions::startProgramEngine;
    if (full) {
        program.makeWindow = [settings](shell::Desktop &desktop) {
            return std::make_unique<mirrorboard::FullWindow>(settings, desktop);
        };
        program.show = [](QWidget &window) {
            static_cast<mirrorboard::FullWindow &>(window).showWithStartPage();
        };
    } else {
        program.makeWindow = [settings](shell::Desktop &desktop) {
            return std::make_unique<lite::LiteWindow>(settings, desktop);
        };
    }
    // The program's name alone: the hosts are not the application's arguments.
    int programArgc = 1;
    return app::runProgram(programArgc, argv, program);
}
