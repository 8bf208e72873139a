#include "update/updaterwindow.h"

#include "access/described.h"
#include "access/focusmark.h"
#include "access/keyboard.h"
#include "config/objectnames.h"
#include "shell/desktop.h"
#include "widgets/framecentring.h"
#include "widgets/layout.h"
#include "widgets/windowfont.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace update {

namespace {

using widgets::place;
namespace names = objectnames::updater;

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
    setObjectName(objectnames::window);
    setWindowTitle(QStringLiteral("程序更新"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/update-48.png")));
    setFixedSize(widgets::twipsToPixels(4785), widgets::twipsToPixels(3615));
    // Its 12-pixel lines fit the notice in its box.
    setFont(widgets::windowFont());

    createControls(settings);
    setUpKeyboard();
    exit_->setFocus();
    connectControls();

    widgets::centreOnScreen(*this);
}

void UpdaterWindow::createControls(const Settings &settings)
{
    auto *noticeFrame = place(new QGroupBox(this), names::noticeFrame, 200, 105, 4380, 1560);

    notice_ = place(new QPlainTextEdit(noticeFrame), names::notice, 360, 360, 3600, 1095);
    notice_->setFrameShape(QFrame::NoFrame);
    notice_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notice_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notice_->setTabChangesFocus(true);
    // Like the window system's borderless text box, the text starts at the box's edge.
    notice_->document()->setDocumentMargin(0);
    // It reads like a label on the button face, in whatever colours the
    // desktop has now: a colour copied from its palette stays as its texts
    // turn with a new theme.
    notice_->viewport()->setBackgroundRole(QPalette::Button);
    // The notice keeps its CR LF pairs; the box takes a line break as one character.
    notice_->setPlainText(noticeText(settings).replace(QLatin1String("\r\n"), QLatin1String("\n")));

    auto *buttonFrame = place(new QGroupBox(QStringLiteral("点击任意按钮："), this), names::buttonFrame, 200,
                              1860, 4380, 975);
    quickUpdate_ = place(new QPushButton(QStringLiteral("快速更新"), buttonFrame), names::quickUpdate, 120,
                         280, 1230, 500);
    updatePage1_ = place(new QPushButton(QStringLiteral("更新页面一"), buttonFrame), names::updatePage1, 1560,
                         280, 1230, 500);
    updatePage2_ = place(new QPushButton(QStringLiteral("更新页面二"), buttonFrame), names::updatePage2, 3000,
                         280, 1230, 500);
    exit_ = place(new QPushButton(QStringLiteral("退出"), this), names::exit, 3480, 3000, 1100, 390);

    auto *author = place(new QLabel(QStringLiteral("程序更新 for Lumora最新地址发布器"), this), names::author,
                         240, 3120, 2790, 180);
    author->setEnabled(false);
    author->adjustSize();

    // Below the client area and hidden: nobody sees them, so neither Tab nor
    // assistive technology finds them, and no key typed there can replace
    // the address a button opens.
    quickUpdateAddress_ =
        place(new QLineEdit(settings.updateScript(), this), names::quickUpdateAddress, 120, 3720, 4455, 375);
    updatePage1Address_ =
        place(new QLineEdit(settings.releasePage(), this), names::updatePage1Address, 120, 4200, 4455, 375);
    updatePage2Address_ =
        place(new QLineEdit(settings.downloadPage(), this), names::updatePage2Address, 120, 4680, 4455, 375);

    for (QLineEdit *address : {quickUpdateAddress_, updatePage1Address_, updatePage2Address_})
        address->hide();

    auto *credits = place(new QLabel(creditsLine(settings), this), names::credits, 120, 5160, 4455, 255);
    credits->setEnabled(false);

    // Enter presses the focused button, as the window system's own buttons do.
    for (QPushButton *button : {quickUpdate_, updatePage1_, updatePage2_, exit_})
        button->setAutoDefault(true);
}

void UpdaterWindow::setUpKeyboard()
{
    access::describe(this, QAccessible::Dialog);
    // No label names these boxes on screen; what they hold does.
    notice_->setAccessibleName(QStringLiteral("说明"));
    quickUpdateAddress_->setAccessibleName(QStringLiteral("快速更新的地址"));
    updatePage1Address_->setAccessibleName(QStringLiteral("更新页面一的地址"));
    updatePage2Address_->setAccessibleName(QStringLiteral("更新页面二的地址"));

    // As the controls are seen, top down and left to right.
    access::chainTabOrder({notice_, quickUpdate_, updatePage1_, updatePage2_, exit_});

    // The buttons show their focus themselves; the notice has no frame to.
    auto *mark = new access::FocusMark(this);
    mark->mark(notice_, palette().color(QPalette::Highlight));
}

void UpdaterWindow::connectControls()
{
    const std::pair<QPushButton *, QLineEdit *> opens[] = {{quickUpdate_, quickUpdateAddress_},
                                                           {updatePage1_, updatePage1Address_},
                                                           {updatePage2_, updatePage2Address_}};
    for (const auto &[button, address] : opens)
        connect(button, &QPushButton::clicked, this, [this, box = address] { openAddressOf(box); });
    connect(exit_, &QPushButton::clicked, this, &UpdaterWindow::exitProgram);
}

void UpdaterWindow::openAddressOf(const QLineEdit *address)
{
    shell::open(desktop_, address->text());
}

void UpdaterWindow::exitProgram()
{
    close();
    QCoreApplication::quit();
}

} // namespace update
