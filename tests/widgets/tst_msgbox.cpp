#include "widgets/msgbox.h"

#include "tests/support/testhelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace {

enum class Closing {
    ByOk,
    ByEscape,
    ByCloseBox, // the window manager asks the box to close
};

// Mixes both line endings and a tag: each CRLF must become one LF, so "\n\r\n" ends up as "\n\n",
// while the tag stays literal because the box shows plain text.
const QString prompt = QStringLiteral("第一行\r\n<b>second</b>\n\r\nlast");
const QString shownText = QStringLiteral("第一行\n<b>second</b>\n\nlast");

} // namespace

Q_DECLARE_METATYPE(Closing)

// The one message box all three windows show, as the user sees it, and the
// seam through which the other tests answer it unshown.
class TestMsgBox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void shownBoxIsAnsweredOk_data();
    void shownBoxIsAnsweredOk();
    void answeredBoxIsNotShown();

private:
    QWidget *owner_ = nullptr;
};

void TestMsgBox::init()
{
    owner_ = new QWidget;
    owner_->resize(200, 100);
    owner_->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner_));
}

void TestMsgBox::cleanup()
{
    widgets::clearNextMessageBoxAnswer();
    delete owner_;
}

void TestMsgBox::shownBoxIsAnsweredOk_data()
{
    QTest::addColumn<Closing>("closing");
    QTest::newRow("OK") << Closing::ByOk;
    QTest::newRow("Escape") << Closing::ByEscape;
    QTest::newRow("close box") << Closing::ByCloseBox;
}

void TestMsgBox::shownBoxIsAnsweredOk()
{
    QFETCH(Closing, closing);
    bool seen = false;
    widgets::MessageBoxContent shown;
    onNextMessageBox([&](QMessageBox *box) {
        if (!box)
            return;
        seen = box->isVisible();
        shown = {box->parentWidget(),
                 box->windowTitle(),
                 box->text(),
                 box->textFormat(),
                 box->icon(),
                 box->standardButtons(),
                 box->standardButton(box->defaultButton()),
                 box->standardButton(box->escapeButton()),
                 box->windowModality()};
        if (closing == Closing::ByOk)
            box->button(QMessageBox::Ok)->click();
        else if (closing == Closing::ByEscape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });

    QCOMPARE(widgets::showMessageBox(owner_, prompt, QStringLiteral("标题")), QMessageBox::Ok);
    QVERIFY(seen);
    QCOMPARE(shown.owner, owner_);
    QCOMPARE(shown.title, QStringLiteral("标题"));
    QCOMPARE(shown.text, shownText);
    QCOMPARE(shown.textFormat, Qt::PlainText);
    QCOMPARE(shown.icon, QMessageBox::NoIcon);
    QCOMPARE(shown.buttons, QMessageBox::Ok);
    QCOMPARE(shown.defaultButton, QMessageBox::Ok);
    QCOMPARE(shown.modality, Qt::ApplicationModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestMsgBox::answeredBoxIsNotShown()
{
    QList<widgets::MessageBoxContent> seen;
    QList<QWidget *> modalWhileSeen;
    widgets::setNextMessageBoxAnswer(QMessageBox::Ok, [&](const widgets::MessageBoxContent &box) {
        seen.append(box);
        modalWhileSeen.append(QApplication::activeModalWidget());
    });

    QCOMPARE(widgets::showMessageBox(owner_, prompt, QStringLiteral("标题")), QMessageBox::Ok);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(modalWhileSeen, QList<QWidget *>{nullptr});
    QCOMPARE(seen[0].owner, owner_);
    QCOMPARE(seen[0].title, QStringLiteral("标题"));
    QCOMPARE(seen[0].text, shownText);
    QCOMPARE(seen[0].textFormat, Qt::PlainText);
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(seen[0].buttons, QMessageBox::Ok);
    QCOMPARE(seen[0].defaultButton, QMessageBox::Ok);
    QCOMPARE(seen[0].escapeButton, QMessageBox::Ok);
    QCOMPARE(seen[0].modality, Qt::ApplicationModal);

    // One answer, one box: the next is shown again.
    bool shown = false;
    onNextMessageBox([&](QMessageBox *box) {
        shown = box && box->isVisible();
        if (box)
            box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(widgets::showMessageBox(owner_, prompt, QStringLiteral("标题")), QMessageBox::Ok);
    QVERIFY(shown);
    QCOMPARE(seen.size(), 1);
}

QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
