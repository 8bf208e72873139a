// The start all three programs run, in a copy of this test program given an
// engine and a window of the test's own that say on standard output what
// happens to them, and when; and which built programs load the web engine.

#include "app/program.h"

#include "tests/support/timeouts.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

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

int runAsProgram(char *argv[])
{
    const QString kind = QString::fromLocal8Bit(argv[2]);
    app::ProgramDescription program;
    program.name = QString::fromLocal8Bit(argv[3]);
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
    // The options are the test's, not Qt's.
    return app::runProgram(1, argv, program);
}

// A copy of this program run as a program of the kind given.
class Copy
{
public:
    Copy(const QString &kind, const QString &name)
    {
        process_.setProgram(QCoreApplication::applicationFilePath());
        process_.setArguments({QStringLiteral("--program"), kind, name});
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
};

void TestProgram::runs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("status");

    // The engine before the application object and gone after it; the screen
    // reader watch once the application is, gone after the window; the
    // desktop given the environment the program was started with.
    QTest::newRow("an edition") << withEngine << QStringList{"engine alone",
                                                             "watch with application",
                                                             "start environment",
                                                             "window",
                                                             "show",
                                                             "shown",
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
             (QStringList{"window gone", "watch gone with application", "engine gone alone"}));
    QCOMPARE(copy.process().exitStatus(), QProcess::CrashExit);
    QCOMPARE(copy.process().exitCode(), SIGTERM);
}

// The start itself, in this test program, links no engine: the updater,
// built on it, loads none, and the editions do.
void TestProgram::engineLoaded_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<bool>("loadsEngine");

    QTest::newRow("the start") << QCoreApplication::applicationFilePath() << false;
    QTest::newRow("the updater") << QStringLiteral(UPDATE_BINARY) << false;
    QTest::newRow("the full edition") << QStringLiteral(MIRRORBOARD_FULL_BINARY) << true;
    QTest::newRow("the lite edition") << QStringLiteral(MIRRORBOARD_LITE_BINARY) << true;
}

void TestProgram::engineLoaded()
{
    QFETCH(QString, binary);
    QFETCH(bool, loadsEngine);

    const QString libraries = loadedLibraries(binary);
    QVERIFY2(libraries.contains(QLatin1String("libQt6Widgets")), qPrintable(libraries));
    QCOMPARE(libraries.contains(QLatin1String("libQt6WebEngine")), loadsEngine);
}

int main(int argc, char *argv[])
{
    if (argc >= 4 && std::strcmp(argv[1], "--program") == 0)
        return runAsProgram(argv);
    QCoreApplication app(argc, argv);
    TestProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program.moc"
