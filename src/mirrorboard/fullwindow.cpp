#include "mirrorboard/fullwindow.h"

#include "mirrorboard/labelbutton.h"

#include "access/described.h"
#include "access/focusmark.h"
#include "access/keyboard.h"
#include "api/keepontop.h"
#include "browser/webbrowser.h"
#include "config/objectnames.h"
#include "editions/repainthold.h"
#include "editions/startpage.h"
#include "shell/desktop.h"
#include "widgets/devicepixels.h"
#include "widgets/layout.h"
#include "widgets/msgbox.h"
#include "widgets/windowfont.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace mirrorboard {

namespace {

using widgets::place;
namespace names = objectnames::full;

// The title line shows it until a page has completed; the message boxes carry it.
const QString &programTitle()
{
    return fetch::textsOf(fetch::Edition::Full).start;
}

const QColor startPageBackground(0x11, 0x11, 0x12);

// How opaque the window is, out of 255.
constexpr int surfaceAlpha = 225;

// A Wayland compositor neither shapes a client's window nor fades it; what it
// keeps is the surface's own alpha.
bool surfaceCarriesItsAlpha()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
const QColor startPageText(0xFF, 0xFF, 0xFF);

// How often and how long the start page is looked for before the window is
// shown anyway.
constexpr int paintCheckInterval = 10;
constexpr int paintChecksAtMost = 300;

const QColor hoverText(128, 128, 255);
const QColor pressedFill(64, 64, 64);
const QColor restingButtonText(0, 0, 0);
const QColor restingLinkText(64, 64, 64);

// The window keeps its look under any desktop theme: its system colours are
// those of the light desktop it was drawn on.
QColor systemColor(std::uint32_t value)
{
    return widgets::win32Color(value, widgets::lightPalette());
}

} // namespace

QStringList startPageLines(const Settings &settings)
{
    return editions::startPageHead(startPageText.name(QColor::HexRgb).toUpper(),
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
           editions::startPageCredits(settings);
}

QRegion windowRegion(const QSize &size, qreal devicePixelRatio)
{
    const qreal radius = 20.0 / devicePixelRatio;
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

FullWindow::FullWindow(const Settings &settings, shell::Desktop &desktop, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , settings_(settings)
    , desktop_(desktop)
    , session_(fetch::Edition::Full, settings)
    , drag_(*this)
    , surfaceCarriesItsAlpha_(surfaceCarriesItsAlpha())
{
    setObjectName(objectnames::window);
    setWindowTitle(QStringLiteral("Vantor"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/mirrorboard-48.png")));
    // Whatever the desktop's theme: a dark one would darken the faces
    // under their black captions, a light desktop's roles are what the
    // controls were drawn with.
    QPalette surface = widgets::lightPalette();
    surface.setColor(QPalette::Window, Qt::black);
    setPalette(surface);
    // Where the surface carries its alpha, paintEvent() draws it; the
    // attribute must come before the window is made.
    setAttribute(Qt::WA_TranslucentBackground, surfaceCarriesItsAlpha_);
    setAutoFillBackground(!surfaceCarriesItsAlpha_);
    setMouseTracking(true);
    // The default font of the controls that have none of their own.
    setFont(widgets::windowFont());
    setFixedSize(widgets::twipsToPixels(7035), widgets::twipsToPixels(6575));

    createControls();
    setUpKeyboard();
    connectControls();
    shapeAndWriteStartPage();
    menuGuard_.follow(*page_);

    move(screen()->availableGeometry().center() - rect().center());
}

void FullWindow::createControls()
{
    const QColor btnFace = systemColor(widgets::systemButtonFace);
    const QColor btnShadow = systemColor(widgets::systemButtonShadow);
    const QColor highlight = systemColor(widgets::system3dHighlight);
    const QFont songTi = widgets::songTi(12);

    // Bottom of the stacking order first: later siblings lie above earlier ones.
    auto face = [&](QLatin1String name, int left, int top, int width, int height) {
        return place(new ButtonFace(btnFace, btnShadow, this), name, left, top, width, height);
    };
    auto label = [&](const QString &caption, QLatin1String name, int left, int top, int width, int height,
                     const QColor &color, Qt::Alignment alignment) {
        LabelButton *l = place(new LabelButton(caption, this), name, left, top, width, height);
        l->setTextColor(color);
        l->setAlignment(alignment | Qt::AlignVCenter);
        l->setFont(songTi);
        return l;
    };
    auto fetchControl = [&](int channel, QLatin1String name, int left, int top, int width) {
        return label(session_.caption(channel), name, left, top, width, 255, restingButtonText,
                     Qt::AlignHCenter);
    };

    // The window was designed with five fetch controls and shows three: the
    // other two and their faces lie below its bottom edge, hidden, out of
    // reach of the pointer, the keyboard and assistive technology. They fetch
    // nothing.
    QWidget *unseenFace4 = face(names::hiddenFetchFace4, 480, 6600, 2895, 495);
    QWidget *unseenFace5 = face(names::hiddenFetchFace5, 3480, 6600, 2895, 495);
    QWidget *unseen4 = label(QStringLiteral("获取最新地址4"), names::hiddenFetch4, 480, 6720, 2895, 255,
                             restingButtonText, Qt::AlignHCenter);
    fetchFaces_[2] = face(names::fetchFace3, 3495, 5610, 2895, 495);
    fetchFaces_[1] = face(names::fetchFace2, 510, 5595, 2880, 495);
    fetchFaces_[0] = face(names::fetchFace1, 525, 4935, 5895, 495);
    fetchControls_[2] = fetchControl(3, names::fetch3, 3495, 5745, 2895);
    fetchControls_[1] = fetchControl(2, names::fetch2, 645, 5715, 2640);
    fetchControls_[0] = fetchControl(1, names::fetch1, 525, 5055, 5895);
    fetchControls_[0]->setToolTip(QStringLiteral("Go~~"));

    updateLink_ = label(QStringLiteral("程序更新"), names::updateLink, 3600, 4650, 735, 210, restingLinkText,
                        Qt::AlignRight);
    updateLink_->setFont(font());
    updateLink_->setAutoFillBackground(true);
    QPalette opaque = updateLink_->palette();
    opaque.setColor(QPalette::Window, surfaceUnderControls());
    updateLink_->setPalette(opaque);

    minimiseButton_ =
        label(QStringLiteral("最小化"), names::minimise, 4560, 270, 735, 240, highlight, Qt::AlignHCenter);
    minimiseButton_->adjustSize();
    closeButton_ =
        label(QStringLiteral("关闭 X "), names::close, 5640, 270, 855, 240, highlight, Qt::AlignHCenter);
    closeButton_->adjustSize();
    // Wide enough for the longest of its texts at 12 pt; there is room before "最小化".
    statusTitle_ =
        label(session_.status(), names::statusTitle, 600, 240, 3240, 255, QColor(0, 255, 0), Qt::AlignLeft);
    aboutLink_ = label(QStringLiteral("关于程序: Beta 2.10 By Pelkor"), names::aboutLink, 600, 4650, 2610,
                       180, restingLinkText, Qt::AlignLeft);
    aboutLink_->setFont(font());
    aboutLink_->adjustSize();
    QWidget *unseen5 = label(QStringLiteral("获取最新地址5"), names::hiddenFetch5, 3480, 6720, 2895, 255,
                             restingButtonText, Qt::AlignHCenter);
    for (QWidget *hidden : {unseenFace4, unseenFace5, unseen4, unseen5})
        hidden->hide();

    page_ = place(new browser::WebBrowser(desktop_, this), names::page, 600, 720, 5835, 3885);
    widgets::keepEngineFilled(*page_);
    page_->setToolTip(QStringLiteral("点击链接进入"));
    // The page takes its own pointer events; none of them is a surface movement.
    page_->setAttribute(Qt::WA_NoMousePropagation);
    repaintHold_ = new editions::RepaintHold(*this, *page_);

    // Two boxes right of the window's right edge, hidden, that nothing reads:
    // the download address as the update prompt shows it, line break
    // included, and the contact address.
    place(new QLineEdit(settings_.downloadPage() + QStringLiteral("\r\n"), this), names::downloadAddress,
          7065, 3360, 1815, 975)
        ->hide();
    place(new QLineEdit(settings_.contactEmail, this), names::contactAddress, 7065, 2880, 1815, 270)->hide();

    keepOnTop_ = place(new QCheckBox(QStringLiteral("窗口保持在最前前面"), this), names::keepOnTop, 4545,
                       4635, 2055, 240);
    QPalette checkColours = keepOnTop_->palette();
    checkColours.setColor(QPalette::WindowText, systemColor(widgets::systemAppWorkspace));
    checkColours.setColor(QPalette::Window, surfaceUnderControls());
    keepOnTop_->setPalette(checkColours);
    keepOnTop_->setBackgroundRole(QPalette::Window);
    keepOnTop_->setForegroundRole(QPalette::WindowText);
    keepOnTop_->setAutoFillBackground(true);
    keepOnTop_->setAttribute(Qt::WA_NoMousePropagation);
}

void FullWindow::setUpKeyboard()
{
    access::describe(this, QAccessible::Window);

    const std::initializer_list<LabelButton *> buttons{
        fetchControls_[0], fetchControls_[1], fetchControls_[2], aboutLink_,
        updateLink_,       minimiseButton_,   closeButton_};
    for (LabelButton *button : buttons)
        button->actAsButton();
    // As the controls are seen, row by row, from under the page to the top
    // right; the page's surface, made as it is first shown, comes after them
    // and before them again. The page has the focus as the window comes up,
    // marked, so that the keyboard sees where it starts.
    access::chainTabOrder({aboutLink_, updateLink_, keepOnTop_, fetchControls_[0], fetchControls_[1],
                           fetchControls_[2], minimiseButton_, closeButton_});
    page_->setFocus();

    // Black on the button faces, the labels' light blue on the black surface.
    auto *mark = new access::FocusMark(this);
    for (std::size_t i = 0; i < fetchControls_.size(); ++i)
        mark->mark(fetchControls_[i], restingButtonText, fetchFaces_[i], -4, 2);
    const std::initializer_list<QWidget *> onSurface{aboutLink_, updateLink_, minimiseButton_, closeButton_,
                                                     keepOnTop_};
    for (QWidget *control : onSurface)
        mark->mark(control, hoverText);
    mark->mark(page_, hoverText, nullptr, 2, 2);
    mark->markFirstFocus();
}

void FullWindow::connectControls()
{
    for (std::size_t i = 0; i < fetchControls_.size(); ++i) {
        LabelButton *control = fetchControls_[i];
        connect(control, &LabelButton::clicked, this, [this, channel = int(i) + 1] { fetch(channel); });
        connect(control, &LabelButton::pressed, fetchFaces_[i],
                [face = fetchFaces_[i]] { face->setFillColor(pressedFill); });
    }
    const std::initializer_list<LabelButton *> lit{fetchControls_[0], fetchControls_[1], fetchControls_[2],
                                                   aboutLink_,        updateLink_,       minimiseButton_,
                                                   closeButton_};
    for (LabelButton *control : lit)
        connect(control, &LabelButton::hovered, control, [control] { control->setTextColor(hoverText); });

    connect(statusTitle_, &LabelButton::pressed, this,
            [this](Qt::MouseButton button, const QPoint &globalAt) { drag_.pressed(button, globalAt); });
    connect(statusTitle_, &LabelButton::hovered, this,
            [this](Qt::MouseButtons held, const QPoint &globalAt) { drag_.moved(held, globalAt); });
    connect(statusTitle_, &LabelButton::released, this,
            [this](const QPoint &globalAt) { drag_.released(globalAt); });
    connect(aboutLink_, &LabelButton::clicked, this, &FullWindow::showAbout);
    connect(updateLink_, &LabelButton::clicked, this, &FullWindow::showUpdate);
    connect(minimiseButton_, &LabelButton::clicked, this, &FullWindow::minimise);
    connect(closeButton_, &LabelButton::clicked, this, &FullWindow::closeProgram);
    connect(keepOnTop_, &QCheckBox::clicked, this, &FullWindow::applyKeepOnTop);

    connect(page_, &browser::WebBrowser::documentComplete, this, &FullWindow::pageCompleted);
    connect(&session_, &fetch::Session::changed, this, &FullWindow::showFetch);
}

void FullWindow::shapeAndWriteStartPage()
{
    // Shaped while still hidden, so that the first frame is already rounded
    // and translucent. On Wayland the mask is where the window takes input.
    if (!surfaceCarriesItsAlpha_)
        setWindowOpacity(surfaceAlpha / 255.0);
    setMask(windowRegion(size(), devicePixelRatioF()));

    editions::writeStartPage(*page_, startPageLines(settings_));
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
    const QImage corner = page_->grab(QRect(0, 0, 2, 2)).toImage();
    const bool painted = !corner.isNull() && corner.pixelColor(0, 0) == startPageBackground;
    if (!painted && ++paintChecks_ < paintChecksAtMost)
        return;
    delete paintWatch_;
    paintWatch_ = nullptr;
    hide();
    setAttribute(Qt::WA_DontShowOnScreen, false);
    show();
}

QColor FullWindow::surfaceUnderControls() const
{
    // A control's own black over a surface that carries its alpha would be
    // darker than the surface round it: the surface shows through instead.
    return surfaceCarriesItsAlpha_ ? QColor(Qt::transparent) : QColor(Qt::black);
}

void FullWindow::paintEvent(QPaintEvent *event)
{
    if (!surfaceCarriesItsAlpha_)
        return;
    // The rounded black of the X window at its opacity; the corners stay clear.
    QPainter painter(this);
    painter.setClipRegion(windowRegion(size(), devicePixelRatioF()));
    painter.fillRect(event->rect(), QColor(0, 0, 0, surfaceAlpha));
}

void FullWindow::mousePressEvent(QMouseEvent *event)
{
    drag_.pressed(event->button(), event->globalPosition().toPoint());
}

void FullWindow::mouseMoveEvent(QMouseEvent *event)
{
    drag_.moved(event->buttons(), event->globalPosition().toPoint());
    showAtRest();
}

void FullWindow::mouseReleaseEvent(QMouseEvent *event)
{
    drag_.released(event->globalPosition().toPoint());
}

bool FullWindow::focusNextPrevChild(bool next)
{
    // A fetch control pressed from the keyboard is disabled while it loads
    // and gives up the focus with nowhere to go; Tab goes on from it, not
    // from the head of the chain.
    if (!focusWidget()) {
        for (LabelButton *control : fetchControls_) {
            if (control->holdsFocusPlace())
                return access::focusNextFrom(control, next);
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void FullWindow::showAtRest()
{
    const QColor highlight = systemColor(widgets::system3dHighlight);
    const QColor btnFace = systemColor(widgets::systemButtonFace);
    aboutLink_->setTextColor(restingLinkText);
    updateLink_->setTextColor(restingLinkText);
    minimiseButton_->setTextColor(highlight);
    closeButton_->setTextColor(highlight);
    for (ButtonFace *face : fetchFaces_)
        face->setFillColor(btnFace);
    for (LabelButton *control : fetchControls_)
        control->setTextColor(restingButtonText);
}

void FullWindow::fetch(int channel)
{
    // The captions are painted once the request has left.
    repaintHold_->holdUntilSent();
    const fetch::Request request = session_.begin(channel);
    page_->navigate(request.url, request.headers);
}

void FullWindow::pageCompleted(bool succeeded)
{
    session_.completed(succeeded, page_->isBusy());
}

void FullWindow::showFetch()
{
    for (int channel = 1; channel <= fetch::channelCount; ++channel) {
        LabelButton *control = fetchControls_[std::size_t(channel - 1)];
        control->setText(session_.caption(channel));
        control->setEnabled(!session_.isWaiting(channel));
    }
    statusTitle_->setText(session_.status());
    // Seen before everything is put back, in the same call.
    if (session_.stage() == fetch::Session::Stage::Slow)
        statusTitle_->repaint();
}

void FullWindow::showAbout()
{
    widgets::showMessageBox(
        this,
        programTitle() +
            QStringLiteral("\r\n程序版本: 2.10    ( 美化版beta )\r\nUpdate at 2011.08.15 by "
                           "pelkor\r\n联系邮箱:") +
            settings_.contactEmail,
        programTitle());
}

void FullWindow::showUpdate()
{
    // The address line ends with a line break of its own, as the window's
    // designed text box held it; the browser gets the address without it.
    widgets::showMessageBox(this,
                            QStringLiteral("下载地址：\r\n") + settings_.downloadPage() +
                                QStringLiteral("\r\n\r\n\r\n请尽量下载最新版本！"),
                            programTitle());
    shell::open(desktop_, settings_.downloadPage());
}

void FullWindow::minimise()
{
    showMinimized();
}

void FullWindow::closeProgram()
{
    close();
    QCoreApplication::quit();
}

void FullWindow::applyKeepOnTop()
{
    if (keepOnTop_->isChecked())
        api::pinWindow(this);
    else
        api::unpinWindow(this);
}

} // namespace mirrorboard
