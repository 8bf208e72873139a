#include "browser/pageview.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QPainter>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEnginePage>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <utility>

namespace browser {

namespace {

// The empty frames the engine may draw after a document's first come within
// a few frames, and the page may draw none for a while: empty frames are
// covered until one that is not once this has passed, ...
constexpr std::chrono::milliseconds coverWait{200};
// ... and never after this.
constexpr std::chrono::milliseconds coverLimit{1000};
// A page that stays empty is shown so, a moment later.
constexpr std::chrono::milliseconds stillLimit{200};

} // namespace

// A frame of the page as it was drawn, over the engine's widget.
class PageView::Still final : public QWidget
{
public:
    explicit Still(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }

    void cover(const QImage &frame)
    {
        frame_ = frame;
        setGeometry(parentWidget()->rect());
        raise();
        show();
        update();
    }

    void uncover()
    {
        hide();
        frame_ = QImage();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), frame_);
    }

private:
    QImage frame_;
};

class PageView::PaintWatch final : public QObject
{
public:
    explicit PaintWatch(PageView *view) : QObject(view), view_(view) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            view_->onSurfacePainted();
        return false;
    }

private:
    PageView *view_;
};

PageView::PageView(ContextMenuAllowed allowed, QWidget *parent)
    : QWebEngineView(parent)
    , allowed_(std::move(allowed))
    , paintWatch_(new PaintWatch(this))
    , still_(new Still(this))
{
    coverLimit_.setSingleShot(true);
    stillLimit_.setSingleShot(true);
    connect(&coverLimit_, &QTimer::timeout, this, &PageView::stopWatching);
    connect(&stillLimit_, &QTimer::timeout, this, &PageView::stopWatching);
}

QQuickWidget *PageView::surface() const
{
    // The engine draws into a widget of its own within the view, made anew
    // with each renderer.
    return findChild<QQuickWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

void PageView::awaitFrame()
{
    if (!watchFrames(FrameWatch::FirstFilled))
        QTimer::singleShot(0, this, &PageView::frameDrawn);
}

void PageView::coverEmptyFrames()
{
    if (lastFilled_.isNull() || !watchFrames(FrameWatch::Covering))
        return;
    covering_.start();
    coverLimit_.start(coverLimit);
}

bool PageView::watchFrames(FrameWatch watch)
{
    stopWatching();
    QQuickWidget *drawnInto = surface();
    if (!drawnInto || !drawnInto->quickWindow())
        return false;
    watching_ = watch;
    // Queued: what the frame sets off must not run inside the drawing. It
    // still runs before the window paints the frame, which is asked for
    // once the drawing is done: a cover is up before the frame shows.
    frameWatch_ = connect(
        drawnInto->quickWindow(), &QQuickWindow::afterRendering, this, [this] { onFrame(); },
        Qt::QueuedConnection);
    return true;
}

void PageView::stopWatching()
{
    disconnect(frameWatch_);
    coverLimit_.stop();
    stillLimit_.stop();
    still_->uncover();
    if (watching_ == FrameWatch::Covering)
        lastFilled_ = QImage();
}

QImage PageView::frameHeld() const
{
    QQuickWidget *drawnInto = surface();
    if (!drawnInto)
        return QImage();
    // Read as the widget paints the frame it holds: asking it for its frame
    // instead would draw the scene once more, and the page with it, blank.
    return drawnInto->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool PageView::holdsBackgroundOnly(const QImage &frame) const
{
    const QRgb background = page()->backgroundColor().rgba();
    for (int y = 0; y < frame.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        if (!std::all_of(line, line + frame.width(),
                         [background](QRgb pixel) { return pixel == background; }))
            return false;
    }
    return true;
}

void PageView::onFrame()
{
    const QImage frame = frameHeld();
    const bool empty = holdsBackgroundOnly(frame);
    if (watching_ == FrameWatch::FirstFilled) {
        // A new document's first frames, before it has painted anything,
        // are its background alone; so is the spare's document.
        if (empty)
            return;
        lastFilled_ = frame;
        disconnect(frameWatch_);
        emit frameDrawn();
        return;
    }
    if (empty) {
        if (!still_->isVisible()) {
            still_->cover(lastFilled_);
            stillLimit_.start(stillLimit);
        }
        return;
    }
    if (covering_.elapsed() >= coverWait.count()) {
        stopWatching();
        return;
    }
    lastFilled_ = frame;
    stillLimit_.stop();
    still_->uncover();
}

void PageView::awaitOnScreen()
{
    QQuickWidget *drawnInto = surface();
    // A window that is not shown has no screen to wait for.
    if (!drawnInto || !window()->isVisible()) {
        QTimer::singleShot(0, this, &PageView::onScreen);
        return;
    }
    awaitingScreen_ = true;
    drawnInto->removeEventFilter(paintWatch_);
    drawnInto->installEventFilter(paintWatch_);
    // Gone with its renderer: nothing of the page is painted until another
    // one comes.
    connect(drawnInto, &QObject::destroyed, this, [this] {
        if (std::exchange(awaitingScreen_, false))
            emit onScreen();
    });
}

void PageView::onSurfacePainted()
{
    const QWindow *shownIn = window()->windowHandle();
    if (!awaitingScreen_ || !shownIn || !shownIn->isExposed())
        return;
    awaitingScreen_ = false;
    // From the event loop: the paint is on screen once the window's backing
    // store has been flushed, right after.
    QTimer::singleShot(0, this, &PageView::onScreen);
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
    if (still_->isVisible())
        still_->setGeometry(rect());
}

void PageView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!allowed_()) {
        // Accepted, it goes no further to parent widgets.
        event->accept();
        return;
    }
    QWebEngineView::contextMenuEvent(event);
}

} // namespace browser
