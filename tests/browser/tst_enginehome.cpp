// The engine's home and environment as the programs' start-up makes them,
// seen from a user's home of the test's own: what the engine writes goes to
// the engine's home, what the user keeps there is still found, and what the
// user set stands where start-up says it does.

#include "browser/enginestart.h"

#include "tests/support/testhelpers.h"
#include "tests/support/xtools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using browser::Composition;
using browser::EnvironmentChange;

Q_DECLARE_METATYPE(Composition)

namespace {

const QString programsFlags =
    QStringLiteral("--js-flags=--expose-gc,--optimize-for-size --log-level=3 "
                   "--force-webrtc-ip-handling-policy=disable_non_proxied_udp --disable-audio-output");
const QString startedHome = QStringLiteral("/home/someone");
const QString engineHome = QStringLiteral("/tmp/mirrorboard-engine-x");

// The font files fontconfig finds, as it lists them.
QStringList fontFiles()
{
    return runTool(QStringLiteral("fc-list"), {QStringLiteral("--format"), QStringLiteral("%{file}\\n")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The table's row for `change`, as docs/startup-environment.md has it.
QString documentedRow(const EnvironmentChange &change)
{
    const auto users = [&] {
        switch (change.users) {
        case EnvironmentChange::Users::Replaced:
            return QStringLiteral("replaced");
        case EnvironmentChange::Users::Kept:
            return QStringLiteral("kept");
        case EnvironmentChange::Users::Appended:
            return QStringLiteral("after ours");
        }
        return QString();
    };
    return QStringLiteral("| `%1` | `%2` | %3 | %4 | %5 |")
        .arg(QLatin1String(change.variable), QLatin1String(change.value), users(),
             change.softwareOnly ? QStringLiteral("software composition") : QStringLiteral("always"),
             QLatin1String(change.why));
}

const QString lockName = QStringLiteral("in-use");

// A start's own home, the environment put back as it was after: the test
// program's was prepared once already.
std::unique_ptr<browser::EngineStart> prepareAnotherEngine()
{
    const QProcessEnvironment before = QProcessEnvironment::systemEnvironment();
    auto engine = std::make_unique<browser::EngineStart>(browser::prepareEngine());
    for (const EnvironmentChange &change : browser::environmentChanges) {
        const QString name = QLatin1String(change.variable);
        if (before.contains(name))
            qputenv(change.variable, before.value(name).toLocal8Bit());
        else
            qunsetenv(change.variable);
    }
    return engine;
}

// Files below `folder`, as many as the engine's data folder holds after a
// while: removing them takes a moment.
void fill(const QString &folder)
{
    for (int sub = 0; sub < 20; ++sub) {
        const QString dir = folder + QStringLiteral("/storage%1").arg(sub);
        QDir().mkpath(dir);
        for (int file = 0; file < 100; ++file) {
            QFile made(dir + QStringLiteral("/%1").arg(file));
            made.open(QIODevice::WriteOnly);
        }
    }
}

// What a home is left holding.
enum class Left { LockAndData, LockAlone, Nothing, DataAlone };

} // namespace

Q_DECLARE_METATYPE(Left)

class TestEngineHome : public QObject
{
    Q_OBJECT
public:
    TestEngineHome(const QString &userHome, const browser::EngineStart &engine)
        : userHome_(userHome), engine_(engine)
    {}

private slots:
    void environment_data();
    void environment();
    void startedWith_data();
    void startedWith();
    void documented();
    void pageStorageIsInEngineHome();
    void userFontsAreFound();
    void lockFreeOnlyOnceHomeIsEmpty();
    void leftHomesRemovedAtNextStart_data();
    void leftHomesRemovedAtNextStart();

private:
    const QString userHome_;
    const browser::EngineStart &engine_;
};

// The process after start-up, from a user's home without XDG variables.
void TestEngineHome::environment_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("expected");

    const QString home = engine_.home();
    QTest::newRow("home") << "HOME" << home;
    // The engine makes a file in it for every download asked for.
    QTest::newRow("data") << "XDG_DATA_HOME" << home + QStringLiteral("/data");
    QTest::newRow("config") << "XDG_CONFIG_HOME" << userHome_ + QStringLiteral("/.config");
    QTest::newRow("cache") << "XDG_CACHE_HOME" << userHome_ + QStringLiteral("/.cache");
    QTest::newRow("state") << "XDG_STATE_HOME" << userHome_ + QStringLiteral("/.local/state");
    QTest::newRow("shader cache") << "MESA_SHADER_CACHE_DISABLE"
                                  << "true";
    QTest::newRow("accessibility") << "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"
                                   << "1";
    // The test's runner may bring flags of its own (no sandbox, as root).
    const QProcessEnvironment &started = engine_.startEnvironment();
    const QString runnersFlags = started.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")).trimmed();
    QTest::newRow("flags") << "QTWEBENGINE_CHROMIUM_FLAGS"
                           << (runnersFlags.isEmpty() ? programsFlags
                                                      : programsFlags + QLatin1Char(' ') + runnersFlags);
    const QString runnersGl = started.value(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    QTest::newRow("GL integration") << "QT_XCB_GL_INTEGRATION"
                                    << (browser::builtInComposition() == Composition::Software &&
                                                runnersGl.isEmpty()
                                            ? QStringLiteral("none")
                                            : runnersGl);
}

void TestEngineHome::environment()
{
    QFETCH(QString, variable);
    QFETCH(QString, expected);

    QCOMPARE(qEnvironmentVariable(variable.toLatin1().constData()), expected);
}

// What start-up makes of the environment it starts with, the user's own
// values among it; "-" for a variable it leaves unset.
void TestEngineHome::startedWith_data()
{
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<Composition>("composition");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("expected");

    const QString home = QStringLiteral("HOME=") + startedHome;
    const auto row = [](const char *name, const QStringList &started, Composition composition,
                        const char *variable, const QString &expected) {
        QTest::newRow(name) << started << composition << QString::fromLatin1(variable) << expected;
    };
    const Composition software = Composition::Software;

    row("the engine's home for HOME", {home}, software, "HOME", engineHome);
    row("the engine's home without a HOME", {}, software, "HOME", engineHome);
    row("the config folder HOME had", {home}, software, "XDG_CONFIG_HOME", startedHome + "/.config");
    row("the user's config folder stands", {home, "XDG_CONFIG_HOME=/elsewhere/config"}, software,
        "XDG_CONFIG_HOME", "/elsewhere/config");
    row("an empty config folder is none", {home, "XDG_CONFIG_HOME="}, software, "XDG_CONFIG_HOME",
        startedHome + "/.config");
    row("the user's cache folder stands", {home, "XDG_CACHE_HOME=/elsewhere/cache"}, software,
        "XDG_CACHE_HOME", "/elsewhere/cache");
    row("the cache folder HOME had", {home}, software, "XDG_CACHE_HOME", startedHome + "/.cache");
    row("the state folder HOME had", {home}, software, "XDG_STATE_HOME", startedHome + "/.local/state");
    row("the user's state folder stands", {home, "XDG_STATE_HOME=/elsewhere/state"}, software,
        "XDG_STATE_HOME", "/elsewhere/state");
    row("no config folder without a HOME", {}, software, "XDG_CONFIG_HOME", "-");
    row("no state folder without a HOME", {}, software, "XDG_STATE_HOME", "-");
    row("the data folder in the engine's home", {home}, software, "XDG_DATA_HOME", engineHome + "/data");
    row("the user's data folder replaced", {home, "XDG_DATA_HOME=/elsewhere/data"}, software, "XDG_DATA_HOME",
        engineHome + "/data");
    row("the programs' flags alone", {home}, software, "QTWEBENGINE_CHROMIUM_FLAGS", programsFlags);
    row("the user's flags after ours",
        {home, "QTWEBENGINE_CHROMIUM_FLAGS= --no-sandbox --js-flags=--jitless "}, software,
        "QTWEBENGINE_CHROMIUM_FLAGS", programsFlags + " --no-sandbox --js-flags=--jitless");
    row("blank flags of the user's", {home, "QTWEBENGINE_CHROMIUM_FLAGS=  "}, software,
        "QTWEBENGINE_CHROMIUM_FLAGS", programsFlags);
    row("no GL integration under software", {home}, software, "QT_XCB_GL_INTEGRATION", "none");
    row("the user's GL integration stands", {home, "QT_XCB_GL_INTEGRATION=glx"}, software,
        "QT_XCB_GL_INTEGRATION", "glx");
    row("the GL integration left to Qt under OpenGL", {home}, Composition::OpenGL, "QT_XCB_GL_INTEGRATION",
        "-");
    row("the shader cache off", {home}, software, "MESA_SHADER_CACHE_DISABLE", "true");
    row("the user's shader cache replaced", {home, "MESA_SHADER_CACHE_DISABLE=false"}, software,
        "MESA_SHADER_CACHE_DISABLE", "true");
    row("the engine's accessibility", {home}, software, "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    row("the user's accessibility replaced", {home, "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY=0"}, software,
        "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    row("logging rules of the user's stand", {home, "QT_LOGGING_RULES=js=true"}, software, "QT_LOGGING_RULES",
        "js=true");
    row("the platform left to the programs' start", {home}, software, "QT_QPA_PLATFORM", "-");
}

void TestEngineHome::startedWith()
{
    QFETCH(QStringList, started);
    QFETCH(Composition, composition);
    QFETCH(QString, variable);
    QFETCH(QString, expected);

    QProcessEnvironment start;
    for (const QString &pair : started)
        start.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    const QProcessEnvironment made = browser::engineEnvironment(start, engineHome, composition);
    QCOMPARE(made.contains(variable) ? made.value(variable) : QStringLiteral("-"), expected);
}

// The docs' table is the code's, row for row.
void TestEngineHome::documented()
{
    const QString path = QFINDTESTDATA("../../docs/startup-environment.md");
    QFile docs(path);
    QVERIFY2(docs.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
    QStringList rows;
    for (const QString &line : QString::fromUtf8(docs.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("| `")))
            rows << line;
    }
    QStringList expected;
    for (const EnvironmentChange &change : browser::environmentChanges)
        expected << documentedRow(change);
    QCOMPARE(rows, expected);
}

// Qt puts an off-the-record profile's storage below the data folder.
void TestEngineHome::pageStorageIsInEngineHome()
{
    const QString storage = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY2(storage.startsWith(engine_.home() + QStringLiteral("/data/")), qPrintable(storage));
}

void TestEngineHome::userFontsAreFound()
{
    QStringList found = fontFiles().filter(engine_.home());
    found.sort();
    QCOMPARE(found, (QStringList{engine_.home() + QStringLiteral("/.fonts/older.ttf"),
                                 engine_.home() + QStringLiteral("/data/fonts/mine.ttf")}));
}

// Whoever takes a home's lock once its program lets go of it finds nothing
// left but the lock file: a start of another copy meanwhile cannot take the
// home for one left behind and remove it beside the program, and an end cut
// short leaves the lock by which the next start removes the rest.
void TestEngineHome::lockFreeOnlyOnceHomeIsEmpty()
{
    std::unique_ptr<browser::EngineStart> engine = prepareAnotherEngine();
    QVERIFY2(engine->isValid(), qPrintable(engine->errorString()));
    const QString home = engine->home();
    fill(home + QStringLiteral("/data"));

    std::atomic<bool> ended{false};
    QStringList foundWithLock;
    // Tries for the lock as another copy's start does, all through the end,
    // without making the lock file again once it is gone.
    std::thread otherStart([&] {
        const QByteArray lockFile = QFile::encodeName(home + QLatin1Char('/') + lockName);
        while (!ended) {
            const int file = ::open(lockFile.constData(), O_RDWR | O_CLOEXEC);
            if (file < 0)
                continue;
            const bool taken = ::flock(file, LOCK_EX | LOCK_NB) == 0;
            if (taken)
                foundWithLock = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            ::close(file);
            if (taken)
                return;
        }
    });
    engine.reset();
    ended = true;
    otherStart.join();
    foundWithLock.removeOne(lockName);
    QCOMPARE(foundWithLock.join(QStringLiteral(", ")), QString());
    QVERIFY2(!QFileInfo::exists(home), qPrintable(home));
}

void TestEngineHome::leftHomesRemovedAtNextStart_data()
{
    QTest::addColumn<Left>("left");
    QTest::addColumn<bool>("removed");
    QTest::newRow("killed before its end: the lock and the data") << Left::LockAndData << true;
    QTest::newRow("its end cut short before the lock went") << Left::LockAlone << true;
    QTest::newRow("killed as it made its home, or its end cut short before the folder went")
        << Left::Nothing << true;
    // Made by an older version, which took no lock and may still run.
    QTest::newRow("data without a lock, made a moment ago") << Left::DataAlone << false;
}

void TestEngineHome::leftHomesRemovedAtNextStart()
{
    QFETCH(Left, left);
    QFETCH(bool, removed);

    QTemporaryDir made(QDir::tempPath() + QStringLiteral("/mirrorboard-engine-XXXXXX"));
    QVERIFY(made.isValid());
    const QString home = made.path();
    if (left == Left::LockAndData || left == Left::DataAlone)
        fill(home + QStringLiteral("/data"));
    if (left == Left::LockAndData || left == Left::LockAlone) {
        QFile lock(home + QLatin1Char('/') + lockName);
        QVERIFY(lock.open(QIODevice::WriteOnly));
    }

    const std::unique_ptr<browser::EngineStart> next = prepareAnotherEngine();
    QVERIFY2(next->isValid(), qPrintable(next->errorString()));
    QCOMPARE(QFileInfo::exists(home), !removed);
    QCOMPARE_NE(next->home(), home);
}

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Fonts of the user's own, in the place of today and the older one.
    takeAsUserHome(home.path(), {QStringLiteral(".local/share/fonts"), QStringLiteral(".fonts")});
    const QString font = fontFiles().value(0);
    if (font.isEmpty()) {
        std::fprintf(stderr, "fontconfig finds no font to lend the user\n");
        return 1;
    }
    QFile::link(font, home.filePath(QStringLiteral(".local/share/fonts/mine.ttf")));
    QFile::link(font, home.filePath(QStringLiteral(".fonts/older.ttf")));

    const browser::EngineStart engine = browser::prepareEngine();
    if (!engine.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    TestEngineHome test(home.path(), engine);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enginehome.moc"
