#include "mirrorboard-lite/litewindow.h"

#include "access/described.h"
#include "access/focusmark.h"
#include "access/keyboard.h"
#include "api/keepontop.h"
#include "browser/webbrowser.h"
#include "common/addressrequest.h"
#include "common/repainthold.h"
#include "common/startpage.h"
#include "widgets/layout.h"
#include "widgets/msgbox.h"
#include "widgets/windowfont.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

namespace lite {

namespace {

using widgets::place;

const QString programTitle = QStringLiteral("Lumora最新地址发布器 Lite");

const QString startText = QStringLiteral("Lumora最新地址发布器 2.10 ...By Pelkor ");
const QString loadingText = QStringLiteral("Lumora最新地址发布器 2.10  ..正在加载……");
const QString loadingContentText = QStringLiteral("Lumora最新地址发布器 2.10   .正在加载内容……。");
const QString completeText = QStringLiteral("Lumora最新地址发布器 2.10    最新地址获取完成！");
const QString failedText = QStringLiteral("Lumora最新地址发布器 2.10    最新地址获取失败！");

constexpr Qt::WindowFlags dialogFrame = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                        Qt::WindowCloseButtonHint;

} // namespace

QStringList startPageLines(const Settings &settings)
{
    return common::startPageHead(QStringLiteral("#000000"), QStringLiteral("#FFFFFF")) +
           QStringList{
               QStringLiteral("<BODY scroll=no style='overflow:hidden;' >"),
               QStringLiteral("<br/><br/>"),
               QStringLiteral("<br/>"),
               QStringLiteral("<table   align= 'center' valign= 'middle '><tr><td   align= 'center '   "
                              "valign= 'middle '>"),
               QStringLiteral("<h5>使用小提示</h5>"),
               QStringLiteral("<ul>"),
               QStringLiteral("<li><strong>点击下面任一按钮，等待片刻，即可出现最新地址。</strong></li>"),
               QStringLiteral("<li></li>"),
               QStringLiteral("<li></li>"),
               QStringLiteral("<li>如果软件出错不能使用，请更新：</li>"),
               QStringLiteral("<li><a href='http://") + settings.redirectHost1 +
                   QStringLiteral(
                       "/update.php?v=2.10' target=_blank><font color=black>点击这里：</font>快速更新！</a>"
                       "　<a href='http://") +
                   settings.releaseHost +
                   QStringLiteral("/releases' target=_blank><font color=black>下载页面一</font></a>"
                                  "　<a href='http://") +
                   settings.downloadHost +
                   QStringLiteral("/p/tesselvantor/downloads/list' target=_blank><font "
                                  "color=black>下载页面二</font></a></li>"),
               QStringLiteral("</ul>"),
           } +
           common::startPageCredits(settings);
}

LiteWindow::LiteWindow(const Settings &settings, shell::Desktop &desktop, QWidget *parent)
    : QWidget(parent, dialogFrame), settings_(settings), desktop_(desktop)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantor"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/mirrorboard-48.png")));
    setFixedSize(widgets::twipsToPixels(5910), widgets::twipsToPixels(5535));
    // The 180-twip status line and check box were laid out for its 12-pixel lines.
    setFont(widgets::windowFont());

    createControls();
    Form_Load();

    // The frame's size is not known before the window manager draws it:
    // until then the client area's is all there is to centre.
    move(screen()->availableGeometry().center() - rect().center());
}

void LiteWindow::createControls()
{
    WebBrowser1 = place(new browser::WebBrowser(desktop_, this), "WebBrowser1", 120, 240, 5655, 3975);

    auto button = [this](const QString &caption, const char *name, int left, int top, int width) {
        return place(new QPushButton(caption, this), name, left, top, width, 495);
    };
    CommandGet = button(QStringLiteral("一键获取地址"), "CommandGet", 120, 4320, 5655);
    CommandGet2 = button(QStringLiteral("获取地址2"), "CommandGet2", 120, 4920, 2775);
    CommandGet3 = button(QStringLiteral("获取地址3"), "CommandGet3", 3000, 4920, 2775);

    Label1 = place(new QLabel(QStringLiteral("Lumora最新地址发布器  精简版 By Pelkor"), this), "Label1", 135,
                   30, 4200, 180);
    // Drawn from the top like a classic label: a font taller than the line
    // loses its bottom, not its top.
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->installEventFilter(this);

    // CommandGet4 and CommandGet5 start below the client area, which the fixed
    // frame never lets grow: the dialog was designed with five buttons and
    // shows three. They have no click handler, and as nobody can see them,
    // neither Tab nor assistive technology finds them.
    CommandGet4 = button(QStringLiteral("获取地址4"), "CommandGet4", 120, 5640, 2775);
    CommandGet5 = button(QStringLiteral("获取地址5"), "CommandGet5", 3000, 5640, 2775);
    CommandGet4->hide();
    CommandGet5->hide();

    Check1 = place(new QCheckBox(QStringLiteral("窗口总在前面"), this), "Check1", 4440, 30, 1395, 180);
    // The style's box is taller than the 12-pixel line; drawn at the line's
    // height it keeps its top and bottom edges.
    Check1->setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; }").arg(Check1->height()));

    // Enter presses the focused button, as the window system's own buttons do.
    for (QPushButton *each : {CommandGet, CommandGet2, CommandGet3, CommandGet4, CommandGet5})
        each->setAutoDefault(true);

    setUpKeyboard();

    repaintHold_ = new common::RepaintHold(*this, *WebBrowser1);
    repaintHold_->holdReleasesOf({CommandGet, CommandGet2, CommandGet3});

    connect(CommandGet, &QPushButton::clicked, this, &LiteWindow::CommandGet_Click);
    connect(CommandGet2, &QPushButton::clicked, this, &LiteWindow::CommandGet2_Click);
    connect(CommandGet3, &QPushButton::clicked, this, &LiteWindow::CommandGet3_Click);
    connect(WebBrowser1, &browser::WebBrowser::DownloadComplete, this,
            &LiteWindow::WebBrowser1_DownloadComplete);
    connect(WebBrowser1, &browser::WebBrowser::DocumentComplete, this,
            &LiteWindow::WebBrowser1_DocumentComplete);
    connect(Check1, &QCheckBox::clicked, this, &LiteWindow::Check1_Click);
}

void LiteWindow::setUpKeyboard()
{
    access::describe(this, QAccessible::Dialog);
    // The status line opens the about box, from the keyboard too.
    Label1->setFocusPolicy(Qt::TabFocus);
    access::describe(Label1, QAccessible::StatusBar, [this] { Label1_Click(); });
    Label1->setAccessibleDescription(QStringLiteral("关于程序"));

    // As the controls are seen, row by row: the page's surface, made as it is
    // first shown, comes after them, between the check box and CommandGet.
    access::chainTabOrder({CommandGet, CommandGet2, CommandGet3, Label1, Check1});

    // The buttons and the check box show their focus themselves.
    auto *mark = new access::FocusMark(this);
    const QColor highlight = palette().color(QPalette::Highlight);
    mark->mark(Label1, highlight);
    mark->mark(WebBrowser1, highlight);
}

void LiteWindow::Form_Load()
{
    common::writeStartPage(*WebBrowser1, startPageLines(settings_));
    Label1->setText(startText);
}

void LiteWindow::showEvent(QShowEvent *event)
{
    // The window is the program's only one, so it becomes the program's active
    // window once, when first shown. Coming back from another program or from
    // the about box is not that, and leaves the focus where the user left it.
    if (!activated_ && !event->spontaneous()) {
        activated_ = true;
        Form_Activate();
    }
    QWidget::showEvent(event);
}

void LiteWindow::moveEvent(QMoveEvent *event)
{
    // Centred is the frame the user sees, title bar included: placed by its
    // client area, the window sits half a title bar low.
    const QRect frame = frameGeometry();
    if (!frameCentred_ && isVisible() && frame != geometry()) {
        frameCentred_ = true;
        move(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frame.size(), screen()->availableGeometry())
                .topLeft());
    }
    QWidget::moveEvent(event);
}

void LiteWindow::Form_Activate()
{
    CommandGet->setFocus();
}

void LiteWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    Form_Unload();
}

void LiteWindow::Form_Unload()
{
    // The program ends with its window, whatever else is still open or loading.
    QCoreApplication::quit();
}

bool LiteWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (access::isPressKey(*key) && !key->isAutoRepeat()) {
            Label1_Click();
            return true;
        }
    }
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        const auto *release = static_cast<QMouseEvent *>(event);
        const bool clickButton = release->button() == Qt::LeftButton || release->button() == Qt::RightButton;
        if (clickButton && Label1->rect().contains(release->position().toPoint()))
            Label1_Click();
    }
    return QWidget::eventFilter(watched, event);
}

void LiteWindow::fetch(int channel)
{
    // The status line and the button's released look are painted once the
    // request has left.
    repaintHold_->holdUntilSent();
    Label1->setText(loadingText);
    fetchPending_ = true;
    common::AddressRequest(*WebBrowser1, common::endpointUrl(common::Edition::Lite, channel, settings_),
                           common::headerText(common::Edition::Lite));
}

void LiteWindow::CommandGet_Click()
{
    fetch(1);
}

void LiteWindow::CommandGet2_Click()
{
    fetch(2);
}

void LiteWindow::CommandGet3_Click()
{
    fetch(3);
}

void LiteWindow::WebBrowser1_DownloadComplete()
{
    Label1->setText(loadingContentText);
    M_Dom = WebBrowser1->Document();
}

void LiteWindow::WebBrowser1_DocumentComplete(bool succeeded)
{
    const bool fetchFailed = fetchPending_ && !succeeded;
    fetchPending_ = false;
    Label1->setText(fetchFailed ? failedText : completeText);
}

void LiteWindow::Label1_Click()
{
    widgets::MsgBox(
        this,
        QStringLiteral("Lumora社区最新地址发布器\r\n程序版本： 2.10   ( Beta & Lite )\r\nUpdate at "
                       "2011.08.15\r\n程序作者：pelkor\r\n联系邮箱：") +
            settings_.contactEmail,
        programTitle);
}

void LiteWindow::Check1_Click()
{
    if (Check1->isChecked())
        api::PinWindow(this);
    else
        api::UnpinWindow(this);
}

} // namespace lite
