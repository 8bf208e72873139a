/*
 * Checks the message shown when an address could not be opened: its title, the address on the last
 * line, and that the text can be copied by keyboard. Each data row pairs a URL with the text
 * expected for it. The box blocks its caller, so a closer set up beforehand reads and copies from
 * it while it is open, and the comparisons follow once the call has returned.
 */
#include "app/openfailure.h"

#include "tests/support/testhelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

// The box that stands in for a browser nobody could start.
class TestOpenFailure : public QObject
{
    Q_OBJECT
private slots:
    void namesTheAddressToCopy_data();
    void namesTheAddressToCopy();
};

void TestOpenFailure::namesTheAddressToCopy_data()
{
    // QFETCH finds the columns by these names and types, so both must match the test below.
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("shown");

    QTest::newRow("update page") << QUrl(QStringLiteral("http://127.0.0.1:8081/update.php?v=2.10"))
                                 << QStringLiteral("http://127.0.0.1:8081/update.php?v=2.10");
    QTest::newRow("download list") << QUrl(QStringLiteral("http://example.net/p/tesselvantor/downloads/list"))
                                   << QStringLiteral("http://example.net/p/tesselvantor/downloads/list");
    // As the opener would have been given it: what a browser's address bar takes.
    QTest::newRow("query with a space") << QUrl(QStringLiteral("http://example.net/a b?q=中"))
                                        << QStringLiteral("http://example.net/a%20b?q=%E4%B8%AD");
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
    // The texts are copied out here because the box is looked at only while it is open. If none
    // appears, they stay empty and the checks at the end fail.
    MessageBoxCloser closer(MessageBoxCloser::By::Escape, [&](QMessageBox *box) {
        text = box->text();
        title = box->windowTitle();
        // Selected by the keyboard and copied, as a user would take it to a browser.
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        // A failed QVERIFY leaves only this lambda; the test goes on, with `copied` still empty.
        QVERIFY(label);
        QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        label->setFocus();
        // Select all, then copy: the clipboard gets the whole message, hence `contains` and not
        // equality below.
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->text();
    });
    app::tellOpenFailed(&owner, url);

    QCOMPARE(title, QStringLiteral("程序更新"));
    // The line break before the address is part of the check: it must stand on a line of its own,
    // with nothing after it.
    QVERIFY2(text.endsWith(QLatin1Char('\n') + shown), qPrintable(text));
    QVERIFY2(copied.contains(shown), qPrintable(copied));
}

QTEST_MAIN(TestOpenFailure)
#include "tst_openfailure.moc"
