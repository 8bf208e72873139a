/*
 * Starts the lite window. The engine is set up before QApplication exists, and the desktop
 * outlives the form that uses it.
 */
#include "mirrorboard-lite/form1.h"

#include "common/enginestart.h"
#include "widgets/shellopen.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    common::keepEngineOffDisk();
    common::prepareEngine();
    QApplication app(argc, argv);
    shell::SystemDesktop desktop;
    lite::Form1 form(builtInSettings(), desktop);
    form.show();
    return app.exec();
}
