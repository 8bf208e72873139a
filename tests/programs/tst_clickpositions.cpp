// The points at which tests and scripts/run click a control from outside its
// program land on that control, the topmost one there, in each window as shown.
#include "mirrorboard-lite/form1.h"
#include "mirrorboard/form1.h"
#include "update/form1.h"

#include "tests/support/clickpositions.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"

#include <QHash>
#include <QTest>

#include <memory>

class TestClickPositions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void pointLandsOnItsControl_data();
    void pointLandsOnItsControl();

private:
    std::unique_ptr<LoopbackServer> server;
    RecordingDesktop desktop;
    QHash<QString, QWidget *> windows;
};

void TestClickPositions::initTestCase()
{
    server = std::make_unique<LoopbackServer>();
    const Settings settings = loopbackSettings(*server, *server, *server);
    windows.insert("mirrorboard", new mirrorboard::Form1(settings, desktop));
    windows.insert("mirrorboard-lite", new lite::Form1(settings, desktop));
    windows.insert("update", new update::Form1(settings, desktop));
    for (QWidget *window : std::as_const(windows)) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
}

void TestClickPositions::cleanupTestCase()
{
    qDeleteAll(windows);
    windows.clear();
    server.reset();
}

void TestClickPositions::pointLandsOnItsControl_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("at");
    const QList<ClickPosition> positions = clickPositions();
    QVERIFY(!positions.isEmpty());
    for (const ClickPosition &p : positions)
        QTest::addRow("%s %s", qPrintable(p.window), qPrintable(p.control)) << p.window << p.control << p.at;
}

void TestClickPositions::pointLandsOnItsControl()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QPoint, at);

    QWidget *form = windows.value(window);
    QVERIFY2(form, qPrintable(QStringLiteral("no window called %1").arg(window)));
    QVERIFY(form->rect().contains(at));
    const QWidget *there = form->childAt(at);
    QCOMPARE(there ? there->objectName() : QString(), control);
}

QTEST_MAIN(TestClickPositions)
#include "tst_clickpositions.moc"
