#include "mirrorboard/fullwindow.h"

#include "mirrorboard/vbcontrols.h"

#include "access/described.h"
#include "access/focusmark.h"
#include "access/keyboard.h"
#include "api/keepontop.h"
#include "browser/webbrowser.h"
#include "common/addressrequest.h"
#include "common/repainthold.h"
#include "common/startpage.h"
#include "shell/desktop.h"
#include "widgets/layout.h"
#include "widgets/msgbox.h"
#include "widgets/windowfont.h"

#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace mirrorboard {

namespace {

using widgets::place;

const QString programTitle = QStringLiteral("Lumora社区最新地址发布器");

// The label-buttons' resting captions, from the start and after every completion.
const QString command1Caption = QStringLiteral("一键获取最新地址");
const QString command2Caption = QStringLiteral("获取最新地址2");
const QString command3Caption = QStringLiteral("获取最新地址3");
const QString command4Caption = QStringLiteral("获取最新地址4");
const QString command5Caption = QStringLiteral("获取最新地址5");
// A fetch label's caption while its page loads.
const QString loadingCaption = QStringLiteral("加载中...请稍等");

// The title's status texts.
const QString loadingText = QStringLiteral("加载中[稍等片刻]");
const QString slowText = QStringLiteral("加载可能比较缓慢 请稍等片刻");
const QString completeText = QStringLiteral("最新地址获取完成。");
const QString failedText = QStringLiteral("获取失败，请换个通道。");

const QColor startPageBackground(0x11, 0x11, 0x12);
const QColor startPageText(0xFF, 0xFF, 0xFF);

// How often and how long the start page is looked for before the window is
// shown anyway.
constexpr int paintCheckInterval = 10;
constexpr int paintChecksAtMost = 300;

const QColor hoverText(128, 128, 255);
const QColor pressedFill(64, 64, 64);
const QColor restingButtonText(0, 0, 0);
const QColor restingLinkText(64, 64, 64);

QColor systemColor(std::uint32_t value)
{
    return widgets::vbColor(value, QApplication::palette());
}

} // namespace

QStringList startPageLines(const Settings &settings)
{
    return common::startPageHead(startPageText.name(QColor::HexRgb).toUpper(),
                                 startPageBackground.name(QColor::HexRgb).toUpper()) +
           QStringList{
               QStringLiteral("<BODY scroll=no style='overflow:hidden;' oncontextmenu='return false' "
                              "ondragstart='return false' onselectstart ='return false' "
                              "onselect='document.selection.empty()' oncopy='document.selection.empty()' "
                              "onbeforecopy='return false' onmouseup='document.selection.empty()'>"),
               QStringLiteral("<br/>"),
               QStringLiteral("<br/><br/><br/><br/><br/><br/><br/>"),
               QStringLiteral("<table   align= 'center' valign= 'middle '><tr><td   align= 'center '   "
                              "valign= 'middle '>"),
               QStringLiteral("<ul>"),
               QStringLiteral("<li>点击按钮，<strong>稍等片刻</strong>，即可出现最新地址</li>"),
               QStringLiteral("</ul>"),
           } +
           common::startPageCredits(settings);
}

QRegion windowRegion(const QSize &size, qreal devicePixelRatio)
{
    const qreal radius = 20.0 / devicePixelRatio;
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

FullWindow::FullWindow(const Settings &settings, shell::Desktop &desktop, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), settings_(settings), desktop_(desktop)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantor"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/mirrorboard-48.png")));
    QPalette surface = palette();
    surface.setColor(QPalette::Window, Qt::black);
    setPalette(surface);
    setAutoFillBackground(true);
    setMouseTracking(true);
    // The default font of the controls that have none of their own.
    setFont(widgets::windowFont());
    setFixedSize(widgets::twipsToPixels(7035), widgets::twipsToPixels(6575));

    createControls();
    Form_Load();

    move(screen()->availableGeometry().center() - rect().center());
}

void FullWindow::createControls()
{
    const QColor btnFace = systemColor(widgets::vb::COLOR_BTNFACE);
    const QColor btnShadow = systemColor(widgets::vb::COLOR_BTNSHADOW);
    const QColor highlight = systemColor(widgets::vb::COLOR_3DHIGHLIGHT);
    const QFont songTi = widgets::songTi(12);

    // Bottom of the stacking order first: later siblings lie above earlier ones.
    auto shape = [&](const char *name, int left, int top, int width, int height) {
        return place(new VbShape(btnFace, btnShadow, this), name, left, top, width, height);
    };
    auto label = [&](const QString &caption, const char *name, int left, int top, int width, int height,
                     const QColor &color, Qt::Alignment alignment) {
        VbLabel *l = place(new VbLabel(caption, this), name, left, top, width, height);
        l->setForeColor(color);
        l->setAlignment(alignment | Qt::AlignVCenter);
        l->setFont(songTi);
        return l;
    };

    // command4 and command5 with their shapes lie below the window's bottom
    // edge, out of sight and out of the pointer's reach, and fetch nothing:
    // the window was designed with five label-buttons and shows three. They
    // stay because the hover scheme and the completion handler set them with
    // the others.
    label8 = shape("label8", 480, 6600, 2895, 495);
    label9 = shape("label9", 3480, 6600, 2895, 495);
    command4 = label(command4Caption, "command4", 480, 6720, 2895, 255, restingButtonText, Qt::AlignHCenter);
    label7 = shape("label7", 3495, 5610, 2895, 495);
    label6 = shape("label6", 510, 5595, 2880, 495);
    Label5 = shape("Label5", 525, 4935, 5895, 495);
    command3 = label(command3Caption, "command3", 3495, 5745, 2895, 255, restingButtonText, Qt::AlignHCenter);
    command2 = label(command2Caption, "command2", 645, 5715, 2640, 255, restingButtonText, Qt::AlignHCenter);
    command1 = label(command1Caption, "command1", 525, 5055, 5895, 255, restingButtonText, Qt::AlignHCenter);
    command1->setToolTip(QStringLiteral("Go~~"));

    Label2 =
        label(QStringLiteral("程序更新"), "Label2", 3600, 4650, 735, 210, restingLinkText, Qt::AlignRight);
    Label2->setFont(font());
    Label2->setAutoFillBackground(true);
    QPalette opaque = Label2->palette();
    opaque.setColor(QPalette::Window, Qt::black);
    Label2->setPalette(opaque);

    Label11 = label(QStringLiteral("最小化"), "Label11", 4560, 270, 735, 240, highlight, Qt::AlignHCenter);
    Label11->adjustSize();
    Label12 = label(QStringLiteral("关闭 X "), "Label12", 5640, 270, 855, 240, highlight, Qt::AlignHCenter);
    Label12->adjustSize();
    // Wide enough for the longest of its texts at 12 pt; there is room before "最小化".
    Label13 = label(programTitle, "Label13", 600, 240, 3240, 255, QColor(0, 255, 0), Qt::AlignLeft);
    Label1 = label(QStringLiteral("关于程序: Beta 2.10 By Pelkor"), "Label1", 600, 4650, 2610, 180,
                   restingLinkText, Qt::AlignLeft);
    Label1->setFont(font());
    Label1->adjustSize();
    command5 = label(command5Caption, "command5", 3480, 6720, 2895, 255, restingButtonText, Qt::AlignHCenter);

    WebBrowser1 = place(new browser::WebBrowser(desktop_, this), "WebBrowser1", 600, 720, 5835, 3885);
    WebBrowser1->setToolTip(QStringLiteral("点击链接进入"));
    // The page takes its own pointer events; none of them is a surface movement.
    WebBrowser1->setAttribute(Qt::WA_NoMousePropagation);
    repaintHold_ = new common::RepaintHold(*this, *WebBrowser1);

    Text1 = place(new QLineEdit(this), "Text1", 7065, 3360, 1815, 975);
    Text1->setText(QStringLiteral("http://") + settings_.downloadHost +
                   QStringLiteral("/p/tesselvantor/downloads/list\r\n"));
    Text1->hide();
    Text2 = place(new QLineEdit(settings_.contactEmail, this), "Text2", 7065, 2880, 1815, 270);
    Text2->hide();

    Check1 =
        place(new QCheckBox(QStringLiteral("窗口保持在最前前面"), this), "Check1", 4545, 4635, 2055, 240);
    QPalette checkColours = Check1->palette();
    checkColours.setColor(QPalette::WindowText, systemColor(widgets::vb::COLOR_APPWORKSPACE));
    checkColours.setColor(QPalette::Window, Qt::black);
    Check1->setPalette(checkColours);
    Check1->setBackgroundRole(QPalette::Window);
    Check1->setForegroundRole(QPalette::WindowText);
    Check1->setAutoFillBackground(true);
    Check1->setAttribute(Qt::WA_NoMousePropagation);

    setUpKeyboard();

    connect(command1, &VbLabel::Click, this, &FullWindow::command1_Click);
    connect(command2, &VbLabel::Click, this, &FullWindow::Command2_Click);
    connect(command3, &VbLabel::Click, this, &FullWindow::command3_Click);
    connect(WebBrowser1, &browser::WebBrowser::DocumentComplete, this,
            &FullWindow::WebBrowser1_DocumentComplete);

    const std::pair<VbLabel *, VbShape *> buttons[] = {
        {command1, Label5}, {command2, label6}, {command3, label7}, {command4, label8}, {command5, label9}};
    for (const auto &[button, buttonShape] : buttons) {
        connect(button, &VbLabel::MouseDown, buttonShape,
                [s = buttonShape] { s->setFillColor(pressedFill); });
    }
    for (VbLabel *lit : {command1, command2, command3, command4, command5, Label1, Label2, Label11, Label12})
        connect(lit, &VbLabel::MouseMove, lit, [lit] { lit->setForeColor(hoverText); });

    // The title's events carry twips within it; the move goes by the screen.
    const auto onScreen = [this](float X, float Y) {
        return Label13->mapToGlobal(QPointF(X, Y) / widgets::twipsPerPixel).toPoint();
    };
    connect(Label13, &VbLabel::MouseDown, this, [this, onScreen](short Button, short, float X, float Y) {
        startWindowMove(Button, onScreen(X, Y));
    });
    connect(Label13, &VbLabel::MouseMove, this, [this, onScreen](short Button, short, float X, float Y) {
        followPointer(Button, onScreen(X, Y));
    });
    connect(Label1, &VbLabel::Click, this, &FullWindow::Label1_Click);
    connect(Label2, &VbLabel::Click, this, &FullWindow::Label2_Click);
    connect(Label11, &VbLabel::Click, this, &FullWindow::Label11_Click);
    connect(Label12, &VbLabel::Click, this, &FullWindow::Label12_Click);
    connect(Check1, &QCheckBox::clicked, this, &FullWindow::Check1_Click);
}

void FullWindow::setUpKeyboard()
{
    access::describe(this, QAccessible::Window);
    // Out of sight and out of the pointer's reach, and so of the keyboard's and
    // of assistive technology's too.
    for (QWidget *unseen : std::initializer_list<QWidget *>{command4, command5, label8, label9})
        unseen->hide();

    for (VbLabel *button : {command1, command2, command3, Label1, Label2, Label11, Label12})
        button->actAsButton();
    // As the controls are seen, row by row, from under the page to the top
    // right; the page's surface, made as it is first shown, comes after them
    // and before them again. The page has the focus as the window comes up.
    access::chainTabOrder({Label1, Label2, Check1, command1, command2, command3, Label11, Label12});
    WebBrowser1->setFocus();

    // Black on the button faces, the labels' light blue on the black surface.
    auto *mark = new access::FocusMark(this);
    mark->mark(command1, restingButtonText, Label5, -4, 2);
    mark->mark(command2, restingButtonText, label6, -4, 2);
    mark->mark(command3, restingButtonText, label7, -4, 2);
    for (QWidget *onSurface : std::initializer_list<QWidget *>{Label1, Label2, Label11, Label12, Check1})
        mark->mark(onSurface, hoverText);
    mark->mark(WebBrowser1, hoverText, nullptr, 2, 2);
}

void FullWindow::Form_Load()
{
    // Shaped while still hidden, so that the first frame is already rounded
    // and translucent.
    setWindowOpacity(225.0 / 255.0);
    setMask(windowRegion(size(), devicePixelRatioF()));

    common::writeStartPage(*WebBrowser1, startPageLines(settings_));

    const QColor btnFace = systemColor(widgets::vb::COLOR_BTNFACE);
    Label5->setFillColor(btnFace);
    label6->setFillColor(btnFace);
    label7->setFillColor(btnFace);
}

void FullWindow::showWithStartPage()
{
    // Shown to Qt and the engine, not yet on screen.
    setAttribute(Qt::WA_DontShowOnScreen);
    show();
    paintWatch_ = new QTimer(this);
    paintWatch_->setInterval(paintCheckInterval);
    connect(paintWatch_, &QTimer::timeout, this, &FullWindow::showOnScreenOncePainted);
    paintWatch_->start();
}

void FullWindow::showOnScreenOncePainted()
{
    // The start page's margin is its background, where the empty browser is light.
    const QImage corner = WebBrowser1->grab(QRect(0, 0, 2, 2)).toImage();
    const bool painted = !corner.isNull() && corner.pixelColor(0, 0) == startPageBackground;
    if (!painted && ++paintChecks_ < paintChecksAtMost)
        return;
    delete paintWatch_;
    paintWatch_ = nullptr;
    hide();
    setAttribute(Qt::WA_DontShowOnScreen, false);
    show();
}

void FullWindow::mousePressEvent(QMouseEvent *event)
{
    Form_MouseDown(vbButton(event->button()), event->globalPosition().toPoint());
}

void FullWindow::mouseMoveEvent(QMouseEvent *event)
{
    followPointer(vbButtons(event->buttons()), event->globalPosition().toPoint());
    Form_MouseMove();
}

void FullWindow::mouseReleaseEvent(QMouseEvent *)
{
    movePress_.reset();
}

void FullWindow::Form_MouseDown(short Button, const QPoint &globalAt)
{
    startWindowMove(Button, globalAt);
}

void FullWindow::startWindowMove(short Button, const QPoint &globalAt)
{
    // Handed to the window manager only once the pointer moves with the
    // button held: one started on the press of a tap, whose release comes
    // with it, would leave the window following a pointer with no button
    // held.
    if (Button == 1)
        movePress_ = globalAt;
}

void FullWindow::followPointer(short Button, const QPoint &globalAt)
{
    if (!movePress_)
        return;
    if ((Button & 1) == 0) {
        movePress_.reset();
        return;
    }
    const QPoint travelled = globalAt - *movePress_;
    if (travelled.manhattanLength() < QApplication::startDragDistance())
        return;
    movePress_.reset();
    // The window manager moves the window with the pointer from here on:
    // caught up first, the point pressed stays under the pointer.
    move(pos() + travelled);
    if (QWindow *window = windowHandle())
        window->startSystemMove();
}

void FullWindow::Form_MouseMove()
{
    const QColor highlight = systemColor(widgets::vb::COLOR_3DHIGHLIGHT);
    const QColor btnFace = systemColor(widgets::vb::COLOR_BTNFACE);
    Label1->setForeColor(restingLinkText);
    Label2->setForeColor(restingLinkText);
    Label11->setForeColor(highlight);
    Label12->setForeColor(highlight);
    Label5->setFillColor(btnFace);
    label6->setFillColor(btnFace);
    label7->setFillColor(btnFace);
    label8->setFillColor(btnFace);
    label9->setFillColor(btnFace);
    command1->setForeColor(restingButtonText);
    command2->setForeColor(restingButtonText);
    command3->setForeColor(restingButtonText);
    command4->setForeColor(restingButtonText);
    command5->setForeColor(restingButtonText);
}

void FullWindow::fetch(VbLabel *label, int channel)
{
    // The captions are painted once the request has left.
    repaintHold_->holdUntilSent();
    label->setEnabled(false);
    label->setText(loadingCaption);
    Label13->setText(loadingText);
    fetchPending_ = true;
    common::AddressRequest(*WebBrowser1, common::endpointUrl(common::Edition::Full, channel, settings_),
                           common::headerText(common::Edition::Full));
}

void FullWindow::command1_Click()
{
    fetch(command1, 1);
}

void FullWindow::Command2_Click()
{
    fetch(command2, 2);
}

void FullWindow::command3_Click()
{
    fetch(command3, 3);
}

void FullWindow::WebBrowser1_DocumentComplete(bool succeeded)
{
    // Taken before the message pass, which may run a further fetch click.
    const bool fetchFailed = fetchPending_ && !succeeded;
    fetchPending_ = false;

    Label13->setText(slowText);
    if (!WebBrowser1->Busy())
        QCoreApplication::processEvents();
    command1->setText(command1Caption);
    command2->setText(command2Caption);
    command3->setText(command3Caption);
    command4->setText(command4Caption);
    command5->setText(command5Caption);
    command1->setEnabled(true);
    command2->setEnabled(true);
    command3->setEnabled(true);
    command4->setEnabled(true);
    command5->setEnabled(true);
    Label13->setText(fetchFailed ? failedText : completeText);
    M_Dom = WebBrowser1->Document();
}

void FullWindow::Label1_Click()
{
    widgets::MsgBox(this,
                    programTitle +
                        QStringLiteral("\r\n程序版本: 2.10    ( 美化版beta )\r\nUpdate at 2011.08.15 by "
                                       "pelkor\r\n联系邮箱:") +
                        settings_.contactEmail,
                    programTitle);
}

void FullWindow::Label2_Click()
{
    widgets::MsgBox(this,
                    QStringLiteral("下载地址：\r\n") + Text1->text() +
                        QStringLiteral("\r\n\r\n请尽量下载最新版本！"),
                    programTitle);
    // The box shows the address as the text box holds it; the browser gets it
    // without the line break that ends it.
    shell::open(desktop_, Text1->text().trimmed());
}

void FullWindow::Label11_Click()
{
    showMinimized();
}

void FullWindow::Label12_Click()
{
    close();
    QCoreApplication::quit();
}

void FullWindow::Check1_Click()
{
    if (Check1->isChecked())
        api::PinWindow(this);
    else
        api::UnpinWindow(this);
}

} // namespace mirrorboard
