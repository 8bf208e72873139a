#include "browser/pagepool.h"

#include "browser/popuppassthrough.h"
#include "browser/untrustedpage.h"

#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

#include <utility>

namespace browser {

PagePool::PagePool(QWidget &host, PageMaker makePage, PageView::ContextMenuAllowed contextMenuAllowed)
    : QObject(&host)
    , host_(host)
    , views_(new QStackedLayout(&host))
    , makePage_(std::move(makePage))
    , contextMenuAllowed_(std::move(contextMenuAllowed))
{
    views_->setStackingMode(QStackedLayout::StackAll);
    views_->setContentsMargins(0, 0, 0, 0);
    shown_ = newPage();
    host_.setFocusProxy(viewOf(shown_));
}

QWebEngineView *PagePool::viewOf(const UntrustedPage *page)
{
    return QWebEngineView::forPage(page);
}

UntrustedPage *PagePool::newPage()
{
    UntrustedPage *page = makePage_();
    auto *view = new PageView(contextMenuAllowed_, &host_);
    new PopupPassThrough(view);
    view->setPage(page);
    views_->addWidget(view);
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
    replaceShown(page);
}

void PagePool::replaceShown(UntrustedPage *page)
{
    QWebEngineView *previous = viewOf(shown_);
    const QWidget *focused = host_.window()->focusWidget();
    const bool hadFocus = focused && (focused == previous || previous->isAncestorOf(focused));
    // One page left waits for a quiet moment to be ended; fetches in quick
    // succession would otherwise pile up renderers.
    endLeaving();
    leaving_ = std::exchange(shown_, page);
    QWebEngineView *view = viewOf(shown_);
    view->setEnabled(true);
    views_->setCurrentWidget(view);
    host_.setFocusProxy(view);
    if (hadFocus)
        view->setFocus();
    // Out of sight and input, its scripts held, at once; ended when nothing
    // is loading, so that ending it costs the navigation nothing.
    previous->hide();
    previous->setEnabled(false);
    leaving_->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    emit shownReplaced();
}

void PagePool::takeAwayShown()
{
    replaceShown(takeSpare());
    endLeaving();
}

void PagePool::dropIncoming()
{
    if (incoming_)
        end(std::exchange(incoming_, nullptr));
}

void PagePool::noteLoadEnded(const UntrustedPage *page)
{
    if (!page || page != spare_ || spareReady_)
        return;
    spareReady_ = true;
    // Text laid out once, Latin and CJK, so that the renderer has its fonts
    // before the page it is kept for comes.
    spare_->runJavaScript(QStringLiteral("document.body.innerHTML = '<p>Lumora \u6700\u65b0\u5730\u5740</p>"
                                         "<ul><li>latest</li></ul>'; document.body.offsetHeight"),
                          QWebEngineScript::MainWorld);
}

void PagePool::noteRendererGone(const UntrustedPage *page)
{
    if (!page)
        return;
    if (page == spare_)
        end(std::exchange(spare_, nullptr));
    endLeft(page);
}

void PagePool::endLeaving()
{
    if (leaving_)
        end(std::exchange(leaving_, nullptr));
}

void PagePool::endLeft(const QWebEnginePage *page)
{
    if (page && page == leaving_)
        endLeaving();
}

void PagePool::settle()
{
    endLeaving();
    if (!spare_) {
        // Started now, its renderer is ready when the next fetch comes.
        spare_ = newPage();
        spareReady_ = false;
        spare_->setUrl(QUrl(QStringLiteral("about:blank")));
    }
}

} // namespace browser
