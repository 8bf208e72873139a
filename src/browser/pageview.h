#pragma once

#include <QMetaObject>
#include <QWebEngineView>

#include <functional>

class QQuickWidget;

namespace browser {

// A page's view; the page's context menu is shown only where allowed. It
// tells when the engine has drawn a frame into it and when it has been
// painted on a window that is on screen.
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
    // onScreen follows once, after the view's next paint on a window that is
    // on screen.
    void awaitOnScreen();

signals:
    void frameDrawn();
    void onScreen();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    class PaintWatch;

    QQuickWidget *surface() const;
    void onFrame();
    void onSurfacePainted();

    ContextMenuAllowed allowed_;
    QMetaObject::Connection frameWatch_;
    // The view itself watches its surface already.
    PaintWatch *paintWatch_;
    bool awaitingScreen_ = false;
};

} // namespace browser
