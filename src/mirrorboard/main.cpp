#include "mirrorboard/fullwindow.h"

#include "app/openfailure.h"
#include "app/platform.h"
#include "app/signalend.h"
#include "app/singleinstance.h"
#include "browser/enginestart.h"
#include "browser/screenreader.h"
#include "shell/desktop.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // First, so that it goes last, after the engine and its home.
    app::SignalEnd signalEnd;
    const browser::EngineStart engine = browser::prepareEngine();
    if (!engine.isValid())
        return 1;
    QGuiApplication::setDesktopFileName(QStringLiteral("net.lumora.mirrorboard"));
    app::PlatformForApplication platform;
    QApplication application(argc, argv);
    platform.applicationMade(
        QStringLiteral("cannot be rounded, translucent or centred, and cannot be kept on top"));
    app::SingleInstance instance(QStringLiteral("net.lumora.mirrorboard"));
    if (instance.runsElsewhere())
        return 0;
    signalEnd.watch();
    const browser::ScreenReaderWatch screenReader;

    shell::SystemDesktop desktop(engine.startEnvironment());
    mirrorboard::FullWindow form(builtInSettings(), desktop);
    desktop.whenNoOpener([&form](const QUrl &url) { app::tellOpenFailed(&form, url); });
    instance.bringsToFront(&form);
    form.showWithStartPage();
    return application.exec();
}
