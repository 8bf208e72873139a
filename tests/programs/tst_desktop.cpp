// The built programs as a desktop treats them: ended by a signal, started a
// second time, left without an opener, started from a terminal. Each runs with
// a temporary folder of the test's own, where the engine's homes show.

#include "config/objectnames.h"
#include "config/settings.h"
#include "platform/processes.h"
#include "tests/programs/builtprograms.h"
#include "tests/support/builtprogram.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/processtree.h"
#include "tests/support/timeouts.h"
#include "tests/support/xtools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/file.h>
#include <utime.h>

#include <memory>

namespace {

// A home as a program leaves one, `lock` its lock file or none.
QString makeHome(const QTemporaryDir &tmp, const QString &name, bool lock)
{
    QString home = tmp.filePath(QStringLiteral("mirrorboard-engine-") + name);
    // Creates the home together with folders inside it, so removing it takes more than deleting an
    // empty folder.
    QDir().mkpath(home + QStringLiteral("/.pki/nssdb"));
    // Creating the file does not lock it. The file is closed again on leaving this block, and a
    // caller that wants the home held must take flock() on a handle of its own.
    if (lock) {
        QFile file(home + QStringLiteral("/in-use"));
        file.open(QIODevice::WriteOnly);
    }
    return home;
}

// What the screen shows of a part of a window.
QImage shownPart(const QString &window, const QRect &part)
{
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")});
    import.waitForFinished(timeouts::reaction);
    return QImage::fromData(import.readAllStandardOutput(), "PNG").copy(part);
}

// More than one colour: something is drawn on it.
bool showsAnything(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
        }
    }
    return false;
}

QString clickOn(QLatin1String control)
{
    return QStringLiteral("click:") + control;
}

// Sets access and modification time of this one path. Call it after the folder has been filled,
// since adding an entry would renew the modification time.
void makeOld(const QString &path)
{
    const time_t twoDaysAgo = time(nullptr) - time_t(2) * 24 * 3600;
    const utimbuf old{twoDaysAgo, twoDaysAgo};
    utime(QFile::encodeName(path).constData(), &old);
}

} // namespace

// Runs the real binaries as child processes and watches them from outside: process state, X window
// properties, /proc, and requests at a loopback server. A failed start shows in the test's state
// and not in a return value, so each test looks at currentTestFailed() before it uses the process.
class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signalEndsAsCloseDoes_data();
    void signalEndsAsCloseDoes();
    void ignoredSignalStaysIgnored_data();
    void ignoredSignalStaysIgnored();
    void homesNobodyHoldsAreRemoved_data();
    void homesNobodyHoldsAreRemoved();
    void secondStartBringsFirstToFront_data();
    void secondStartBringsFirstToFront();
    void editionsRunSideBySide();
    void noOpenerIsTold_data();
    void noOpenerIsTold();
    void terminalStartIsQuiet_data();
    void terminalStartIsQuiet();
    void usersProxyCarriesFetches_data();
    void usersProxyCarriesFetches();
    void editionsLoadNoGlDriver_data();
    void editionsLoadNoGlDriver();

private:
    std::unique_ptr<BuiltProgram> start(const Program &program,
                                        BuiltProgram::Opener opener = BuiltProgram::Opener::Succeeds);

    std::unique_ptr<QTemporaryDir> tmp_;
};

// Runs before each data row, so the engine homes a test counts come from that row's programs
// alone.
void TestDesktop::init()
{
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
}

void TestDesktop::cleanup()
{
    // Deletes the folder with all it holds. The BuiltProgram objects are locals of the test
    // functions and have been destroyed by now.
    tmp_.reset();
}

std::unique_ptr<BuiltProgram> TestDesktop::start(const Program &program, BuiltProgram::Opener opener)
{
    auto built = std::make_unique<BuiltProgram>(program.binary, program.window, opener);
    // Has to come before start(), because a child process receives its environment when it is
    // launched.
    built->setEnvironment(QStringLiteral("TMPDIR"), tmp_->path());
    built->start();
    return built;
}

void TestDesktop::signalEndsAsCloseDoes_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<int>("signal");
    addEndingSignalRows();
}

void TestDesktop::signalEndsAsCloseDoes()
{
    QFETCH(Program, program);
    QFETCH(int, signal);

    const std::unique_ptr<BuiltProgram> built = start(program);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(engineHomes(tmp_->path()).size(), program.hasEngine ? 1 : 0);
    const qint64 pid = built->process().processId();
    const QList<qint64> tree = processTree(pid);
    if (program.hasEngine)
        QVERIFY2(tree.size() > 1, "no engine process");

    ::kill(pid_t(pid), signal);
    QTRY_COMPARE_WITH_TIMEOUT(built->process().state(), QProcess::NotRunning, timeouts::signalledEnd);
    // Dead of the signal, as a shell expects of a program ended by one.
    QCOMPARE(built->process().exitStatus(), QProcess::CrashExit);
    QCOMPARE(built->process().exitCode(), signal);
    QCOMPARE(engineHomes(tmp_->path()), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(runningOf(tree), QList<qint64>(), timeouts::signalledEnd);
}

void TestDesktop::ignoredSignalStaysIgnored_data()
{
    QTest::addColumn<Program>("program");
    addProgramRows();
}

void TestDesktop::ignoredSignalStaysIgnored()
{
    QFETCH(Program, program);

    // Started as nohup starts it: the hangup ignored from the start.
    std::signal(SIGHUP, SIG_IGN);
    const std::unique_ptr<BuiltProgram> built = start(program);
    std::signal(SIGHUP, SIG_DFL);
    if (QTest::currentTestFailed())
        return;
    ::kill(pid_t(built->process().processId()), SIGHUP);
    // Had it ended the program, the program would be gone by now.
    nothingMoreHappens(timeouts::signalledEnd);
    QCOMPARE(built->process().state(), QProcess::Running);
    QCOMPARE(built->visibleWindows().size(), 1);
}

void TestDesktop::homesNobodyHoldsAreRemoved_data()
{
    QTest::addColumn<Program>("program");
    addProgramRows(true);
}

void TestDesktop::homesNobodyHoldsAreRemoved()
{
    QFETCH(Program, program);

    // One left by a copy killed with SIGKILL, which no handler sees.
    std::unique_ptr<BuiltProgram> killed = start(program);
    if (QTest::currentTestFailed())
        return;
    const QStringList killedHome = engineHomes(tmp_->path());
    QCOMPARE(killedHome.size(), 1);
    killed->process().kill();
    QVERIFY(killed->process().waitForFinished());
    QCOMPARE(engineHomes(tmp_->path()), killedHome);

    // One a running program holds, as each holds its own.
    const QString held = makeHome(*tmp_, QStringLiteral("held"), true);
    QFile holder(held + QStringLiteral("/in-use"));
    QVERIFY(holder.open(QIODevice::ReadWrite));
    QCOMPARE(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    // Lockless ones, as older versions left them: long left, or being made.
    makeOld(makeHome(*tmp_, QStringLiteral("unlockedOld"), false));
    const QString beingMade = makeHome(*tmp_, QStringLiteral("unlockedNew"), false);
    // A lock nobody holds, of a copy that ended without removing its home.
    makeHome(*tmp_, QStringLiteral("unheld"), true);

    const std::unique_ptr<BuiltProgram> next = start(program);
    if (QTest::currentTestFailed())
        return;
    QStringList homes = engineHomes(tmp_->path());
    QVERIFY2(homes.removeOne(QStringLiteral("mirrorboard-engine-held")), qPrintable(homes.join(' ')));
    QVERIFY2(homes.removeOne(QStringLiteral("mirrorboard-engine-unlockedNew")), qPrintable(homes.join(' ')));
    // What is left is the program's own.
    QCOMPARE(homes.size(), 1);
    QCOMPARE_NE(homes.first(), killedHome.first());
    QVERIFY(QFileInfo::exists(held + QStringLiteral("/.pki/nssdb")));
    QVERIFY(QFileInfo::exists(beingMade));
}

void TestDesktop::secondStartBringsFirstToFront_data()
{
    QTest::addColumn<Program>("program");
    addProgramRows();
}

void TestDesktop::secondStartBringsFirstToFront()
{
    QFETCH(Program, program);

    const std::unique_ptr<BuiltProgram> first = start(program);
    if (QTest::currentTestFailed())
        return;
    const QString window = first->window();
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
    QTRY_VERIFY(windowProperty(window, QStringLiteral("WM_STATE")).contains(QLatin1String("Iconic")));

    QProcess second;
    QProcessEnvironment environment = first->process().processEnvironment();
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(program.binary, {});
    QVERIFY(second.waitForFinished(timeouts::program));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QTRY_VERIFY(windowProperty(window, QStringLiteral("WM_STATE")).contains(QLatin1String("Normal")));
    QTRY_COMPARE(runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}), window);
    QCOMPARE(first->visibleWindows(), QStringList{window});
    QCOMPARE(first->process().state(), QProcess::Running);
    // The second left no engine home behind.
    QCOMPARE(engineHomes(tmp_->path()).size(), program.hasEngine ? 1 : 0);
}

// Different programs must not take one another for a second copy of themselves, even with the same
// temporary folder. Each start is checked before the next is made.
void TestDesktop::editionsRunSideBySide()
{
    const std::unique_ptr<BuiltProgram> fullEdition = start(full);
    if (QTest::currentTestFailed())
        return;
    const std::unique_ptr<BuiltProgram> liteEdition = start(lite);
    if (QTest::currentTestFailed())
        return;
    const std::unique_ptr<BuiltProgram> update = start(updater);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(fullEdition->process().state(), QProcess::Running);
    QCOMPARE(liteEdition->process().state(), QProcess::Running);
    QCOMPARE(fullEdition->visibleWindows().size(), 1);
}

void TestDesktop::noOpenerIsTold_data()
{
    QTest::addColumn<Program>("program");
    // Each step waits for what it shows: keys that take the focus into the
    // page for the page to show it, a click or other keys for a new window.
    QTest::addColumn<QStringList>("steps");
    // Where the page lies in the window, for the steps that take the focus into it.
    QTest::addColumn<QRect>("page");
    QTest::addColumn<QString>("boxTitle");

    QTest::newRow("updater, 快速更新") << updater << QStringList{clickOn(objectnames::updater::quickUpdate)}
                                       << QRect() << QStringLiteral("程序更新");
    QTest::newRow("updater, 更新页面二") << updater << QStringList{clickOn(objectnames::updater::updatePage2)}
                                         << QRect() << QStringLiteral("程序更新");
    // Back from 一键获取地址 into the page, where that reaches its last link, 下载页面二.
    QTest::newRow("lite edition, a start page link")
        << lite << QStringList{"into-page:shift+Tab", "key:Return"} << QRect(8, 16, 377, 265)
        << QStringLiteral("Vantor");
    // The update prompt first, then the box about the address it could not open.
    QTest::newRow("full edition, 程序更新")
        << full << QStringList{clickOn(objectnames::full::updateLink), "key:Return"} << QRect()
        << QStringLiteral("Vantor");
}

void TestDesktop::noOpenerIsTold()
{
    QFETCH(Program, program);
    QFETCH(QStringList, steps);
    QFETCH(QRect, page);
    QFETCH(QString, boxTitle);

    const std::unique_ptr<BuiltProgram> built = start(program, BuiltProgram::Opener::Missing);
    if (QTest::currentTestFailed())
        return;
    const QString window = built->window();
    // The program's windows but those known.
    const auto windowsBut = [&](const QStringList &known) {
        QStringList shown = built->visibleWindows();
        for (const QString &each : known)
            shown.removeOne(each);
        return shown;
    };
    QString box;
    for (const QString &step : steps) {
        const QString kind = step.section(QLatin1Char(':'), 0, 0);
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("into-page")) {
            // Drawn first, so that what changes next is the focus.
            QImage before;
            QVERIFY2(waitFor(
                         [&] {
                             before = shownPart(window, page);
                             return showsAnything(before);
                         },
                         timeouts::load),
                     "the page shows nothing");
            built->pressKeys(argument);
            QVERIFY2(waitFor([&] { return shownPart(window, page) != before; }, timeouts::reaction),
                     qPrintable(step + QStringLiteral(": the page shows no focus")));
            continue;
        }
        const QStringList before = built->visibleWindows();
        if (kind == QLatin1String("click"))
            built->click(argument);
        else
            built->pressKeys(argument);
        QVERIFY2(waitFor(
                     [&] {
                         box = windowsBut(before).value(0);
                         return !box.isEmpty();
                     },
                     timeouts::program),
                 qPrintable(step + QStringLiteral(": no new window")));
    }
    // The prompt before it, if any, has gone.
    QTRY_COMPARE_WITH_TIMEOUT(windowsBut({window}), QStringList{box}, timeouts::program);
    QCOMPARE(runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), box}), boxTitle);

    // Closed, it leaves the program as it was.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), box,
                                        QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_COMPARE(built->visibleWindows(), QStringList{window});
    QCOMPARE(built->process().state(), QProcess::Running);
}

void TestDesktop::terminalStartIsQuiet_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("loggingRules");
    // Whether the engine's log is expected on stderr; where it is not, stderr must be empty.
    QTest::addColumn<bool>("reported");

    QTest::newRow("full edition") << full << QString() << false;
    QTest::newRow("lite edition") << lite << QString() << false;
    QTest::newRow("full edition, asked by the user")
        << full << QStringLiteral("qt.webenginecontext.info=true") << true;
}

void TestDesktop::terminalStartIsQuiet()
{
    QFETCH(Program, program);
    QFETCH(QString, loggingRules);
    QFETCH(bool, reported);

    BuiltProgram built(program.binary, program.window);
    built.setEnvironment(QStringLiteral("TMPDIR"), tmp_->path());
    if (!loggingRules.isEmpty())
        built.setEnvironment(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
    // The user's own engine flags are added to the programs'.
    built.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                         QStringLiteral("--proxy-server=127.0.0.1:9"));
    built.setErrorFile(tmp_->filePath(QStringLiteral("stderr")));
    built.start();
    if (QTest::currentTestFailed())
        return;
    // A click in the page: the full edition's start page answers it with an
    // old handler that fails in the engine, which is the page's business.
    clickInWindow(built.window(), QPoint(234, 177));
    // Whatever it would print, the engine has printed by then.
    nothingMoreHappens(timeouts::quietAfterPageInput);
    ::kill(pid_t(built.process().processId()), SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(built.process().state(), QProcess::NotRunning, timeouts::signalledEnd);

    const QString printed = built.printedErrors();
    if (!reported) {
        QCOMPARE(printed, QString());
        return;
    }
    QVERIFY2(printed.contains(QLatin1String("qt.webenginecontext")), qPrintable(printed));
    QVERIFY2(printed.contains(QRegularExpression(QStringLiteral("proxy-server +127\\.0\\.0\\.1:9"))),
             qPrintable(printed));
    QVERIFY2(
        printed.contains(QRegularExpression(QStringLiteral("js-flags +--expose-gc,--optimize-for-size"))),
        qPrintable(printed));
}

void TestDesktop::usersProxyCarriesFetches_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("fetchButton");
    QTest::newRow("full edition") << full << QString(objectnames::full::fetch1);
    QTest::newRow("lite edition") << lite << QString(objectnames::lite::fetch1);
}

void TestDesktop::usersProxyCarriesFetches()
{
    QFETCH(Program, program);
    QFETCH(QString, fetchButton);

    LoopbackServer proxy;
    BuiltProgram built(program.binary, program.window);
    built.setEnvironment(QStringLiteral("TMPDIR"), tmp_->path());
    // Loopback is never proxied unless asked for, and the fixed hosts are on it.
    built.setEnvironment(
        QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
        QStringLiteral("--proxy-server=%1 --proxy-bypass-list=<-loopback>").arg(proxy.host()));
    built.start();
    if (QTest::currentTestFailed())
        return;
    // The click needs no more than the shown and active window that start() waited for.
    built.click(fetchButton);
    QTRY_COMPARE_WITH_TIMEOUT(proxy.requests().size(), 1, timeouts::request);
    const QByteArray target = proxy.requests().first().target;
    QVERIFY2(target.startsWith("http://" + builtInSettings().redirectHost1.toUtf8() + "/redir.php?"),
             target.constData());
}

void TestDesktop::editionsLoadNoGlDriver_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("glIntegration");
    QTest::addColumn<bool>("driverLoaded");
    QTest::newRow("full edition") << full << QString() << false;
    QTest::newRow("lite edition") << lite << QString() << false;
    QTest::newRow("lite edition, the user's own integration") << lite << QStringLiteral("xcb_glx") << true;
}

void TestDesktop::editionsLoadNoGlDriver()
{
    QFETCH(Program, program);
    QFETCH(QString, glIntegration);
    QFETCH(bool, driverLoaded);

    BuiltProgram built(program.binary, program.window);
    built.setEnvironment(QStringLiteral("TMPDIR"), tmp_->path());
    if (!glIntegration.isEmpty())
        built.setEnvironment(QStringLiteral("QT_XCB_GL_INTEGRATION"), glIntegration);
    built.start();
    if (QTest::currentTestFailed())
        return;
    // Mesa's drivers, and the compiler its software driver brings.
    const QStringList mapped = platform::mappedFiles(built.process().processId());
    // Its own binary at least, or the list was not read.
    QVERIFY2(!mapped.isEmpty(), "no mapped files read");
    QStringList driverFiles;
    for (const QString &file : mapped) {
        if (file.endsWith(QLatin1String("_dri.so")) || file.contains(QLatin1String("/libLLVM")))
            driverFiles << file;
    }
    if (driverLoaded)
        QVERIFY(!driverFiles.isEmpty());
    else
        QCOMPARE(driverFiles, QStringList());
}

// The windows belong to separate processes, so the test itself needs an event loop but no GUI
// application.
QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
