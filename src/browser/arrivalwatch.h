#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QWebEnginePage;

namespace browser {

// Tells when the main document of a load has arrived. The page's arrival
// script says so as the document is created; a document whose scripts are
// all refused (a sandbox) runs no arrival script either, and the engine's
// history tells of it instead, a little later. A document told of both ways
// arrives once.
class ArrivalWatch final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A load begins in the page: the entry its history holds now is the
    // document before.
    void expectIn(QWebEnginePage *page);
    // A new navigation: what the history told of before is no news of it.
    void forget();

    // Looks at the page's history for a new document.
    void checkHistory(QWebEnginePage *page);
    // The arrival script's news.
    void scriptArrival(QWebEnginePage *page, const QUrl &url);

signals:
    void arrived(QWebEnginePage *page, const QUrl &url);

private:
    QString committedBefore_;
    const QWebEnginePage *toldByHistoryPage_ = nullptr;
    QUrl toldByHistory_;
};

} // namespace browser
