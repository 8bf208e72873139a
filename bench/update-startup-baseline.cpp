// The floor for the updater's start-up: a bare Qt Widgets window with the
// updater's texts in its font, laid out by a layout, and nothing else: no
// single instance, no end on signals, no icon, no names or keyboard order.
#include "config/settings.h"
#include "update/updaterwindow.h"
#include "widgets/windowfont.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const Settings settings = builtInSettings();
    QWidget window;
    window.setWindowTitle(QStringLiteral("程序更新"));
    window.setFont(widgets::windowFont());
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QPlainTextEdit(update::noticeText(settings)));
    auto *buttons = new QGroupBox(QStringLiteral("点击任意按钮："));
    auto *buttonRow = new QHBoxLayout(buttons);
    for (const QString &caption :
         {QStringLiteral("快速更新"), QStringLiteral("更新页面一"), QStringLiteral("更新页面二")})
        buttonRow->addWidget(new QPushButton(caption));
    layout->addWidget(buttons);
    layout->addWidget(new QPushButton(QStringLiteral("退出")));
    layout->addWidget(new QLabel(QStringLiteral("程序更新 for Lumora最新地址发布器")));
    for (const QString &address : {settings.updateScript(), settings.releasePage(), settings.downloadPage()})
        layout->addWidget(new QLineEdit(address));
    layout->addWidget(new QLabel(update::creditsLine(settings)));
    window.show();
    return app.exec();
}
