#include "app/platform.h"

#include <QFile>
#include <QTest>

// The platform the programs ask Qt for, from the session's environment and
// whether its X server answers. The test's own display stands for a working
// X server.
class TestWindowingPlatform : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void choice_data();
    void choice();
    void chosenForTheApplicationOnly();

private:
    QString working_;
    QString stale_;
};

void TestWindowingPlatform::initTestCase()
{
    working_ = qEnvironmentVariable("DISPLAY");
    QVERIFY2(!working_.isEmpty(), "runs on a display of its own");
    // A display number no server holds: neither its socket nor its lock is there.
    for (int number = 100; stale_.isEmpty(); ++number) {
        const QString n = QString::number(number);
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + n) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            stale_ = QLatin1Char(':') + n;
    }
}

void TestWindowingPlatform::choice_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QByteArray>("platform");

    // "working" and "stale" stand for a display whose server answers and one whose does not.
    QTest::newRow("X session") << QStringList{"DISPLAY=working"} << QByteArray();
    QTest::newRow("X session, its server gone") << QStringList{"DISPLAY=stale"} << QByteArray();
    QTest::newRow("Wayland with XWayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=working"} << QByteArray("xcb");
    QTest::newRow("Wayland with XWayland, a screen named")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=working.0"} << QByteArray("xcb");
    QTest::newRow("Wayland, DISPLAY left with no X behind it")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=stale"} << QByteArray("wayland");
    // As a forwarded display outlives its connection; the test's server takes no TCP.
    QTest::newRow("Wayland, DISPLAY of a forwarding that ended")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=localhostworking"} << QByteArray("wayland");
    // Qt itself runs on Wayland then.
    QTest::newRow("Wayland without X") << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QByteArray();
    QTest::newRow("Wayland, empty DISPLAY")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY="} << QByteArray();
    QTest::newRow("user chose Wayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=working", "QT_QPA_PLATFORM=wayland"}
        << QByteArray();
    QTest::newRow("user chose X, though it does not answer")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=stale", "QT_QPA_PLATFORM=xcb"} << QByteArray();
    QTest::newRow("user chose a list")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=working", "QT_QPA_PLATFORM=wayland;xcb"}
        << QByteArray();
    QTest::newRow("empty choice is none")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=working", "QT_QPA_PLATFORM="}
        << QByteArray("xcb");
    QTest::newRow("empty choice, no X")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=stale", "QT_QPA_PLATFORM="}
        << QByteArray("wayland");
    QTest::newRow("no display at all") << QStringList{} << QByteArray();
}

void TestWindowingPlatform::choice()
{
    QFETCH(QStringList, variables);
    QFETCH(QByteArray, platform);

    QProcessEnvironment environment;
    for (const QString &variable : variables) {
        QString value = variable.section(QLatin1Char('='), 1);
        value.replace(QLatin1String("working"), working_).replace(QLatin1String("stale"), stale_);
        environment.insert(variable.section(QLatin1Char('='), 0, 0), value);
    }
    QCOMPARE(app::choosePlatform(environment).platform, platform);
}

void TestWindowingPlatform::chosenForTheApplicationOnly()
{
    qunsetenv("QT_QPA_PLATFORM");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    app::PlatformForApplication platform;
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
    // What the program starts later gets the session's environment.
    platform.applicationMade(QStringLiteral("cannot be centred"));
    QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
}

QTEST_GUILESS_MAIN(TestWindowingPlatform)
#include "tst_windowingplatform.moc"
