#include "mirrorboard-lite/form1.h"

#include "browser/enginestart.h"
#include "browser/screenreader.h"
#include "shell/desktop.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const browser::EngineStart engine = browser::prepareEngine();
    if (!engine.isValid())
        return 1;
    QApplication app(argc, argv);
    const browser::ScreenReaderWatch screenReader;
    shell::SystemDesktop desktop(engine.startEnvironment());
    lite::Form1 form(builtInSettings(), desktop);
    form.show();
    return app.exec();
}
