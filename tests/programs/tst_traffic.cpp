#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QStringList filesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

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
    QTest::addColumn<QList<QPoint>>("fetchControls");
    QTest::addColumn<QStringList>("close");
    QTest::newRow("full edition") << QStringLiteral(MIRRORBOARD_FULL_BINARY)
                                  << QList<QPoint>{{235, 345}, {131, 389}, {329, 391}}
                                  << QStringList{"mousemove", "--window", "%1", "400", "26", "click", "1"};
    QTest::newRow("lite edition") << QStringLiteral(MIRRORBOARD_LITE_BINARY)
                                  << QList<QPoint>{{197, 304}, {100, 344}, {292, 344}}
                                  << QStringList{"windowactivate", "--sync", "%1", "key", "alt+F4"};
}

void TestProgramTraffic::wholeRun()
{
    QFETCH(QString, binary);
    QFETCH(QList<QPoint>, fetchControls);
    QFETCH(QStringList, close);

    std::unique_ptr<LoopbackServer> hosts[3];
    for (int i = 0; i < 3; ++i) {
        hosts[i] = std::make_unique<LoopbackServer>(quint16(8081 + i));
        if (QTest::currentTestFailed())
            return;
        hosts[i]->route("/redir.php", i < 2 ? Reply::page("<html><body><p>latest</p></body></html>")
                                            : Reply::page("<h1>broken</h1>", 500));
    }

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    environment.insert("XDG_CACHE_HOME", home.path() + "/.cache");
    environment.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    environment.insert("XDG_STATE_HOME", home.path() + "/.local/state");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(binary, {});
    QVERIFY(program.waitForStarted());

    const QString window = waitForWindowOf(program.processId());
    QVERIFY(!window.isEmpty());
    QTest::qWait(2000);

    for (int i = 0; i < 3; ++i) {
        const QPoint at = fetchControls[i];
        runTool("xdotool", {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()),
                            "click", "1"});
        QVERIFY2(hosts[i]->waitForRequests(1),
                 qPrintable(QStringLiteral("no request on channel %1").arg(i + 1)));
        QTest::qWait(1500);
    }
    QStringList closeCommand = close;
    closeCommand.replaceInStrings("%1", window);
    runTool("xdotool", closeCommand);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    for (const auto &host : hosts) {
        QCOMPARE(host->requests().size(), 1);
        QCOMPARE(host->requests().first().path(), "/redir.php");
    }
    QCOMPARE(filesBelow(home.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestProgramTraffic)
#include "tst_traffic.moc"
