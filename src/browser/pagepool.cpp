#include "browser/pagepool.h"

#include "browser/popuppassthrough.h"
#include "browser/untrustedpage.h"

#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

#include <chrono>
#include <utility>

namespace browser {

namespace {

// Far beyond the frame or two a document takes to be drawn; a page stuck in
// its first script is shown as it stands then.
constexpr std::chrono::milliseconds firstFrameWait{1000};
// A page whose load has ended with nothing drawn but its background may have
// nothing else to draw.
constexpr std::chrono::milliseconds blankPageWait{200};

} // namespace

PagePool::PagePool(QWidget &host, PageMaker makePage, PageView::ContextMenuAllowed contextMenuAllowed)
    : QObject(&host)
    , host_(host)
    , views_(new QStackedLayout(&host))
    , makePage_(std::move(makePage))
    , contextMenuAllowed_(std::move(contextMenuAllowed))
    , firstFrameLimit_(new QTimer(this))
{
    views_->setStackingMode(QStackedLayout::StackAll);
    views_->setContentsMargins(0, 0, 0, 0);
    shown_ = newPage();
    onScreen_ = shown_;
    host_.setFocusProxy(viewOf(shown_));
    firstFrameLimit_->setSingleShot(true);
    connect(firstFrameLimit_, &QTimer::timeout, this, &PagePool::raiseShown);
}

PageView *PagePool::viewOf(const UntrustedPage *page)
{
    return static_cast<PageView *>(QWebEngineView::forPage(page));
}

UntrustedPage *PagePool::newPage()
{
    UntrustedPage *page = makePage_();
    auto *view = new PageView(contextMenuAllowed_, &host_);
    new PopupPassThrough(view);
    view->setPage(page);
    views_->addWidget(view);
    connect(view, &PageView::frameDrawn, this, [this, page] {
        if (page == shown_) {
            raiseShown();
            viewOf(page)->coverEmptyFrames();
        }
    });
    connect(view, &PageView::onScreen, this, [this, page] {
        if (page != shown_ || page != onScreen_ || seen_)
            return;
        seen_ = true;
        emit shownOnScreen();
    });
    if (shown_) {
        // Beneath the page shown, out of the focus chain, until it is shown.
        view->stackUnder(viewOf(shown_));
        view->setEnabled(false);
    }
    return page;
}

void PagePool::end(UntrustedPage *page)
{
    // Out of sight and input at once; the rest from the event loop, since
    // this may run inside one of the page's own calls from the engine (no
    // handler of ours runs a message pass within such a call). Not as
    // deleteLater deletes: a wait in a nested loop would hold back every
    // page's end, and their renderers with them.
    QWebEngineView *view = viewOf(page);
    view->hide();
    view->setEnabled(false);
    QTimer::singleShot(0, page, [page] {
        // Discarding ends the page's renderer work at once, whatever its
        // script was doing.
        delete viewOf(page);
        page->setVisible(false);
        page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
        page->deleteLater();
    });
}

UntrustedPage *PagePool::takeSpare()
{
    if (spare_ && (!spareReady_ || spare_->rendererGone()))
        end(std::exchange(spare_, nullptr));
    return spare_ ? std::exchange(spare_, nullptr) : newPage();
}

void PagePool::present(UntrustedPage *page)
{
    if (page != incoming_)
        return;
    incoming_ = nullptr;
    replaceShown(page, Raise::OnFirstFrame);
}

void PagePool::replaceShown(UntrustedPage *page, Raise raise)
{
    QWebEngineView *previous = viewOf(shown_);
    const QWidget *focused = host_.window()->focusWidget();
    const bool hadFocus = focused && (focused == previous || previous->isAncestorOf(focused));
    if (shown_ != onScreen_) {
        // Its document came, its first frame not yet: it goes unseen, and
        // the page on screen waits for the next one.
        end(std::exchange(shown_, page));
    } else {
        // One page left waits for a quiet moment to be ended; fetches in
        // quick succession would otherwise pile up renderers.
        endLeaving();
        leaving_ = std::exchange(shown_, page);
        // Out of input at once; in sight until the page after it has drawn.
        previous->setEnabled(false);
    }
    PageView *view = viewOf(shown_);
    view->setEnabled(true);
    host_.setFocusProxy(view);
    if (hadFocus)
        view->setFocus();
    if (raise == Raise::AtOnce) {
        raiseShown();
        return;
    }
    view->awaitFrame();
    firstFrameLimit_->start(firstFrameWait);
}

void PagePool::raiseShown()
{
    firstFrameLimit_->stop();
    if (onScreen_ == shown_)
        return;
    PageView *view = viewOf(shown_);
    views_->setCurrentWidget(view);
    // Out of sight, its scripts held; ended when nothing is loading, so that
    // ending it costs the navigation nothing.
    if (onScreen_) {
        viewOf(onScreen_)->hide();
        if (onScreen_ == leaving_)
            leaving_->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    }
    onScreen_ = shown_;
    // What a page whose renderer has gone shows is drawn by nobody.
    seen_ = shown_->rendererGone();
    if (!seen_)
        view->awaitOnScreen();
}

void PagePool::takeAwayShown()
{
    replaceShown(takeSpare(), Raise::AtOnce);
    endLeaving();
}

void PagePool::dropIncoming()
{
    if (incoming_)
        end(std::exchange(incoming_, nullptr));
}

void PagePool::noteLoadEnded(const UntrustedPage *page)
{
    if (page && page == shown_ && page != onScreen_ &&
        firstFrameLimit_->remainingTime() > blankPageWait.count())
        firstFrameLimit_->start(blankPageWait);
    if (!page || page != spare_ || spareReady_)
        return;
    spareReady_ = true;
    // Text laid out once, Latin and CJK, so that the renderer has its fonts
    // before the page it is kept for comes; out of view, so that the spare
    // shows nothing but its background, whenever it is shown.
    spare_->runJavaScript(
        QStringLiteral("document.body.innerHTML = '<div style=\"position:fixed;top:-100em\">"
                       "<p>Lumora \u6700\u65b0\u5730\u5740</p><ul><li>latest</li></ul>"
                       "</div>'; document.body.offsetHeight"),
        QWebEngineScript::MainWorld);
}

void PagePool::noteRendererGone(const UntrustedPage *page)
{
    if (!page)
        return;
    if (page == spare_)
        end(std::exchange(spare_, nullptr));
    // It will draw nothing more: the page before need not wait for it.
    if (page == shown_)
        raiseShown();
    endLeft(page);
}

void PagePool::endLeaving()
{
    if (!leaving_)
        return;
    // It can no longer wait for the page after it to draw.
    if (leaving_ == onScreen_)
        raiseShown();
    end(std::exchange(leaving_, nullptr));
}

void PagePool::endLeft(const QWebEnginePage *page)
{
    if (page && page == leaving_)
        endLeaving();
}

void PagePool::settle()
{
    if (!seen_ || onScreen_ != shown_)
        return;
    endLeaving();
    if (!spare_) {
        // Started now, its renderer is ready when the next fetch comes.
        spare_ = newPage();
        spareReady_ = false;
        spare_->setUrl(QUrl(QStringLiteral("about:blank")));
    }
}

} // namespace browser
