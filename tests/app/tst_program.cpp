// The start all three programs run, in a copy of this test program given an
// engine and a window of the test's own that say on standard output what
// happens to them, and when; which built programs load the web engine; and
// what the built programs answer to --help and --version.

#include "app/program.h"

#include "tests/support/timeouts.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// What a copy runs as, the first argument after the option.
const QString withEngine = QStringLiteral("with-engine");
const QString withoutEngine = QStringLiteral("without-engine");
const QString engineFails = QStringLiteral("engine-fails");
// With the engine, the window left open.
const QString staysOpen = QStringLiteral("stays-open");

void say(const QString &what)
{
    std::printf("%s\n", qPrintable(what));
    std::fflush(stdout);
}

// `what`, and whether the application object exists as it happens.
void sayAbout(const char *what)
{
    say(QLatin1String(what) +
        (QCoreApplication::instance() ? QLatin1String(" with application") : QLatin1String(" alone")));
}

class SayingWatch final : public QObject
{
public:
    SayingWatch() { sayAbout("watch"); }
    ~SayingWatch() override { sayAbout("watch gone"); }
};

class SayingEngine final : public app::ProgramEngine
{
public:
    SayingEngine() { sayAbout("engine"); }
    ~SayingEngine() override { sayAbout("engine gone"); }

    QProcessEnvironment startEnvironment() const override
    {
        say(QStringLiteral("start environment"));
        return QProcessEnvironment::systemEnvironment();
    }
    std::unique_ptr<QObject> followScreenReader() const override { return std::make_unique<SayingWatch>(); }
    std::unique_ptr<QObject> watchWindow(QWidget &) const override
    {
        say(QStringLiteral("window watched"));
        return nullptr;
    }
    void endWindow(std::unique_ptr<QWidget> window) const override
    {
        say(QStringLiteral("engine ends window"));
        window.reset();
    }
};

class SayingWindow final : public QWidget
{
public:
    explicit SayingWindow(bool closesOnceShown) : closesOnceShown_(closesOnceShown)
    {
        say(QStringLiteral("window"));
    }
    ~SayingWindow() override { say(QStringLiteral("window gone")); }

protected:
    void showEvent(QShowEvent *) override
    {
        say(QStringLiteral("shown"));
        if (closesOnceShown_)
            QTimer::singleShot(0, this, &QWidget::close);
    }

private:
    bool closesOnceShown_;
};

// The answer to --help of a program that does what `summary` says.
QString usage(const char *command, const char *summary)
{
    return QStringLiteral("Usage: %1 [--help] [--version]\n%2\n\n"
                          "      --help     display this help and exit\n"
                          "      --version  output version information and exit\n")
        .arg(QLatin1String(command), QLatin1String(summary));
}

// What a copy answers to --help and --version.
const QString copysUsage = usage("test-program", "Says what happens to it.");
const QString copysVersion = QStringLiteral("test-program (mirrorboard) " PROJECT_VERSION "\n");

int runAsProgram(int argc, char *argv[])
{
    const QString kind = QString::fromLocal8Bit(argv[2]);
    app::ProgramDescription program;
    program.name = QString::fromLocal8Bit(argv[3]);
    program.command = QStringLiteral("test-program");
    program.summary = QStringLiteral("Says what happens to it.");
    program.waylandLimits = QStringLiteral("cannot be tested");
    if (kind == engineFails) {
        program.startEngine = [] {
            say(QStringLiteral("engine fails"));
            return std::unique_ptr<app::ProgramEngine>();
        };
    } else if (kind != withoutEngine) {
        program.startEngine = [] { return std::make_unique<SayingEngine>(); };
        program.show = [](QWidget &window) {
            say(QStringLiteral("show"));
            window.show();
        };
    }
    const bool closesOnceShown = kind != staysOpen;
    program.makeWindow = [closesOnceShown](shell::Desktop &) {
        return std::make_unique<SayingWindow>(closesOnceShown);
    };
    // The test's own options go; what follows them is the program's.
    std::vector<char *> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 4, argv + argc);
    const int count = int(arguments.size());
    arguments.push_back(nullptr);
    return app::runProgram(count, arguments.data(), program);
}

// A copy of this program run as a program of the kind given.
class Copy
{
public:
    // `arguments` are the program's own.
    Copy(const QString &kind, const QString &name, const QStringList &arguments = {})
    {
        process_.setProgram(QCoreApplication::applicationFilePath());
        process_.setArguments(QStringList{QStringLiteral("--program"), kind, name} + arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    ~Copy()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QProcess &process() { return process_; }
    // What it said so far, one line each.
    QStringList said()
    {
        said_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
        return said_.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool ended() { return process_.state() == QProcess::NotRunning || process_.waitForFinished(0); }
    // All it printed, once it has ended.
    QString printed()
    {
        said();
        return said_;
    }

private:
    QProcess process_;
    QString said_;
};

// The name a copy runs under: this test's own, away from the programs'.
QString runningName()
{
    return QStringLiteral("net.lumora.mirrorboard.test-program-%1").arg(QCoreApplication::applicationPid());
}

// The shared libraries `binary` loads, as the dynamic linker lists them.
QString loadedLibraries(const QString &binary)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {binary});
    if (!ldd.waitForFinished(timeouts::program) || ldd.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(ldd.readAllStandardOutput());
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
    void secondCopyOnlyAsksTheFirst();
    void signalEndsItAfterTheEngine();
    void engineLoaded_data();
    void engineLoaded();
    void answersOptions_data();
    void answersOptions();
    void builtProgramAnswers_data();
    void builtProgramAnswers();
};

void TestProgram::runs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("status");

    // The engine before the application object and gone after it; the screen
    // reader watch once the application is, gone after the window, which the
    // engine ends; the desktop given the environment the program was started with.
    QTest::newRow("an edition") << withEngine
                                << QStringList{"engine alone",
                                               "watch with application",
                                               "start environment",
                                               "window",
                                               "window watched",
                                               "show",
                                               "shown",
                                               "engine ends window",
                                               "window gone",
                                               "watch gone with application",
                                               "engine gone alone"}
                                << 0;
    QTest::newRow("the updater") << withoutEngine << QStringList{"window", "shown", "window gone"} << 0;
    QTest::newRow("an engine that cannot start") << engineFails << QStringList{"engine fails"} << 1;
}

void TestProgram::runs()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, said);
    QFETCH(int, status);

    Copy copy(kind, runningName());
    QTRY_VERIFY_WITH_TIMEOUT(copy.ended(), timeouts::program);
    QCOMPARE(copy.said(), said);
    QCOMPARE(copy.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.process().exitCode(), status);
}

// The second start makes the engine, finds the first and ends: no watch, no window.
void TestProgram::secondCopyOnlyAsksTheFirst()
{
    Copy first(staysOpen, runningName());
    QTRY_VERIFY_WITH_TIMEOUT(first.said().contains(QStringLiteral("shown")), timeouts::program);

    Copy second(withEngine, runningName());
    QTRY_VERIFY_WITH_TIMEOUT(second.ended(), timeouts::program);
    QCOMPARE(second.said(), (QStringList{"engine alone", "engine gone alone"}));
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY(!first.ended());
}

// The end on signals goes last: everything else, the engine's home among it,
// is gone before the program dies of the signal.
void TestProgram::signalEndsItAfterTheEngine()
{
    Copy copy(staysOpen, runningName());
    QTRY_VERIFY_WITH_TIMEOUT(copy.said().contains(QStringLiteral("shown")), timeouts::program);
    ::kill(pid_t(copy.process().processId()), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(copy.ended(), timeouts::program);
    QCOMPARE(copy.said().mid(copy.said().indexOf(QStringLiteral("shown")) + 1),
             (QStringList{"engine ends window", "window gone", "watch gone with application",
                          "engine gone alone"}));
    QCOMPARE(copy.process().exitStatus(), QProcess::CrashExit);
    QCOMPARE(copy.process().exitCode(), SIGTERM);
}

// The start itself, in this test program, links no engine: the updater,
// built on it, loads none, and the editions do. Nor does the updater load Qt
// Network, and the nine libraries it would bring, for its three links.
void TestProgram::engineLoaded_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("loaded");

    const QString engine = QStringLiteral("libQt6WebEngine");
    QTest::newRow("the start") << QCoreApplication::applicationFilePath() << engine << false;
    QTest::newRow("the updater") << QStringLiteral(UPDATE_BINARY) << engine << false;
    QTest::newRow("the full edition") << QStringLiteral(MIRRORBOARD_FULL_BINARY) << engine << true;
    QTest::newRow("the lite edition") << QStringLiteral(MIRRORBOARD_LITE_BINARY) << engine << true;
    QTest::newRow("the updater's network")
        << QStringLiteral(UPDATE_BINARY) << QStringLiteral("libQt6Network") << false;
}

void TestProgram::engineLoaded()
{
    QFETCH(QString, binary);
    QFETCH(QString, library);
    QFETCH(bool, loaded);

    const QString libraries = loadedLibraries(binary);
    QVERIFY2(libraries.contains(QLatin1String("libQt6Widgets")), qPrintable(libraries));
    QCOMPARE(libraries.contains(library), loaded);
}

// --help and --version print their text and end before anything else: no
// engine, no window, and no word to a copy that runs already. Other
// arguments, and those after "--", leave the program to run.
void TestProgram::answersOptions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("anotherRuns");
    QTest::addColumn<QString>("printed");

    QTest::newRow("help") << withEngine << QStringList{"--help"} << false << copysUsage;
    QTest::newRow("version") << withEngine << QStringList{"--version"} << false << copysVersion;
    QTest::newRow("help of the updater") << withoutEngine << QStringList{"--help"} << false << copysUsage;
    QTest::newRow("help while a copy runs") << withEngine << QStringList{"--help"} << true << copysUsage;
    QTest::newRow("version while a copy runs")
        << withEngine << QStringList{"--version"} << true << copysVersion;
    QTest::newRow("help, then version")
        << withEngine << QStringList{"--help", "--version"} << false << copysUsage;
    QTest::newRow("version, then help")
        << withEngine << QStringList{"-x", "--version", "--help"} << false << copysVersion;
    QTest::newRow("after --") << withoutEngine << QStringList{"--", "--help"} << false
                              << QStringLiteral("window\nshown\nwindow gone\n");
    QTest::newRow("other arguments") << withoutEngine << QStringList{"--helper", "-version", "help"} << false
                                     << QStringLiteral("window\nshown\nwindow gone\n");
}

void TestProgram::answersOptions()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, arguments);
    QFETCH(bool, anotherRuns);
    QFETCH(QString, printed);

    std::unique_ptr<Copy> first;
    if (anotherRuns) {
        first = std::make_unique<Copy>(staysOpen, runningName());
        QTRY_VERIFY_WITH_TIMEOUT(first->said().contains(QStringLiteral("shown")), timeouts::program);
    }
    Copy copy(kind, runningName(), arguments);
    QTRY_VERIFY_WITH_TIMEOUT(copy.ended(), timeouts::program);
    QCOMPARE(copy.printed(), printed);
    QCOMPARE(copy.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.process().exitCode(), 0);
    if (first) {
        QVERIFY(!first->ended());
        QCOMPARE(first->said().constLast(), QStringLiteral("shown"));
    }
}

// The built programs answer without a display, an engine's home or a lock:
// with no display at all, an application object would abort the program.
void TestProgram::builtProgramAnswers_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("printed");

    const QString full = QStringLiteral(MIRRORBOARD_FULL_BINARY);
    const QString lite = QStringLiteral(MIRRORBOARD_LITE_BINARY);
    const QString updater = QStringLiteral(UPDATE_BINARY);
    QTest::newRow("full edition, help")
        << full << "--help"
        << usage("mirrorboard", "Show the latest addresses of the Lumora forum in a borderless window.");
    QTest::newRow("full edition, version")
        << full << "--version" << QStringLiteral("mirrorboard " PROJECT_VERSION "\n");
    QTest::newRow("lite edition, help")
        << lite << "--help"
        << usage("mirrorboard-lite", "Show the latest addresses of the Lumora forum in a plain window.");
    QTest::newRow("lite edition, version")
        << lite << "--version" << QStringLiteral("mirrorboard-lite (mirrorboard) " PROJECT_VERSION "\n");
    QTest::newRow("updater, help")
        << updater << "--help"
        << usage("mirrorboard-update",
                 "Open the update pages of the Lumora address publisher in the web browser.");
    QTest::newRow("updater, version")
        << updater << "--version" << QStringLiteral("mirrorboard-update (mirrorboard) " PROJECT_VERSION "\n");
}

void TestProgram::builtProgramAnswers()
{
    QFETCH(QString, binary);
    QFETCH(QString, option);
    QFETCH(QString, printed);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString temporary = tmp.filePath(QStringLiteral("tmp"));
    const QString runtime = tmp.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(temporary));
    QVERIFY(QDir().mkpath(runtime));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(display));
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(binary, {option});
    QVERIFY2(program.waitForFinished(timeouts::program), qPrintable(program.errorString()));
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), QString());
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), printed);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(temporary).entryList(everything), QStringList());
    QCOMPARE(QDir(runtime).entryList(everything), QStringList());
}

int main(int argc, char *argv[])
{
    if (argc >= 4 && std::strcmp(argv[1], "--program") == 0)
        return runAsProgram(argc, argv);
    QCoreApplication app(argc, argv);
    TestProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program.moc"
