/*
 * Launches a program in a throwaway home and drives it from outside with xdotool. start() has to
 * come first: it builds the environment, launches the binary and keeps the window's X id in
 * window_, at which click(), pressKeys() and closeWithAltF4() aim. What setEnvironment() and
 * setErrorFile() store reaches the process only if set before that. A failed check marks the test
 * failed and returns from the method alone, so a caller has to ask QTest::currentTestFailed()
 * before it goes on.
 */
#include "tests/support/builtprogram.h"

#include "tests/support/clickpositions.h"
#include "tests/support/timeouts.h"
#include "tests/support/xtools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

BuiltProgram::BuiltProgram(const QString &binary, const QString &window, Opener opener)
    : binary_(binary), name_(window)
{
    // Missing leaves opener_ null, on which start() picks the empty folder as PATH.
    if (opener != Opener::Missing)
        opener_ = std::make_unique<OpenerStandIn>(opener == Opener::Fails ? OpenerStandIn::Outcome::Fails
                                                                          : OpenerStandIn::Outcome::Succeeds);
}

BuiltProgram::~BuiltProgram()
{
    // kill() returns before the process is gone; waiting keeps it from writing into dir_ while
    // that folder is being deleted.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

void BuiltProgram::start()
{
    QVERIFY(dir_.isValid());
    const QString home = dir_.filePath(QStringLiteral("home"));
    const QString emptyFolder = dir_.filePath(QStringLiteral("bin"));
    // A temporary folder of its own too: one ended by kill() leaves the
    // engine's home it made there.
    const QString temporary = dir_.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkpath(emptyFolder));
    QVERIFY(QDir().mkpath(temporary));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    leaveDesktopSession(environment, opener_ ? opener_->folder() + QLatin1Char(':') +
                                                   environment.value(QStringLiteral("PATH"))
                                             : emptyFolder);
    // Inserted last, so that a variable from setEnvironment() wins over those above, HOME and PATH
    // included.
    environment.insert(environment_);

    process_.setProcessEnvironment(environment);
    // ForwardedOutputChannel passes on standard output alone, which leaves standard error free to
    // go to the file.
    process_.setProcessChannelMode(errorFile_.isEmpty() ? QProcess::ForwardedChannels
                                                        : QProcess::ForwardedOutputChannel);
    if (!errorFile_.isEmpty())
        process_.setStandardErrorFile(errorFile_);
    process_.start(binary_, {});
    QVERIFY2(process_.waitForStarted(), qPrintable(process_.errorString()));

    // Polls until the count is exactly one; with none or two at the timeout the test fails and
    // window_ stays as it was.
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 1, timeouts::program);
    window_ = visibleWindows().first();
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window_});
    QTRY_COMPARE(runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}), window_);
}

QStringList BuiltProgram::visibleWindows() const
{
    // xdotool prints one id per line; without SkipEmptyParts an empty answer would count as one
    // window.
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(process_.processId())})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void BuiltProgram::click(const QString &control)
{
    const std::optional<QPoint> at = clickPosition(name_, control);
    QVERIFY2(at, qPrintable(QStringLiteral("click-positions names no %1 in %2").arg(control, name_)));
    clickInWindow(window_, *at);
}

void BuiltProgram::pressKeys(const QString &keys)
{
    // The key command names no window, so the keys go to the focused one; activating window_ in
    // the same call aims them.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window_,
                                        QStringLiteral("key"), keys});
}

void BuiltProgram::closeWithAltF4()
{
    QDeadlineTimer deadline(timeouts::program);
    do {
        pressKeys(QStringLiteral("alt+F4"));
        // state() is asked first, as an ended program has process id 0 and the search would have
        // nothing to go by. Running out of time fails no check here.
        if (waitFor([this] { return state() == QProcess::NotRunning || !visibleWindows().contains(window_); },
                    timeouts::reaction))
            return;
    } while (!deadline.hasExpired());
}

void BuiltProgram::type(const QString &text)
{
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), text});
}

QStringList BuiltProgram::filesInHome() const
{
    QStringList found;
    // Folders and hidden entries count too, at every depth, as paths in no fixed order.
    QDirIterator it(dir_.filePath(QStringLiteral("home")),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

QString BuiltProgram::printedErrors() const
{
    QFile file(errorFile_);
    // The reason is returned as if printed, so a test that expects no errors fails and shows it.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(%1 cannot be read: %2)").arg(errorFile_, file.errorString());
    return QString::fromLocal8Bit(file.readAll()).remove(QStringLiteral("Sandboxing disabled by user.\n"));
}

void BuiltProgram::verifyEndsWithStatusZero()
{
    QTRY_COMPARE_WITH_TIMEOUT(process_.state(), QProcess::NotRunning, timeouts::program);
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process_.exitCode(), 0);
}
