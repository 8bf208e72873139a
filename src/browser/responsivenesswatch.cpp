#include "browser/responsivenesswatch.h"

#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace browser {

void ResponsivenessWatch::reset()
{
    unanswered_ = false;
}

bool ResponsivenessWatch::stillAnswers(QWebEnginePage *page)
{
    if (unanswered_)
        return sinceAsked_.elapsed() < allowance.count();
    unanswered_ = true;
    sinceAsked_.start();
    const int question = ++question_;
    // In the page's world, as each world of ours costs every later document.
    page->runJavaScript(QStringLiteral("0"), QWebEngineScript::MainWorld, [this, question](const QVariant &) {
        if (question == question_)
            unanswered_ = false;
    });
    return true;
}

} // namespace browser
