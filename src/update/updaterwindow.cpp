#include "update/updaterwindow.h"

#include "access/described.h"
#include "access/focusmark.h"
#include "access/keyboard.h"
#include "shell/desktop.h"
#include "widgets/layout.h"
#include "widgets/windowfont.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace update {

namespace {

using widgets::place;

} // namespace

QString noticeText(const Settings &settings)
{
    return QStringLiteral("提供三个通道，获取\"最新版本\"地址发布器。\r\n"
                          "\r\n"
                          "点击按钮后，调用默认浏览器下载！\r\n"
                          "\r\n"
                          "反馈邮箱:") +
           settings.contactEmail + QStringLiteral("\r\n");
}

QString creditsLine(const Settings &settings)
{
    return QStringLiteral("info: author:pelkor; time:2011.08.06; ") + settings.toolName;
}

UpdaterWindow::UpdaterWindow(const Settings &settings, shell::Desktop &desktop, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , desktop_(desktop)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("程序更新"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/update-48.png")));
    setFixedSize(widgets::twipsToPixels(4785), widgets::twipsToPixels(3615));
    // Its 12-pixel lines fit the notice in its box.
    setFont(widgets::windowFont());

    createControls(settings);

    // The client area is what is centred: the frame's size is the window manager's.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));
}

void UpdaterWindow::createControls(const Settings &settings)
{
    Frame1 = place(new QGroupBox(this), "Frame1", 200, 105, 4380, 1560);

    Notice = place(new QPlainTextEdit(Frame1), "Notice", 360, 360, 3600, 1095);
    Notice->setFrameShape(QFrame::NoFrame);
    Notice->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Notice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Notice->setTabChangesFocus(true);
    // Like the window system's borderless text box, the text starts at the box's edge.
    Notice->document()->setDocumentMargin(0);
    QPalette readsLikeLabel = Notice->palette();
    readsLikeLabel.setColor(QPalette::Base, readsLikeLabel.color(QPalette::Button));
    Notice->setPalette(readsLikeLabel);
    // The notice keeps its CR LF pairs; the box takes a line break as one character.
    Notice->setPlainText(noticeText(settings).replace(QLatin1String("\r\n"), QLatin1String("\n")));

    Frame2 = place(new QGroupBox(QStringLiteral("点击任意按钮："), this), "Frame2", 200, 1860, 4380, 975);
    Command1 = place(new QPushButton(QStringLiteral("快速更新"), Frame2), "Command1", 120, 280, 1230, 500);
    Command2 = place(new QPushButton(QStringLiteral("更新页面一"), Frame2), "Command2", 1560, 280, 1230, 500);
    Command3 = place(new QPushButton(QStringLiteral("更新页面二"), Frame2), "Command3", 3000, 280, 1230, 500);
    CommandExit = place(new QPushButton(QStringLiteral("退出"), this), "CommandExit", 3480, 3000, 1100, 390);

    Author = place(new QLabel(QStringLiteral("程序更新 for Lumora最新地址发布器"), this), "Author", 240, 3120,
                   2790, 180);
    Author->setEnabled(false);
    Author->adjustSize();

    // Out of view below the client area, but shown and in the tab order.
    const QString web = QStringLiteral("http://");
    Text1 = place(new QLineEdit(web + settings.redirectHost1 + QStringLiteral("/update.php?v=2.10"), this),
                  "Text1", 120, 3720, 4455, 375);
    Text2 = place(new QLineEdit(web + settings.releaseHost + QStringLiteral("/releases"), this), "Text2", 120,
                  4200, 4455, 375);
    Text3 = place(
        new QLineEdit(web + settings.downloadHost + QStringLiteral("/p/tesselvantor/downloads/list"), this),
        "Text3", 120, 4680, 4455, 375);

    info = place(new QLabel(creditsLine(settings), this), "info", 120, 5160, 4455, 255);
    info->setEnabled(false);

    // Enter presses the focused button, as the window system's own buttons do.
    for (QPushButton *button : {Command1, Command2, Command3, CommandExit})
        button->setAutoDefault(true);

    setUpKeyboard();
    CommandExit->setFocus();

    connect(Command1, &QPushButton::clicked, this, &UpdaterWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &UpdaterWindow::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &UpdaterWindow::Command3_Click);
    connect(CommandExit, &QPushButton::clicked, this, &UpdaterWindow::CommandExit_Click);
}

void UpdaterWindow::setUpKeyboard()
{
    access::describe(this, QAccessible::Dialog);
    // No label names these boxes on screen; what they hold does.
    Notice->setAccessibleName(QStringLiteral("说明"));
    Text1->setAccessibleName(QStringLiteral("快速更新的地址"));
    Text2->setAccessibleName(QStringLiteral("更新页面一的地址"));
    Text3->setAccessibleName(QStringLiteral("更新页面二的地址"));

    // As the controls are seen, top down and left to right; then the address
    // boxes out of view, where what is typed is what their buttons open.
    access::chainTabOrder({Notice, Command1, Command2, Command3, CommandExit, Text1, Text2, Text3});

    // The buttons show their focus themselves; the notice has no frame to.
    auto *mark = new access::FocusMark(this);
    mark->mark(Notice, palette().color(QPalette::Highlight));
}

void UpdaterWindow::Command1_Click()
{
    shell::open(desktop_, Text1->text());
}

void UpdaterWindow::Command2_Click()
{
    shell::open(desktop_, Text2->text());
}

void UpdaterWindow::Command3_Click()
{
    shell::open(desktop_, Text3->text());
}

void UpdaterWindow::CommandExit_Click()
{
    close();
    QCoreApplication::quit();
}

} // namespace update
