// The built editions closed in the middle of a page's download flood, the
// way their users close them: they end as at any other time, leaving nothing
// behind. The end once took the pages' profiles down under downloads still on
// their way, and the engine crashed one time in fifty.

#include "config/objectnames.h"
#include "tests/programs/builtprograms.h"
#include "tests/support/builtprogram.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/processtree.h"
#include "tests/support/timeouts.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

enum class Closing {
    ByItsLabel, // the full edition's "关闭 X "
    BySigterm,  // a logout
    BySighup,   // its terminal gone
};

// 200 blob: downloads every turn of the page's event loop from onload; the
// page asks for /flooding as its first burst begins.
QByteArray floodPage()
{
    const QByteArray blobDownload = "const a = document.createElement('a');"
                                    "a.href = URL.createObjectURL(new Blob(['x'.repeat(100000)]));"
                                    "a.download = 'f'; document.body.appendChild(a); a.click();";
    return "<html style='height:100%'><head><script>let told = false; onload = () => setInterval(() => {"
           " if (!told) { told = true; fetch('/flooding'); } for (let i = 0; i < 200; ++i) { " +
           blobDownload +
           " } }, 0);</script></head>"
           "<body style='margin:0;height:100%'><p>flood</p></body></html>";
}

} // namespace

Q_DECLARE_METATYPE(Closing)

class TestFloodClose : public QObject
{
    Q_OBJECT
private slots:
    void closeDuringFlood_data();
    void closeDuringFlood();
};

void TestFloodClose::closeDuringFlood_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("fetchControl");
    QTest::addColumn<Closing>("closing");
    const QString fullFetch = objectnames::full::fetch1;
    const QString liteFetch = objectnames::lite::fetch1;
    QTest::newRow("full edition, by its label") << full << fullFetch << Closing::ByItsLabel;
    QTest::newRow("full edition, by SIGTERM") << full << fullFetch << Closing::BySigterm;
    QTest::newRow("lite edition, by SIGTERM") << lite << liteFetch << Closing::BySigterm;
    QTest::newRow("lite edition, by SIGHUP") << lite << liteFetch << Closing::BySighup;
}

void TestFloodClose::closeDuringFlood()
{
    QFETCH(Program, program);
    QFETCH(QString, fetchControl);
    QFETCH(Closing, closing);

    const auto hosts = demoHosts();
    if (QTest::currentTestFailed())
        return;
    for (const auto &host : hosts) {
        host->route("/redir.php", Reply::page(floodPage()));
        host->route("/flooding", Reply::page("flooding"));
    }
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    BuiltProgram built(program.binary, program.window);
    built.setEnvironment(QStringLiteral("TMPDIR"), tmp.path());
    built.start();
    if (QTest::currentTestFailed())
        return;
    const qint64 id = built.process().processId();

    built.click(fetchControl);
    QTRY_COMPARE_WITH_TIMEOUT(hosts[0]->requestsFor("/flooding").size(), qsizetype(1), timeouts::load);
    // At once, while the flood's downloads are on their way.
    const QList<qint64> tree = processTree(id);
    QElapsedTimer sinceClose;
    sinceClose.start();
    switch (closing) {
    case Closing::ByItsLabel:
        built.click(objectnames::full::close);
        break;
    case Closing::BySigterm:
        QCOMPARE(::kill(pid_t(id), SIGTERM), 0);
        break;
    case Closing::BySighup:
        QCOMPARE(::kill(pid_t(id), SIGHUP), 0);
        break;
    }
    QTRY_COMPARE_WITH_TIMEOUT(built.state(), QProcess::NotRunning, timeouts::program);
    qInfo("ended %lld ms after it was told to", sinceClose.elapsed());
    if (closing != Closing::ByItsLabel) {
        // Dead of the signal it was sent, as after any end in order.
        QCOMPARE(built.process().exitStatus(), QProcess::CrashExit);
        QCOMPARE(built.process().exitCode(), closing == Closing::BySigterm ? SIGTERM : SIGHUP);
    } else {
        QCOMPARE(built.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(built.process().exitCode(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(runningOf(tree), QList<qint64>(), timeouts::reaction);
    QCOMPARE(engineHomes(tmp.path()), QStringList());
    QCOMPARE(built.filesInHome(), QStringList());
}

QTEST_GUILESS_MAIN(TestFloodClose)
#include "tst_floodclose.moc"
