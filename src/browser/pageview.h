#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QMetaObject>
#include <QTimer>
#include <QWebEngineView>

#include <functional>

class QQuickWidget;

namespace browser {

// A page's view; the page's context menu is shown only where allowed. It
// tells when the engine has drawn a frame into it and when it has been
// painted on a window that is on screen, and can cover a frame the engine
// draws empty with the one before.
class PageView final : public QWebEngineView
{
    Q_OBJECT
public:
    using ContextMenuAllowed = std::function<bool()>;

    PageView(ContextMenuAllowed allowed, QWidget *parent);

    // frameDrawn follows once, after the first frame the engine draws into
    // the view from now on, whether or not the view is on top, that holds
    // more than the page's background colour. At once if the engine has
    // nothing of the view's to draw into.
    void awaitFrame();
    // For a moment from now on (after frameDrawn), a frame that holds the
    // page's background alone is covered with the last one that held more,
    // until the engine draws more again: as the engine may draw a new
    // document's next frames, and a page that has just drawn itself should
    // not flash its background.
    void coverEmptyFrames();
    // onScreen follows once, after the view's next paint on a window that is
    // on screen.
    void awaitOnScreen();

signals:
    void frameDrawn();
    void onScreen();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class PaintWatch;
    class Still;

    enum class FrameWatch { FirstFilled, Covering };

    QQuickWidget *surface() const;
    bool watchFrames(FrameWatch watch);
    void stopWatching();
    // The frame the engine's widget holds, and whether it is the page's
    // background alone.
    QImage frameHeld() const;
    bool holdsBackgroundOnly(const QImage &frame) const;
    void onFrame();
    void onSurfacePainted();

    ContextMenuAllowed allowed_;
    QMetaObject::Connection frameWatch_;
    FrameWatch watching_ = FrameWatch::FirstFilled;
    // The view itself watches its surface already.
    PaintWatch *paintWatch_;
    bool awaitingScreen_ = false;
    // The last frame that held more than the background, while it may be
    // needed as a cover.
    QImage lastFilled_;
    Still *still_;
    // Since the view went on top.
    QElapsedTimer covering_;
    // Ends the watch for empty frames; a cover up stays no longer than
    // stillLimit_.
    QTimer coverLimit_;
    QTimer stillLimit_;
};

} // namespace browser
