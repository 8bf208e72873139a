#include "browser/pageview.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEnginePage>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace browser {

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
    : QWebEngineView(parent), allowed_(std::move(allowed)), paintWatch_(new PaintWatch(this))
{}

QQuickWidget *PageView::surface() const
{
    // The engine draws into a widget of its own within the view, made anew
    // with each renderer.
    return findChild<QQuickWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

void PageView::awaitFrame()
{
    disconnect(frameWatch_);
    QQuickWidget *drawnInto = surface();
    if (!drawnInto || !drawnInto->quickWindow()) {
        QTimer::singleShot(0, this, &PageView::frameDrawn);
        return;
    }
    // Queued: what the frame sets off must not run inside the drawing.
    frameWatch_ = connect(
        drawnInto->quickWindow(), &QQuickWindow::afterRendering, this, [this] { onFrame(); },
        Qt::QueuedConnection);
}

void PageView::onFrame()
{
    if (QQuickWidget *drawnInto = surface()) {
        // A new document's first frames, before it has painted anything,
        // are its background alone; so is the spare's document. Read as the
        // widget paints the frame it holds: asking it for its frame instead
        // would draw the scene once more, and the page with it, blank.
        const QImage frame = drawnInto->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRgb background = page()->backgroundColor().rgba();
        bool blank = true;
        for (int y = 0; blank && y < frame.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            blank = std::all_of(line, line + frame.width(),
                                [background](QRgb pixel) { return pixel == background; });
        }
        if (blank)
            return;
    }
    disconnect(frameWatch_);
    emit frameDrawn();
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

void PageView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!allowed_()) {
        event->accept();
        return;
    }
    QWebEngineView::contextMenuEvent(event);
}

} // namespace browser
