// The built programs started from a terminal and ended as a terminal ends
// them: a signal to their whole process group (Ctrl+C, a closed terminal,
// `timeout`), which reaches the engine's processes too. What they print on
// standard error then is the user's to read, and the engine's reports stay
// out of it unless the user asks for them.

#include "tests/support/builtprogram.h"
#include "tests/support/timeouts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

struct Program
{
    QString binary;
    // Its folder, under which click-positions lists its controls.
    QString window;
};

} // namespace

Q_DECLARE_METATYPE(Program)

class TestTerminal : public QObject
{
    Q_OBJECT

private slots:
    void groupSignalEndsQuietly_data();
    void groupSignalEndsQuietly();
};

void TestTerminal::groupSignalEndsQuietly_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("usersFlags");
    // A text the engine's report holds, or empty where none may show.
    QTest::addColumn<QString>("report");

    const Program full{QStringLiteral(MIRRORBOARD_FULL_BINARY), QStringLiteral("mirrorboard")};
    const Program lite{QStringLiteral(MIRRORBOARD_LITE_BINARY), QStringLiteral("mirrorboard-lite")};
    const Program updater{QStringLiteral(MIRRORBOARD_UPDATE_BINARY), QStringLiteral("update")};
    for (const Program &program : {full, lite}) {
        QTest::addRow("%s, SIGTERM", qPrintable(program.window))
            << program << SIGTERM << QString() << QString();
        QTest::addRow("%s, SIGINT", qPrintable(program.window))
            << program << SIGINT << QString() << QString();
        QTest::addRow("%s, SIGHUP", qPrintable(program.window))
            << program << SIGHUP << QString() << QString();
    }
    QTest::newRow("update, SIGTERM") << updater << SIGTERM << QString() << QString();
    // The report the group's signal brings about, so that the rows above
    // show its absence, not a signal that came too late to bring it about.
    QTest::newRow("mirrorboard, SIGTERM, reports asked by the user")
        << full << SIGTERM << QStringLiteral("--log-level=0") << QStringLiteral("zygote");
}

void TestTerminal::groupSignalEndsQuietly()
{
    QFETCH(Program, program);
    QFETCH(int, signal);
    QFETCH(QString, usersFlags);
    QFETCH(QString, report);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    BuiltProgram built(program.binary, program.window);
    built.setEnvironment(QStringLiteral("TMPDIR"), tmp.path());
    if (!usersFlags.isEmpty())
        built.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), usersFlags);
    const QString errors = tmp.filePath(QStringLiteral("stderr"));
    built.setErrorFile(errors);
    // Its own group, led by itself, as a shell starts a command.
    built.process().setChildProcessModifier([] { ::setpgid(0, 0); });
    built.start();
    if (QTest::currentTestFailed())
        return;

    const auto group = pid_t(built.process().processId());
    QCOMPARE(::getpgid(group), group);
    QCOMPARE(::kill(-group, signal), 0);
    QTRY_COMPARE_WITH_TIMEOUT(built.process().state(), QProcess::NotRunning, timeouts::program);
    QCOMPARE(built.process().exitStatus(), QProcess::CrashExit);
    QCOMPARE(built.process().exitCode(), signal);

    QFile file(errors);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString printed = QString::fromLocal8Bit(file.readAll());
    // The engine's own word that root runs it without its sandbox is not ours.
    printed.remove(QStringLiteral("Sandboxing disabled by user.\n"));
    if (report.isEmpty())
        QCOMPARE(printed, QString());
    else
        QVERIFY2(printed.contains(report), qPrintable(printed));
}

QTEST_MAIN(TestTerminal)

#include "tst_terminal.moc"
