#include "shell/desktop.h"

#include "tests/support/openerstandin.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The real desktop's "open" on Linux: xdg-open from the path, and a word to
// the program when there is none.
class TestSystemDesktop : public QObject
{
    Q_OBJECT
private slots:
    void tellsWhenNoOpenerStarts_data();
    void tellsWhenNoOpenerStarts();
};

void TestSystemDesktop::tellsWhenNoOpenerStarts_data()
{
    QTest::addColumn<int>("opener");
    QTest::addColumn<bool>("told");

    QTest::newRow("no xdg-open on the path") << -1 << true;
    QTest::newRow("xdg-open opens it") << int(OpenerStandIn::Outcome::Succeeds) << false;
    // It started: whatever it says about failing is its own.
    QTest::newRow("xdg-open fails") << int(OpenerStandIn::Outcome::Fails) << false;
}

void TestSystemDesktop::tellsWhenNoOpenerStarts()
{
    QFETCH(int, opener);
    QFETCH(bool, told);

    QTemporaryDir emptyFolder;
    std::unique_ptr<OpenerStandIn> standIn;
    if (opener >= 0)
        standIn = std::make_unique<OpenerStandIn>(OpenerStandIn::Outcome(opener));
    const QString path = standIn ? standIn->folder() : emptyFolder.path();
    leaveDesktopSession(path);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    leaveDesktopSession(environment, path);

    shell::SystemDesktop desktop(environment);
    QList<QUrl> tellings;
    desktop.whenNoOpener([&](const QUrl &url) { tellings << url; });
    const QUrl address(QStringLiteral("http://127.0.0.1:8081/update.php?v=2.10"));
    shell::open(desktop, address.toString());

    QCOMPARE(tellings, told ? QList<QUrl>{address} : QList<QUrl>());
    if (standIn)
        QTRY_COMPARE(standIn->calls(), QStringList{OpenerStandIn::call(address.toString())});
}

QTEST_GUILESS_MAIN(TestSystemDesktop)
#include "tst_desktop.moc"
