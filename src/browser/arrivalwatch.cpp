#include "browser/arrivalwatch.h"

#include <QDateTime>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include <utility>

namespace browser {

namespace {

// Tells one committed entry of a page's history from the next, also once
// the history is full and its length stays.
QString lastCommitted(QWebEnginePage *page)
{
    const QWebEngineHistory *history = page->history();
    const QWebEngineHistoryItem item = history->currentItem();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(history->count())
        .arg(history->currentItemIndex())
        .arg(item.lastVisited().toMSecsSinceEpoch())
        .arg(item.url().toString());
}

} // namespace

void ArrivalWatch::expectIn(QWebEnginePage *page)
{
    committedBefore_ = lastCommitted(page);
}

void ArrivalWatch::forget()
{
    toldByHistoryPage_ = nullptr;
}

void ArrivalWatch::checkHistory(QWebEnginePage *page)
{
    if (lastCommitted(page) == committedBefore_)
        return;
    toldByHistoryPage_ = page;
    toldByHistory_ = page->history()->currentItem().url();
    emit arrived(page, toldByHistory_);
}

void ArrivalWatch::scriptArrival(QWebEnginePage *page, const QUrl &url)
{
    if (page == std::exchange(toldByHistoryPage_, nullptr) && url == toldByHistory_)
        return;
    emit arrived(page, url);
}

} // namespace browser
