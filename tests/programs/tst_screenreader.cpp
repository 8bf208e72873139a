#include "tests/support/builtprogram.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/timeouts.h"
#include "tests/support/xtools.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// The path comes from the build as a macro. The client's first argument chooses between reading
// and pressing.
const QString reader = QStringLiteral(ATSPI_READER);

// What a screen reader's client reads of the program, once a line holding
// wanted shows (`found`) or after a while; the lines as the reader prints them.
// With `hold`, every line it read in that many ms after.
QString readProgram(const QString &application, const QString &wanted, bool &found, int hold = 0)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(reader, {QStringLiteral("read"), application, wanted, QStringLiteral("15"),
                          QString::number(hold / 1000.0)});
    client.waitForFinished(timeouts::tool);
    found = client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    return QString::fromUtf8(client.readAllStandardOutput());
}

// Tells whether the client ended well, not whether the program has finished what the button
// starts, so callers wait for the effect themselves.
bool pressButton(const QString &application, const QString &button)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(reader, {QStringLiteral("press"), application, button});
    client.waitForFinished(30000);
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

// What the desktop's accessibility bus tells programs.
QDBusMessage statusCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                          QStringLiteral("org.freedesktop.DBus.Properties"), method);
}

// Gives an empty string on success and the bus's message on failure, so that callers compare with
// QString() and a failure prints the reason.
QString setScreenReader(bool running)
{
    QDBusMessage set = statusCall(QStringLiteral("Set"));
    // The standard Set call takes interface, property and a variant. The bool is wrapped in
    // QDBusVariant because it would otherwise go out as a plain boolean, which does not match the
    // call's signature.
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled")
        << QVariant::fromValue(QDBusVariant(running));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(set);
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}

const QByteArray addressPage = "<html><head><title>latest</title></head><body><h1>最新地址</h1>"
                               "<p>forum.example.org</p></body></html>";
const QByteArray secondAddressPage = "<html><head><title>mirror</title></head><body><h1>备用地址</h1>"
                                     "<p>mirror.example.net</p></body></html>";

// The documents in what the reader read, each name quoted: 'one', 'two'.
QString documentsIn(const QString &read)
{
    static const QRegularExpression document(QStringLiteral("^\\d+ document web \\| ([^|\\n]*?)(?: \\|.*)?$"),
                                             QRegularExpression::MultilineOption);
    QStringList names;
    for (auto match = document.globalMatch(read); match.hasNext();)
        names.append(QLatin1Char('\'') + match.next().captured(1) + QLatin1Char('\''));
    return names.join(QStringLiteral(", "));
}

} // namespace

// A built edition on an accessibility bus of the test's own, read by a
// screen reader's client (at-spi2-core's own library) as a blind user's
// screen reader reads it. The demo ports are the test's own: it runs in a
// network namespace of its own.
class TestScreenReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsTheButtonsAndThePages_data();
    void readsTheButtonsAndThePages();
    void pageIsReadOnlyOnceAScreenReaderRuns();

private:
    std::unique_ptr<LoopbackServer> host1_;
};

// Checks the session bus, the accessibility bus and the client in that order, as each needs the
// one before. A failure here keeps the tests from running, and the message names what is missing.
void TestScreenReader::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QFAIL("no session bus of the test's own: dbus-run-session (dbus) is not installed");
    const QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (address.type() == QDBusMessage::ErrorMessage)
        QFAIL(qPrintable(QStringLiteral("no accessibility bus (at-spi2-core): ") + address.errorMessage()));
    QProcess client;
    client.start(reader, {});
    client.waitForFinished(30000);
    // Started without arguments, a working client is expected to end with 2; another code is taken
    // to mean that its libraries are missing.
    if (client.exitCode() != 2)
        QFAIL("no screen reader's client: python3-gi and gir1.2-atspi-2.0 are not installed");
}

void TestScreenReader::init()
{
    host1_ = std::make_unique<LoopbackServer>(quint16(8081));
    if (QTest::currentTestFailed())
        return;
    host1_->route("/redir.php", Reply::page(addressPage));
}

void TestScreenReader::cleanup()
{
    host1_.reset();
}

void TestScreenReader::readsTheButtonsAndThePages_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("application");
    // Compared as parts of the printed text. The entries with a role, such as "push button",
    // cannot be met by the same words on a page; those in notShown carry no role, so they may not
    // turn up anywhere.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");
    // Words from the page shown at the start; finding them tells that the page can be read.
    QTest::addColumn<QString>("startPage");
    QTest::addColumn<QString>("fetch");

    QTest::newRow("full edition") << QStringLiteral(MIRRORBOARD_FULL_BINARY) << "mirrorboard"
                                  << QStringList{"1 frame | Vantor",
                                                 "push button | 一键获取最新地址 | Press",
                                                 "push button | 获取最新地址2 | Press",
                                                 "push button | 获取最新地址3 | Press",
                                                 "push button | 关于程序: Beta 2.10 By Pelkor | Press",
                                                 "push button | 程序更新 | Press",
                                                 "push button | 最小化 | Press",
                                                 "push button | 关闭 X  | Press"}
                                  << QStringList{"获取最新地址4", "获取最新地址5"}
                                  << QStringLiteral("点击按钮，稍等片刻，即可出现最新地址")
                                  << QStringLiteral("一键获取最新地址");
    QTest::newRow("lite edition") << QStringLiteral(MIRRORBOARD_LITE_BINARY) << "mirrorboard-lite"
                                  << QStringList{"1 dialog | Vantor", "push button | 一键获取地址 | Press",
                                                 "push button | 获取地址2 | Press",
                                                 "push button | 获取地址3 | Press",
                                                 "status bar | Lumora最新地址发布器 2.10"}
                                  << QStringList{"获取地址4", "获取地址5"} << QStringLiteral("使用小提示")
                                  << QStringLiteral("一键获取地址");
}

void TestScreenReader::readsTheButtonsAndThePages()
{
    QFETCH(QString, binary);
    QFETCH(QString, application);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    QFETCH(QString, startPage);
    QFETCH(QString, fetch);
    QCOMPARE(setScreenReader(true), QString());

    BuiltProgram program(binary, application);
    program.start();
    if (QTest::currentTestFailed())
        return;

    // Only the page shown is read: not the spare made ready beneath it, which
    // lays out this text, nor the page left. The reads go on a moment, so
    // that a page that shows for a while counts.
    const QString spare = QStringLiteral("Lumora 最新地址");
    bool found = false;
    const QString atStart = readProgram(application, startPage, found, timeouts::quietOfProgram);
    QVERIFY2(found, qPrintable(atStart));
    QCOMPARE(documentsIn(atStart), QStringLiteral("'首页'"));
    QVERIFY2(!atStart.contains(spare), qPrintable(atStart));
    for (const QString &line : shown)
        QVERIFY2(atStart.contains(line), qPrintable(line + QStringLiteral(" in:\n") + atStart));
    for (const QString &line : notShown)
        QVERIFY2(!atStart.contains(line), qPrintable(line + QStringLiteral(" in:\n") + atStart));

    struct Fetch
    {
        QByteArray page;
        QString heading;
        QString text;
        QString documents;
    };
    const QList<Fetch> fetches{{addressPage, QStringLiteral("最新地址"), QStringLiteral("forum.example.org"),
                                QStringLiteral("'latest'")},
                               {secondAddressPage, QStringLiteral("备用地址"),
                                QStringLiteral("mirror.example.net"), QStringLiteral("'mirror'")}};
    QString textBefore;
    for (qsizetype each = 0; each < fetches.size(); ++each) {
        const Fetch &now = fetches[each];
        host1_->route("/redir.php", Reply::page(now.page));
        // Pressed once the fetch before has given the button back.
        const QString ready = readProgram(application, QStringLiteral("push button | ") + fetch, found);
        QVERIFY2(found, qPrintable(ready));
        // The server answers from this test's event loop, which a read holds:
        // each read waits until the request has been answered.
        QVERIFY(pressButton(application, fetch));
        QTRY_COMPARE_WITH_TIMEOUT(host1_->requestsFor("/redir.php").size(), each + 1, timeouts::request);
        const QString fetched = readProgram(application, now.text, found, timeouts::quietOfProgram);
        QVERIFY2(found, qPrintable(fetched));
        QCOMPARE(documentsIn(fetched), now.documents);
        QVERIFY2(fetched.contains(QStringLiteral("heading | ") + now.heading), qPrintable(fetched));
        QVERIFY2(!fetched.contains(spare), qPrintable(fetched));
        // The page left is not read either.
        if (!textBefore.isEmpty())
            QVERIFY2(!fetched.contains(textBefore), qPrintable(fetched));
        textBefore = now.text;
    }
}

void TestScreenReader::pageIsReadOnlyOnceAScreenReaderRuns()
{
    // Other assistive technology may run: the desktop's accessibility is on,
    // only the screen reader is not.
    QCOMPARE(setScreenReader(false), QString());
    const QString lite = QStringLiteral("mirrorboard-lite");
    BuiltProgram program(QStringLiteral(MIRRORBOARD_LITE_BINARY), lite);
    program.start();
    if (QTest::currentTestFailed())
        return;

    bool found = false;
    const QString atStart = readProgram(lite, QStringLiteral("push button | 获取地址3"), found);
    QVERIFY2(found, qPrintable(atStart));
    QVERIFY2(atStart.contains(QStringLiteral("document web | \n")), qPrintable(atStart));
    QVERIFY2(!atStart.contains(QStringLiteral("使用小提示")), qPrintable(atStart));

    // A page that was clicked hands the next fetch to a page of its own.
    clickInWindow(program.window(), QPoint(200, 200));
    QVERIFY(pressButton(lite, QStringLiteral("一键获取地址")));
    QTRY_COMPARE_WITH_TIMEOUT(host1_->requestsFor("/redir.php").size(), 1, 20000);
    const QString fetched = readProgram(lite, QStringLiteral("最新地址获取完成！"), found);
    QVERIFY2(found, qPrintable(fetched));
    QVERIFY2(fetched.contains(QStringLiteral("document web | \n")), qPrintable(fetched));
    QVERIFY2(!fetched.contains(QStringLiteral("forum.example.org")), qPrintable(fetched));

    QCOMPARE(setScreenReader(true), QString());
    const QString read = readProgram(lite, QStringLiteral("forum.example.org"), found);
    QVERIFY2(found, qPrintable(read));
    QVERIFY2(read.contains(QStringLiteral("document web | latest")), qPrintable(read));
}

// No GUI application is needed here, as the windows belong to the started programs.
QTEST_GUILESS_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
