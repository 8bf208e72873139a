#pragma once

#include "tests/support/timeouts.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

// Runs a script in the page and waits for its result. An answer that comes
// after the wait gave up lands in state of its own, not in a later call's.
inline QVariant evaluate(QWebEnginePage *page, const QString &script, int timeout = timeouts::script)
{
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    if (!waitFor([&] { return answer->done; }, timeout))
        qWarning("script did not answer: %s", qPrintable(script));
    return answer->value;
}

// Waits until the page has drawn frames of its document: a page just shown
// drops the clicks that come before.
inline bool waitUntilDrawn(QWebEnginePage *page)
{
    const QString drawn = QStringLiteral("window.mirrorboardTestDrawn === true");
    evaluate(page, QStringLiteral("requestAnimationFrame(() => requestAnimationFrame(() => "
                                  "window.mirrorboardTestDrawn = true))"));
    return waitFor([&] { return evaluate(page, drawn).toBool(); }, timeouts::reaction);
}

// The widget that takes the pointer and the keys for a page shown in a view.
inline QWidget *pageSurface(const QWebEnginePage *page)
{
    return QWebEngineView::forPage(page)->focusProxy();
}
