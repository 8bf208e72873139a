#include "mirrorboard-lite/litewindow.h"

#include "access/described.h"
#include "access/focusmark.h"
#include "access/keyboard.h"
#include "api/keepontop.h"
#include "browser/webbrowser.h"
#include "config/objectnames.h"
#include "editions/repainthold.h"
#include "editions/startpage.h"
#include "widgets/devicepixels.h"
#include "widgets/framecentring.h"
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
#include <QShowEvent>

namespace lite {

namespace {

using widgets::place;
namespace names = objectnames::lite;

const QString programTitle = QStringLiteral("Lumora最新地址发布器 Lite");

constexpr Qt::WindowFlags dialogFrame = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                        Qt::WindowCloseButtonHint;

} // namespace

QStringList startPageLines(const Settings &settings)
{
    return editions::startPageHead(QStringLiteral("#000000"), QStringLiteral("#FFFFFF")) +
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
               QStringLiteral("<li><a href='") + settings.updateScript() +
                   QStringLiteral("' target=_blank><font color=black>点击这里：</font>快速更新！</a>"
                                  "　<a href='") +
                   settings.releasePage() +
                   QStringLiteral("' target=_blank><font color=black>下载页面一</font></a>"
                                  "　<a href='") +
                   settings.downloadPage() +
                   QStringLiteral("' target=_blank><font color=black>下载页面二</font></a></li>"),
               QStringLiteral("</ul>"),
           } +
           editions::startPageCredits(settings);
}

LiteWindow::LiteWindow(const Settings &settings, shell::Desktop &desktop, QWidget *parent)
    : QWidget(parent, dialogFrame)
    , settings_(settings)
    , desktop_(desktop)
    , session_(fetch::Edition::Lite, settings)
{
    setObjectName(objectnames::window);
    setWindowTitle(QStringLiteral("Vantor"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/mirrorboard-48.png")));
    setFixedSize(widgets::twipsToPixels(5910), widgets::twipsToPixels(5535));
    // The 180-twip status line and check box were laid out for its 12-pixel lines.
    setFont(widgets::windowFont());

    createControls();
    setUpKeyboard();
    connectControls();
    editions::writeStartPage(*page_, startPageLines(settings_));
    menuGuard_.follow(*page_);
    showFetch();

    widgets::centreOnScreen(*this);
}

void LiteWindow::createControls()
{
    page_ = place(new browser::WebBrowser(desktop_, this), names::page, 120, 240, 5655, 3975);
    widgets::keepEngineFilled(*page_);

    auto button = [this](const QString &caption, QLatin1String name, int left, int top, int width) {
        return place(new QPushButton(caption, this), name, left, top, width, 495);
    };
    fetchControls_ = {button(session_.caption(1), names::fetch1, 120, 4320, 5655),
                      button(session_.caption(2), names::fetch2, 120, 4920, 2775),
                      button(session_.caption(3), names::fetch3, 3000, 4920, 2775)};

    statusLine_ = place(new QLabel(QStringLiteral("Lumora最新地址发布器  精简版 By Pelkor"), this),
                        names::statusLine, 135, 30, 4200, 180);
    // Drawn from the top like a classic label: a font taller than the line
    // loses its bottom, not its top.
    statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    statusLine_->installEventFilter(this);

    // The dialog was designed with five buttons and shows three: the other
    // two start below the client area, which the fixed frame never lets
    // grow. They fetch nothing, and as nobody can see them, neither Tab nor
    // assistive technology finds them.
    QPushButton *unseen4 = button(QStringLiteral("获取地址4"), names::hiddenFetch4, 120, 5640, 2775);
    QPushButton *unseen5 = button(QStringLiteral("获取地址5"), names::hiddenFetch5, 3000, 5640, 2775);
    unseen4->hide();
    unseen5->hide();

    keepOnTop_ =
        place(new QCheckBox(QStringLiteral("窗口总在前面"), this), names::keepOnTop, 4440, 30, 1395, 180);
    // The style's box is taller than the 12-pixel line; drawn at the line's
    // height it keeps its top and bottom edges.
    keepOnTop_->setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; }").arg(keepOnTop_->height()));

    // Enter presses the focused button, as the window system's own buttons do.
    for (QPushButton *each : {fetchControls_[0], fetchControls_[1], fetchControls_[2], unseen4, unseen5})
        each->setAutoDefault(true);
}

void LiteWindow::setUpKeyboard()
{
    access::describe(this, QAccessible::Dialog);
    // The status line opens the about box, from the keyboard too.
    statusLine_->setFocusPolicy(Qt::TabFocus);
    access::describe(statusLine_, QAccessible::StatusBar, [this] { showAbout(); });
    statusLine_->setAccessibleDescription(QStringLiteral("关于程序"));

    // As the controls are seen, row by row: the page's surface, made as it is
    // first shown, comes after them, between the check box and the first
    // fetch button.
    access::chainTabOrder({fetchControls_[0], fetchControls_[1], fetchControls_[2], statusLine_, keepOnTop_});

    // The buttons and the check box show their focus themselves.
    auto *mark = new access::FocusMark(this);
    const QColor highlight = palette().color(QPalette::Highlight);
    mark->mark(statusLine_, highlight);
    mark->mark(page_, highlight);
}

void LiteWindow::connectControls()
{
    repaintHold_ = new editions::RepaintHold(*this, *page_);
    repaintHold_->holdReleasesOf({fetchControls_[0], fetchControls_[1], fetchControls_[2]});

    for (std::size_t i = 0; i < fetchControls_.size(); ++i)
        connect(fetchControls_[i], &QPushButton::clicked, this,
                [this, channel = int(i) + 1] { fetch(channel); });
    connect(page_, &browser::WebBrowser::downloadComplete, this, &LiteWindow::pageArrived);
    connect(page_, &browser::WebBrowser::documentComplete, this, &LiteWindow::pageCompleted);
    connect(keepOnTop_, &QCheckBox::clicked, this, &LiteWindow::applyKeepOnTop);
    connect(&session_, &fetch::Session::changed, this, &LiteWindow::showFetch);
}

void LiteWindow::showEvent(QShowEvent *event)
{
    // The window is the program's only one, so it becomes the program's active
    // window once, when first shown: the first fetch button takes the focus.
    // Coming back from another program or from the about box is not that, and
    // leaves the focus where the user left it.
    if (!activated_ && !event->spontaneous()) {
        activated_ = true;
        fetchControls_[0]->setFocus();
    }
    QWidget::showEvent(event);
}

void LiteWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // The program ends with its window, whatever else is still open or loading.
    QCoreApplication::quit();
}

bool LiteWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == statusLine_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (access::isPressKey(*key) && !key->isAutoRepeat()) {
            showAbout();
            return true;
        }
    }
    if (watched == statusLine_ && event->type() == QEvent::MouseButtonRelease) {
        const auto *release = static_cast<QMouseEvent *>(event);
        const bool clickButton = release->button() == Qt::LeftButton || release->button() == Qt::RightButton;
        if (clickButton && statusLine_->rect().contains(release->position().toPoint()))
            showAbout();
    }
    return QWidget::eventFilter(watched, event);
}

void LiteWindow::fetch(int channel)
{
    // The status line and the button's released look are painted once the
    // request has left.
    repaintHold_->holdUntilSent();
    const fetch::Request request = session_.begin(channel);
    page_->navigate(request.url, request.headers);
}

void LiteWindow::pageArrived()
{
    session_.arrived();
}

void LiteWindow::pageCompleted(bool succeeded)
{
    session_.completed(succeeded, page_->isBusy());
}

void LiteWindow::showFetch()
{
    statusLine_->setText(session_.status());
}

void LiteWindow::showAbout()
{
    widgets::showMessageBox(
        this,
        QStringLiteral("Lumora社区最新地址发布器\r\n程序版本： 2.10   ( Beta & Lite )\r\nUpdate at "
                       "2011.08.15\r\n程序作者：pelkor\r\n联系邮箱：") +
            settings_.contactEmail,
        programTitle);
}

void LiteWindow::applyKeepOnTop()
{
    if (keepOnTop_->isChecked())
        api::pinWindow(this);
    else
        api::unpinWindow(this);
}

} // namespace lite
