#include "config/objectnames.h"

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
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("fetchControls");
    QTest::addColumn<Closing>("closing");
    namespace full = objectnames::full;
    namespace lite = objectnames::lite;
    QTest::newRow("full edition") << QStringLiteral(MIRRORBOARD_FULL_BINARY) << "mirrorboard"
                                  << QStringList{full::fetch1, full::fetch2, full::fetch3}
                                  << Closing::ByItsLabel;
    QTest::newRow("lite edition") << QStringLiteral(MIRRORBOARD_LITE_BINARY) << "mirrorboard-lite"
                                  << QStringList{lite::fetch1, lite::fetch2, lite::fetch3}
                                  << Closing::ByAltF4;
}

void TestProgramTraffic::wholeRun()
{
    QFETCH(QString, binary);
    QFETCH(QString, window);
    QFETCH(QStringList, fetchControls);
    QFETCH(Closing, closing);

    std::unique_ptr<LoopbackServer> hosts[3];
    for (int i = 0; i < 3; ++i) {
        hosts[i] = std::make_unique<LoopbackServer>(quint16(8081 + i));
        if (QTest::currentTestFailed())
            return;
        hosts[i]->route("/redir.php", i < 2 ? Reply::page("<html><body><p>latest</p></body></html>")
                                            : Reply::page("<h1>broken</h1>", 500));
    }

    BuiltProgram program(binary, window);
    program.start();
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
        program.click(fetchControls[i]);
        expected[i] = 1;
        QTRY_COMPARE_WITH_TIMEOUT(requestCounts(), expected, timeouts::request);
        nothingMoreHappens(timeouts::quietAfterRequest);
    }
    if (closing == Closing::ByItsLabel)
        program.click(objectnames::full::close);
    else
        program.pressKeys("alt+F4");
    program.verifyEndsWithStatusZero();

    for (const auto &host : hosts) {
        QCOMPARE(host->requests().size(), 1);
        QCOMPARE(host->requests().first().path(), "/redir.php");
    }
    QCOMPARE(program.filesInHome(), QStringList());
    QCOMPARE(program.openerCalls(), QStringList());
}

QTEST_GUILESS_MAIN(TestProgramTraffic)
#include "tst_traffic.moc"
