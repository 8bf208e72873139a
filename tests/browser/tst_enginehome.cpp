// The engine's home as the programs' start-up makes it, seen from a user's
// home of the test's own: what the engine writes goes to the engine's home,
// and what the user keeps there is still found.

#include "browser/enginestart.h"

#include "tests/support/testhelpers.h"
#include "tests/support/xtools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// The font files fontconfig finds, as it lists them.
QStringList fontFiles()
{
    return runTool(QStringLiteral("fc-list"), {QStringLiteral("--format"), QStringLiteral("%{file}\\n")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class TestEngineHome : public QObject
{
    Q_OBJECT
public:
    TestEngineHome(const QString &userHome, const QString &engineHome)
        : userHome_(userHome), engineHome_(engineHome)
    {}

private slots:
    void folders_data();
    void folders();
    void userFontsAreFound();

private:
    const QString userHome_;
    const QString engineHome_;
};

void TestEngineHome::folders_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("underEngineHome");
    QTest::addColumn<QString>("underUserHome");

    QTest::newRow("home") << "HOME"
                          << ""
                          << "";
    // The engine makes a file in it for every download asked for.
    QTest::newRow("data") << "XDG_DATA_HOME"
                          << "/data"
                          << "";
    QTest::newRow("config") << "XDG_CONFIG_HOME"
                            << ""
                            << "/.config";
    QTest::newRow("cache") << "XDG_CACHE_HOME"
                           << ""
                           << "/.cache";
}

void TestEngineHome::folders()
{
    QFETCH(QString, variable);
    QFETCH(QString, underEngineHome);
    QFETCH(QString, underUserHome);

    const QString expected =
        underUserHome.isEmpty() ? engineHome_ + underEngineHome : userHome_ + underUserHome;
    QCOMPARE(qEnvironmentVariable(variable.toLatin1().constData()), expected);
}

void TestEngineHome::userFontsAreFound()
{
    QStringList found = fontFiles().filter(engineHome_);
    found.sort();
    QCOMPARE(found, (QStringList{engineHome_ + QStringLiteral("/.fonts/older.ttf"),
                                 engineHome_ + QStringLiteral("/data/fonts/mine.ttf")}));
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
    TestEngineHome test(home.path(), browser::engineHome());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enginehome.moc"
