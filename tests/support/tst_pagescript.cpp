#include "tests/support/pagescript.h"

#include <QRegularExpression>
#include <QTest>
#include <QWebEnginePage>

class TestPageScript : public QObject
{
    Q_OBJECT
private slots:
    void lateAnswerIsNotTakenForTheNextOne();
};

void TestPageScript::lateAnswerIsNotTakenForTheNextOne()
{
    QWebEnginePage page;
    QCOMPARE(evaluate(&page, "'ready'").toString(), QStringLiteral("ready"));

    // The page runs one script at a time: the slow one answers while the
    // quick one is waited for.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^script did not answer: "));
    const QVariant gaveUp = evaluate(
        &page, "(() => { const end = Date.now() + 1000; while (Date.now() < end); return 'slow'; })()", 100);
    QCOMPARE(gaveUp, QVariant());
    QCOMPARE(evaluate(&page, "'quick'").toString(), QStringLiteral("quick"));
}

QTEST_MAIN(TestPageScript)
#include "tst_pagescript.moc"
