#pragma once

#include "browser/pageview.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QStackedLayout;
class QWebEnginePage;
class QWidget;

namespace browser {

class UntrustedPage;

// The pages of one browser: the one shown, the one a navigation loads in
// until its document arrives, a spare made ahead for the next navigation,
// and the one shown before, ended once nothing loads. Each page has a view
// of its own, so that a page loads at its real size and draws while the one
// before is still shown above it; the spare's is shown beneath from the
// start, as the engine sends nothing for a view not yet shown. A page whose
// document has come is the one shown, but its view goes on top only once
// the engine has drawn a frame of it: until then the screen keeps the page
// before, never the spare's own document nor an empty frame.
class PagePool final : public QObject
{
    Q_OBJECT
public:
    using PageMaker = std::function<UntrustedPage *()>;

    PagePool(QWidget &host, PageMaker makePage, PageView::ContextMenuAllowed contextMenuAllowed);

    UntrustedPage *shown() const { return shown_; }
    UntrustedPage *incoming() const { return incoming_; }
    // The page the navigation under way loads in.
    UntrustedPage *navigating() const { return incoming_ ? incoming_ : shown_; }

    // The spare if it is ready and its renderer alive, else a new page: a
    // page of its own for every navigation, whatever the one shown runs.
    UntrustedPage *takeSpare();
    void setIncoming(UntrustedPage *page) { incoming_ = page; }
    // The incoming page's document has come: it is shown.
    void present(UntrustedPage *page);
    // A fresh page takes the place of the one shown, which is ended at once.
    void takeAwayShown();
    void dropIncoming();
    // Ends `page` at once if it is the one shown before.
    void endLeft(const QWebEnginePage *page);
    // A load of the page has ended; a spare's own empty document among them.
    void noteLoadEnded(const UntrustedPage *page);
    // A spare or a page left whose renderer has gone is ended at once; the
    // page shown goes on top, and stays until the next navigation replaces
    // it.
    void noteRendererGone(const UntrustedPage *page);
    // Ends the pages left and readies the spare; for when nothing loads, so
    // that what it costs falls outside every navigation. Nothing until the
    // page shown is on screen: its first frame comes first.
    void settle();

signals:
    // The page shown has been painted on screen.
    void shownOnScreen();

private:
    enum class Raise { AtOnce, OnFirstFrame };

    static PageView *viewOf(const UntrustedPage *page);
    void replaceShown(UntrustedPage *page, Raise raise);
    void raiseShown();
    UntrustedPage *newPage();
    void endLeaving();
    void end(UntrustedPage *page);

    QWidget &host_;
    QStackedLayout *views_;
    PageMaker makePage_;
    PageView::ContextMenuAllowed contextMenuAllowed_;
    UntrustedPage *shown_ = nullptr;
    UntrustedPage *incoming_ = nullptr;
    UntrustedPage *spare_ = nullptr;
    // The spare's own empty document has loaded: no news of it can come later.
    bool spareReady_ = false;
    // The page shown before, until it is ended.
    UntrustedPage *leaving_ = nullptr;
    // The page whose view is on top: the page shown before until the one
    // shown has drawn its first frame.
    UntrustedPage *onScreen_ = nullptr;
    // The page shown has been painted on screen since it went on top.
    bool seen_ = true;
    // A page that draws nothing goes on top all the same, a moment later.
    QTimer *firstFrameLimit_;
};

} // namespace browser
