// The engine's helpers that start renderers (its zygotes, children of the
// program's process) killed under a running window: the engine starts no
// renderer after that, and no process can start the engine twice. The next
// press works or fails at once, and the user is told once, at once, that the
// program must be started again; no press waits out its limit in silence.
// One row per test program: the helpers stay dead for the rest of it.

#include "mirrorboard-lite/litewindow.h"
#include "mirrorboard/fullwindow.h"

#include "browser/webbrowser.h"
#include "config/objectnames.h"
#include "editions/enginelossnotice.h"
#include "widgets/msgbox.h"

#include "tests/support/editionstatus.h"
#include "tests/support/enginestart.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/processtree.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"
#include "tests/support/timeouts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// Processes below this one whose command line has `type`.
QList<qint64> engineProcesses(const QByteArray &type)
{
    QList<qint64> found;
    for (const qint64 pid : processTree(QCoreApplication::applicationPid())) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("--type=" + type))
            found << pid;
    }
    return runningOf(found);
}

struct Edition
{
    std::unique_ptr<QWidget> form;
    QList<QWidget *> fetchControls; // channels 1 to 3
    EditionStatus status;
};

Edition makeEdition(const QString &edition, const Settings &settings, shell::Desktop &desktop)
{
    Edition e;
    QList<QLatin1String> controls;
    if (edition == QLatin1String("full")) {
        e.form = std::make_unique<mirrorboard::FullWindow>(settings, desktop);
        e.status = fullStatus;
        controls = {objectnames::full::fetch1, objectnames::full::fetch2, objectnames::full::fetch3};
    } else {
        e.form = std::make_unique<lite::LiteWindow>(settings, desktop);
        e.status = liteStatus;
        controls = {objectnames::lite::fetch1, objectnames::lite::fetch2, objectnames::lite::fetch3};
    }
    for (const QLatin1String &name : controls)
        e.fetchControls << e.form->findChild<QWidget *>(name);
    return e;
}

} // namespace

class TestHelperDeaths : public QObject
{
    Q_OBJECT
public:
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void pressesAfterHelpersDie_data();
    void pressesAfterHelpersDie();
};

void TestHelperDeaths::pressesAfterHelpersDie_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("fetchedBefore");
    // The full edition's helpers die once a fetch has ended, the lite
    // edition's with the start page alone shown.
    if (qstrcmp(HELPERDEATHS_EDITION, "full") == 0)
        QTest::newRow("full: once a fetch ended") << QStringLiteral("full") << true;
    else
        QTest::newRow("lite: before the first fetch") << QStringLiteral("lite") << false;
}

void TestHelperDeaths::pressesAfterHelpersDie()
{
    QFETCH(QString, edition);
    QFETCH(bool, fetchedBefore);

    LoopbackServer host1, host2, host3;
    for (LoopbackServer *host : {&host1, &host2, &host3})
        host->route("/redir.php", Reply::page("<html><body><p>latest addresses</p></body></html>"));
    RecordingDesktop desktop;
    Edition e = makeEdition(edition, loopbackSettings(host1, host2, host3), desktop);
    auto *web = e.form->findChild<browser::WebBrowser *>(objectnames::full::page);
    QVERIFY(web);
    // As the programs' start makes it once the window exists.
    const editions::EngineLossNotice notice(*e.form);
    showUntilStartPageComplete(*e.form, e.status);
    if (QTest::currentTestFailed())
        return;
    if (fetchedBefore) {
        QTest::mouseClick(e.fetchControls[2], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(e.status.of(*e.form), e.status.complete, timeouts::load);
    }
    QTRY_COMPARE_WITH_TIMEOUT(web->isBusy(), false, timeouts::load);

    QStringList told;
    const auto tellBox = [&told] {
        widgets::setNextMessageBoxAnswer(
            QMessageBox::Ok, [&told](const widgets::MessageBoxContent &box) { told << box.text; });
    };
    tellBox();
    const QList<qint64> zygotes = engineProcesses("zygote");
    QVERIFY(!zygotes.isEmpty());
    for (const qint64 pid : zygotes)
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(engineProcesses("zygote"), QList<qint64>(), timeouts::reaction);

    // Two presses: each ends within moments, shown or failed; by the end of
    // the second the user has been told, once.
    for (int press = 0; press < 2; ++press) {
        QElapsedTimer sincePress;
        sincePress.start();
        QTest::mouseClick(e.fetchControls[press], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(web->isBusy(), false, timeouts::reaction);
        const QString status = e.status.of(*e.form);
        QVERIFY2(status == e.status.complete || status == e.status.failed, qPrintable(status));
        qInfo("press %d ended in %lld ms: %s", press + 1, sincePress.elapsed(), qPrintable(status));
    }
    QTRY_COMPARE_WITH_TIMEOUT(told, QStringList{editions::EngineLossNotice::text()}, timeouts::reaction);

    // Later failures say nothing more: the user knows.
    tellBox();
    QTest::mouseClick(e.fetchControls[2], Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(web->isBusy(), false, timeouts::reaction);
    QCOMPARE(e.status.of(*e.form), e.status.failed);
    nothingMoreHappens();
    widgets::clearNextMessageBoxAnswer();
    QCOMPARE(told, QStringList{editions::EngineLossNotice::text()});

    // And the window closes as at any other time.
    e.form.reset();
    QTRY_COMPARE_WITH_TIMEOUT(engineProcesses("renderer"), QList<qint64>(), timeouts::reaction);
}

QTEST_MAIN(TestHelperDeaths)
#include "tst_helperdeaths.moc"
