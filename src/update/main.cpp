#include "update/updaterwindow.h"

#include "app/openfailure.h"
#include "app/platform.h"
#include "app/signalend.h"
#include "app/singleinstance.h"
#include "shell/desktop.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    app::SignalEnd signalEnd;
    QGuiApplication::setDesktopFileName(QStringLiteral("net.lumora.mirrorboard.update"));
    app::PlatformForApplication platform;
    QApplication application(argc, argv);
    platform.applicationMade(QStringLiteral("cannot be centred"));
    app::SingleInstance instance(QStringLiteral("net.lumora.mirrorboard.update"));
    if (instance.runsElsewhere())
        return 0;
    signalEnd.watch();

    shell::SystemDesktop desktop;
    update::UpdaterWindow form(builtInSettings(), desktop);
    desktop.whenNoOpener([&form](const QUrl &url) { app::tellOpenFailed(&form, url); });
    instance.bringsToFront(&form);
    form.show();
    return application.exec();
}
