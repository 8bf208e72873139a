#pragma once

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <memory>

// Runs a script in the page and waits for its result. An answer that comes
// after the wait gave up lands in state of its own, not in a later call's.
inline QVariant evaluate(QWebEnginePage *page, const QString &script,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10))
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
    if (!QTest::qWaitFor([&] { return answer->done; }, int(timeout.count())))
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
    return QTest::qWaitFor([&] { return evaluate(page, drawn).toBool(); }, 5000);
}

// The widget that takes the pointer and the keys for a page shown in a view.
inline QWidget *pageSurface(const QWebEnginePage *page)
{
    return QWebEngineView::forPage(page)->focusProxy();
}
