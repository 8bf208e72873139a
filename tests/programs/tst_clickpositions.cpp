// The points at which tests and scripts/run click a control from outside its
// program land on that control, the topmost one there, in each window as shown.
#include "tests/programs/programwindows.h"
#include "tests/support/clickpositions.h"
#include "tests/support/enginestart.h"

#include <QHash>
#include <QTest>

#include <memory>

// Looks up each listed click point in the real program windows and compares the name of the widget
// found there with the control the point is meant for. The windows are built and shown once, then
// shared by all rows, each of which pairs a window name, a control name and a point.
class TestClickPositions : public QObject
{
    Q_OBJECT
public:
    // Started as the programs start.
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pointLandsOnItsControl_data();
    void pointLandsOnItsControl();

private:
    std::unique_ptr<ProgramWindows> programs_;
    // Borrowed pointers into programs_, valid only while it lives.
    QHash<QString, QWidget *> windows_;
};

void TestClickPositions::initTestCase()
{
    programs_ = std::make_unique<ProgramWindows>();
    windows_ = {{"mirrorboard", &programs_->full},
                {"mirrorboard-lite", &programs_->liteEdition},
                {"update", &programs_->updater}};
    programs_->show();
}

void TestClickPositions::cleanupTestCase()
{
    // Cleared first, so that no pointer outlasts its window.
    windows_.clear();
    programs_.reset();
}

void TestClickPositions::pointLandsOnItsControl_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("at");
    const QList<ClickPosition> positions = clickPositions();
    // An empty list fails here instead of passing with nothing checked.
    QVERIFY(!positions.isEmpty());
    for (const ClickPosition &p : positions)
        QTest::addRow("%s %s", qPrintable(p.window), qPrintable(p.control)) << p.window << p.control << p.at;
}

void TestClickPositions::pointLandsOnItsControl()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QPoint, at);

    // An unlisted name yields null, which the next check reports.
    QWidget *form = windows_.value(window);
    QVERIFY2(form, qPrintable(QStringLiteral("no window called %1").arg(window)));
    QVERIFY(form->rect().contains(at));
    // Finds the innermost visible child; bare form gives null, compared below as an empty name.
    const QWidget *there = form->childAt(at);
    QCOMPARE(there ? there->objectName() : QString(), control);
}

QTEST_MAIN(TestClickPositions)
#include "tst_clickpositions.moc"
