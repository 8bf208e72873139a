/*
 * Asks a callback at each context-menu event whether the engine may answer it.
 */
#include "browser/pageview.h"

#include <QContextMenuEvent>

#include <utility>

namespace browser {

PageView::PageView(ContextMenuAllowed allowed, QWidget *parent)
    : QWebEngineView(parent), allowed_(std::move(allowed))
{}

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
