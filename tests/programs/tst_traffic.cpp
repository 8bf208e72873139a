#include "config/objectnames.h"
#include "tests/programs/builtprograms.h"
#include "tests/support/builtprogram.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/timeouts.h"

#include <QTest>

#include <memory>

namespace {

enum class Closing {
    ByItsLabel, // the full edition's "关闭 X "
    ByAltF4,    // the window manager asks the window to close
};

} // namespace

Q_DECLARE_METATYPE(Closing)

// A whole run of a built program against the demo ports (ours: the test runs in a
// network namespace of its own): what reaches the service, and what is left in
// the user's folders.
class TestProgramTraffic : public QObject
{
    Q_OBJECT
private slots:
    void wholeRun_data();
    void wholeRun();
};

void TestProgramTraffic::wholeRun_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QStringList>("fetchControls");
    QTest::addColumn<Closing>("closing");
    namespace fullNames = objectnames::full;
    namespace liteNames = objectnames::lite;
    QTest::newRow("full edition") << full
                                  << QStringList{fullNames::fetch1, fullNames::fetch2, fullNames::fetch3}
                                  << Closing::ByItsLabel;
    QTest::newRow("lite edition") << lite
                                  << QStringList{liteNames::fetch1, liteNames::fetch2, liteNames::fetch3}
                                  << Closing::ByAltF4;
}

void TestProgramTraffic::wholeRun()
{
    QFETCH(Program, program);
    QFETCH(QStringList, fetchControls);
    QFETCH(Closing, closing);

    const auto hosts = demoHosts();
    if (QTest::currentTestFailed())
        return;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        hosts[i]->route("/redir.php", i < 2 ? Reply::page("<html><body><p>latest</p></body></html>")
                                            : Reply::page("<h1>broken</h1>", 500));
    }

    BuiltProgram built(program.binary, program.window);
    built.start();
    if (QTest::currentTestFailed())
        return;

    // Requests by channel, so that one that reaches the wrong host shows.
    const auto requestCounts = [&] {
        QList<qsizetype> counts;
        for (const auto &host : hosts)
            counts.append(host->requests().size());
        return counts;
    };
    QList<qsizetype> expected{0, 0, 0};
    // The clicks need no more than the shown and active window that start()
    // waited for; a request sent before them shows in the counts.
    for (int i = 0; i < 3; ++i) {
        built.click(fetchControls[i]);
        expected[i] = 1;
        QTRY_COMPARE_WITH_TIMEOUT(requestCounts(), expected, timeouts::request);
        nothingMoreHappens(timeouts::quietAfterRequest);
    }
    if (closing == Closing::ByItsLabel)
        built.click(objectnames::full::close);
    else
        built.closeWithAltF4();
    built.verifyEndsWithStatusZero();

    for (const auto &host : hosts) {
        QCOMPARE(host->requests().size(), 1);
        QCOMPARE(host->requests().first().path(), "/redir.php");
    }
    QCOMPARE(built.filesInHome(), QStringList());
    QCOMPARE(built.openerCalls(), QStringList());
}

QTEST_GUILESS_MAIN(TestProgramTraffic)
#include "tst_traffic.moc"
