#include "update/form1.h"

#include "shell/desktop.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    shell::SystemDesktop desktop;
    update::Form1 form(builtInSettings(), desktop);
    form.show();
    return app.exec();
}
