#include "shell/desktop.h"

#include "tests/support/openerstandin.h"
#include "tests/support/testhelpers.h"
#include "tests/support/timeouts.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QUrl address(QStringLiteral("http://127.0.0.1:8081/update.php?v=2.10"));

// An address of `length` bytes as the opener gets it, or a few less: its
// query filled with as many `filler` as fit.
QString addressOfLength(qsizetype length, const QString &filler = QStringLiteral("a"))
{
    const QString start = QStringLiteral("http://127.0.0.1:9/to?q=");
    const qsizetype fillerBytes = QUrl(start + filler).toString(QUrl::FullyEncoded).size() - start.size();
    return start + filler.repeated((length - start.size()) / fillerBytes);
}

} // namespace

// The real desktop's "open" on Linux: xdg-open from the path, left to run on
// its own, and a word to the program when the address was not opened.
class TestSystemDesktop : public QObject
{
    Q_OBJECT
private slots:
    void opensAddressesOfUpToLongest_data();
    void opensAddressesOfUpToLongest();
    void longestAddressReachesOpenerWhole();
    void tellsWhenNotOpened_data();
    void tellsWhenNotOpened();
    void tellsWhenNoOpenerStarts();
    void startsOpenerWithEnvironmentGiven();

private:
    QTemporaryDir emptyFolder_;
};

void TestSystemDesktop::opensAddressesOfUpToLongest_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("opened");

    const qsizetype longest = shell::longestOpenableAddress;
    QTest::newRow("as long as can be opened") << addressOfLength(longest) << true;
    QTest::newRow("a byte longer") << addressOfLength(longest + 1) << false;
    // Past what the system passes as one argument: no opener could start.
    QTest::newRow("128 KiB") << addressOfLength(qsizetype(128) * 1024) << false;
    QTest::newRow("200 KB") << addressOfLength(qsizetype(200) * 1000) << false;
    // Counted as sent: each of these characters is nine bytes once encoded.
    QTest::newRow("short in characters, long as sent")
        << addressOfLength(longest + 9, QStringLiteral("中")) << false;
    QTest::newRow("the same, as long as can be opened")
        << addressOfLength(longest, QStringLiteral("中")) << true;
}

// Dropped before any opener sees it, and nothing told: only a page made to
// harm holds such an address.
void TestSystemDesktop::opensAddressesOfUpToLongest()
{
    QFETCH(QString, candidate);
    QFETCH(bool, opened);

    RecordingDesktop desktop;
    shell::open(desktop, candidate);
    QCOMPARE(desktop.opened, opened ? QList<QUrl>{QUrl(candidate)} : QList<QUrl>());
}

void TestSystemDesktop::longestAddressReachesOpenerWhole()
{
    const QString longest = addressOfLength(shell::longestOpenableAddress);
    OpenerStandIn standIn(0);
    shell::SystemDesktop desktop(leaveDesktopSessionWithPath(standIn.folder()));
    QList<QUrl> tellings;
    desktop.whenNoOpener([&](const QUrl &url) { tellings << url; });

    shell::open(desktop, longest);
    QTRY_COMPARE(standIn.ended(), 1);
    QCOMPARE(standIn.calls(), QStringList{OpenerStandIn::call(longest)});
    nothingMoreHappens();
    QCOMPARE(tellings, QList<QUrl>());
}

void TestSystemDesktop::tellsWhenNotOpened_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<OpenerStandIn::Hold>("hold");
    QTest::addColumn<bool>("told");

    QTest::newRow("xdg-open opens it") << 0 << OpenerStandIn::Hold::No << false;
    QTest::newRow("no browser to open it with") << 3 << OpenerStandIn::Hold::No << true;
    QTest::newRow("the browser failed") << 4 << OpenerStandIn::Hold::No << true;
    // xdg-open waits while it runs a browser of its own choosing.
    QTest::newRow("running the browser, which ends well") << 0 << OpenerStandIn::Hold::UntilReleased << false;
    QTest::newRow("running the browser, which fails") << 4 << OpenerStandIn::Hold::UntilReleased << true;
}

void TestSystemDesktop::tellsWhenNotOpened()
{
    QFETCH(int, status);
    QFETCH(OpenerStandIn::Hold, hold);
    QFETCH(bool, told);

    OpenerStandIn standIn(status, hold);
    shell::SystemDesktop desktop(leaveDesktopSessionWithPath(standIn.folder()));
    QList<QUrl> tellings;
    desktop.whenNoOpener([&](const QUrl &url) { tellings << url; });

    shell::open(desktop, address.toString());
    // Nothing is said from inside the press, not even what is known at once.
    QCOMPARE(tellings, QList<QUrl>());
    QTRY_COMPARE(standIn.calls(), QStringList{OpenerStandIn::call(address.toString())});
    if (hold == OpenerStandIn::Hold::UntilReleased) {
        // A second press while the first opener runs starts its own.
        shell::open(desktop, address.toString());
        QTRY_COMPARE(standIn.calls(), QStringList(2, OpenerStandIn::call(address.toString())));
        nothingMoreHappens();
        QCOMPARE(standIn.ended(), 0);
        QCOMPARE(tellings, QList<QUrl>());
        standIn.release();
    }
    const int presses = hold == OpenerStandIn::Hold::UntilReleased ? 2 : 1;
    QTRY_COMPARE(standIn.ended(), presses);
    if (told) {
        QTRY_COMPARE(tellings, QList<QUrl>(presses, address));
    } else {
        nothingMoreHappens();
        QCOMPARE(tellings, QList<QUrl>());
    }
}

void TestSystemDesktop::tellsWhenNoOpenerStarts()
{
    shell::SystemDesktop desktop(leaveDesktopSessionWithPath(emptyFolder_.path()));
    QList<QUrl> tellings;
    desktop.whenNoOpener([&](const QUrl &url) { tellings << url; });

    shell::open(desktop, address.toString());
    QCOMPARE(tellings, QList<QUrl>());
    QTRY_COMPARE(tellings, QList<QUrl>{address});
    nothingMoreHappens();
    QCOMPARE(tellings, QList<QUrl>{address});
}

void TestSystemDesktop::startsOpenerWithEnvironmentGiven()
{
    OpenerStandIn standIn(0);
    QProcessEnvironment environment = leaveDesktopSessionWithPath(standIn.folder());
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/as-started"));
    // Start-up points the program's own home at the engine's.
    qputenv("HOME", "/tmp/engine-home");
    shell::SystemDesktop desktop(environment);

    shell::open(desktop, address.toString());
    QTRY_COMPARE(standIn.ended(), 1);
    QCOMPARE(standIn.variableOfLastCall(QStringLiteral("HOME")), QStringLiteral("/home/as-started"));
}

QTEST_GUILESS_MAIN(TestSystemDesktop)
#include "tst_desktop.moc"
