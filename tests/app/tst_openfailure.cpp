#include "app/openfailure.h"

#include "shell/desktop.h"
#include "tests/support/openerstandin.h"
#include "tests/support/testhelpers.h"
#include "tests/support/timeouts.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Closes each message box that comes up, from inside its modal loop, and
// notes its title and text.
class BoxWatch final : public QObject
{
public:
    BoxWatch()
    {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen << box->windowTitle() + QLatin1Char('|') + box->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        poll_.start(10);
    }
    QStringList seen;

private:
    QTimer poll_;
};

} // namespace

// The box that stands in for a browser that could not be opened.
class TestOpenFailure : public QObject
{
    Q_OBJECT
private slots:
    void namesTheAddressToCopy_data();
    void namesTheAddressToCopy();
    void shownWhenOpenerFails_data();
    void shownWhenOpenerFails();
};

void TestOpenFailure::namesTheAddressToCopy_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("shown");

    QTest::newRow("update page") << QUrl(QStringLiteral("http://127.0.0.1:8081/update.php?v=2.10"))
                                 << QStringLiteral("http://127.0.0.1:8081/update.php?v=2.10");
    QTest::newRow("download list") << QUrl(QStringLiteral("http://example.net/p/tesselvantor/downloads/list"))
                                   << QStringLiteral("http://example.net/p/tesselvantor/downloads/list");
    // As the opener would have been given it: what a browser's address bar takes.
    QTest::newRow("query with a space") << QUrl(QStringLiteral("http://example.net/a b?q=中"))
                                        << QStringLiteral("http://example.net/a%20b?q=%E4%B8%AD");
    // The longest the opener is handed, whole, to be copied.
    const QString start = QStringLiteral("http://example.net/?q=");
    const QString longest = start + QString(shell::longestOpenableAddress - start.size(), QLatin1Char('q'));
    QTest::newRow("as long as can be opened") << QUrl(longest) << longest;
}

void TestOpenFailure::namesTheAddressToCopy()
{
    QFETCH(QUrl, url);
    QFETCH(QString, shown);

    QWidget owner;
    owner.setWindowTitle(QStringLiteral("程序更新"));
    owner.show();
    QString text;
    QString title;
    QString copied;
    // Shown, as only a box on the screen can be selected from.
    onNextMessageBox([&](QMessageBox *box) {
        QVERIFY(box);
        text = box->text();
        title = box->windowTitle();
        // Selected by the keyboard and copied, as a user would take it to a browser.
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (label && (label->textInteractionFlags() & Qt::TextSelectableByMouse)) {
            label->setFocus();
            QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
            copied = QApplication::clipboard()->text();
        }
        QTest::keyClick(box, Qt::Key_Escape);
    });
    app::tellOpenFailed(&owner, url);

    QCOMPARE(title, QStringLiteral("程序更新"));
    QVERIFY2(text.endsWith(QLatin1Char('\n') + shown), qPrintable(text));
    QVERIFY2(copied.contains(shown), qPrintable(copied));
}

void TestOpenFailure::shownWhenOpenerFails_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<OpenerStandIn::Hold>("hold");
    QTest::addColumn<bool>("box");

    // -1: no xdg-open on the path.
    QTest::newRow("no xdg-open") << -1 << OpenerStandIn::Hold::No << true;
    QTest::newRow("xdg-open opens it") << 0 << OpenerStandIn::Hold::No << false;
    QTest::newRow("xdg-open finds no browser") << 3 << OpenerStandIn::Hold::No << true;
    QTest::newRow("the browser failed") << 4 << OpenerStandIn::Hold::No << true;
    QTest::newRow("running the browser, which ends well") << 0 << OpenerStandIn::Hold::UntilReleased << false;
    QTest::newRow("running the browser, which fails") << 4 << OpenerStandIn::Hold::UntilReleased << true;
}

// As each program's window has it: a press opens an address on the real
// desktop, whose failure puts the box over the window.
void TestOpenFailure::shownWhenOpenerFails()
{
    QFETCH(int, status);
    QFETCH(OpenerStandIn::Hold, hold);
    QFETCH(bool, box);

    QTemporaryDir emptyFolder;
    std::unique_ptr<OpenerStandIn> standIn;
    if (status >= 0)
        standIn = std::make_unique<OpenerStandIn>(status, hold);
    shell::SystemDesktop desktop(
        leaveDesktopSessionWithPath(standIn ? standIn->folder() : emptyFolder.path()));

    const QString address = QStringLiteral("http://127.0.0.1:8081/update.php?v=2.10");
    QWidget window;
    window.setWindowTitle(QStringLiteral("程序更新"));
    auto *open = new QPushButton(QStringLiteral("快速更新"), &window);
    auto *other = new QPushButton(QStringLiteral("退出"), &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(open);
    layout->addWidget(other);
    int otherPresses = 0;
    connect(open, &QPushButton::clicked, &window, [&] { shell::open(desktop, address); });
    connect(other, &QPushButton::clicked, &window, [&] { ++otherPresses; });
    desktop.whenNoOpener([&window](const QUrl &url) { app::tellOpenFailed(&window, url); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    BoxWatch watch;

    QTest::mouseClick(open, Qt::LeftButton);
    if (standIn)
        QTRY_COMPARE(standIn->calls(), QStringList{OpenerStandIn::call(address)});
    if (hold == OpenerStandIn::Hold::UntilReleased) {
        // The press was over long before the opener ends, and the window goes
        // on while it runs.
        QCOMPARE(standIn->ended(), 0);
        QTest::mouseClick(other, Qt::LeftButton);
        QTRY_COMPARE(otherPresses, 1);
        nothingMoreHappens();
        QCOMPARE(standIn->ended(), 0);
        QCOMPARE(watch.seen, QStringList());
        standIn->release();
    }
    if (standIn)
        QTRY_COMPARE(standIn->ended(), 1);
    if (box) {
        QTRY_COMPARE(watch.seen.size(), 1);
        QVERIFY2(watch.seen.first().startsWith(QStringLiteral("程序更新|")), qPrintable(watch.seen.first()));
        QVERIFY2(watch.seen.first().endsWith(QLatin1Char('\n') + address), qPrintable(watch.seen.first()));
    }
    nothingMoreHappens();
    QCOMPARE(watch.seen.size(), box ? 1 : 0);
    // Closed, the box leaves the window as usable as before.
    QTest::mouseClick(other, Qt::LeftButton);
    QCOMPARE(otherPresses, hold == OpenerStandIn::Hold::UntilReleased ? 2 : 1);
}

QTEST_MAIN(TestOpenFailure)
#include "tst_openfailure.moc"
