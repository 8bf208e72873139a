/*
 * Checks which Qt platform is picked from environment variables, and that the pick does not
 * outlast the start of the application. The table feeds made-up environments to the choosing
 * function, without touching the real one. The last test does change the process environment, to
 * follow QT_QPA_PLATFORM from being set to being removed.
 */
#include "app/platform.h"

#include <QTest>

// The platform the programs ask Qt for, from the session's environment.
class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void chosenForTheApplicationOnly();
};

void TestPlatform::choice_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QByteArray>("platform");

    // An empty platform in the second column means that nothing is chosen. Only Wayland together
    // with a usable DISPLAY, and no choice by the user, expects xcb.
    QTest::newRow("X11 session") << QStringList{"DISPLAY=:0"} << QByteArray();
    QTest::newRow("Wayland with XWayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << QByteArray("xcb");
    QTest::newRow("Wayland without X") << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QByteArray();
    QTest::newRow("Wayland, empty DISPLAY")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY="} << QByteArray();
    QTest::newRow("user chose Wayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=wayland"} << QByteArray();
    QTest::newRow("user chose a list")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=wayland;xcb"}
        << QByteArray();
    QTest::newRow("empty choice is none")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM="} << QByteArray("xcb");
    QTest::newRow("no display at all") << QStringList{} << QByteArray();
}

void TestPlatform::choice()
{
    QFETCH(QStringList, variables);
    QFETCH(QByteArray, platform);

    QProcessEnvironment environment;
    // Split at the first equals sign, with the rest kept whole: "DISPLAY=:0" gives DISPLAY and
    // ":0", while "DISPLAY=" inserts the variable with an empty value.
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    QCOMPARE(app::choosePlatform(environment).platform, platform);
}

void TestPlatform::chosenForTheApplicationOnly()
{
    // A value inherited from the test run would count as the user's choice and prevent xcb.
    qunsetenv("QT_QPA_PLATFORM");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("DISPLAY", ":0");
    app::PlatformForApplication platform;
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
    // What the program starts later gets the session's environment.
    platform.applicationMade(QStringLiteral("cannot be centred"));
    // Removed, not just emptied: a variable set to nothing would fail here.
    QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
}

// No GUI application is made, so the invented displays are never connected to.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
