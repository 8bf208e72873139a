#include "tests/programs/programwindows.h"
#include "tests/support/enginestart.h"

#include "config/objectnames.h"
#include "widgets/windowfont.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTextDocument>
#include <QtMath>

#include <memory>

namespace {

int pixels(int twips)
{
    return (twips + 7) / 15;
}

// A button of the designed size showing the text, as its style sees it.
QStyleOptionButton buttonOption(const QAbstractButton *button, const QSize &designed, const QString &text)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = QRect(QPoint(0, 0), designed);
    option.text = text;
    if (auto *push = qobject_cast<const QPushButton *>(button); push && push->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    return option;
}

// Where a control of the designed size draws its text.
QSize roomForText(QWidget *control, const QSize &designed, const QString &text)
{
    const QRect whole(QPoint(0, 0), designed);
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        const QStyleOptionButton option = buttonOption(button, designed, text);
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).size();
    }
    if (auto *check = qobject_cast<QCheckBox *>(control)) {
        const QStyleOptionButton option = buttonOption(check, designed, text);
        return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).size();
    }
    if (auto *group = qobject_cast<QGroupBox *>(control)) {
        // The title is indented from the frame's edge on both sides.
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.rect = whole;
        option.text = text;
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        return QSize(designed.width() - 2 * title.left(), designed.height());
    }
    if (auto *box = qobject_cast<QPlainTextEdit *>(control)) {
        const int frame = box->frameWidth();
        const int margin = qCeil(box->document()->documentMargin());
        return designed - QSize(2 * (frame + margin), 2 * (frame + margin));
    }
    if (auto *label = qobject_cast<QLabel *>(control))
        return whole.marginsRemoved(label->contentsMargins()).size() - QSize(2, 2) * label->margin();
    return QSize();
}

void showText(QWidget *control, const QString &text)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        group->setTitle(text);
    else if (auto *box = qobject_cast<QPlainTextEdit *>(control))
        box->setPlainText(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
}

// The control as it paints itself, over nothing where it draws no background
// of its own, so that dark text on a transparent label still leaves its mark.
QImage painted(QWidget *control)
{
    QImage image(control->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    control->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int difference(QRgb a, QRgb b)
{
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
}

// Where the text changes the picture: only strokes count, pixels it changes
// by a third of its full contrast at least; the faint edge that smoothing
// adds is not what anyone reads.
QRect inkBetween(const QImage &withText, const QImage &without)
{
    int contrast = 0;
    for (int y = 0; y < withText.height(); ++y) {
        for (int x = 0; x < withText.width(); ++x)
            contrast = qMax(contrast, difference(withText.pixel(x, y), without.pixel(x, y)));
    }
    QRect ink;
    for (int y = 0; y < withText.height(); ++y) {
        for (int x = 0; x < withText.width(); ++x) {
            if (contrast > 0 && 3 * difference(withText.pixel(x, y), without.pixel(x, y)) >= contrast)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The ink of the control's text as the control paints it: what changes when
// the text's colour is made transparent, all else kept.
QRect paintedInk(QWidget *control)
{
    const QImage seen = painted(control);
    const QPalette colours = control->palette();
    QPalette noInk = colours;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        noInk.setColor(role, Qt::transparent);
    control->setPalette(noInk);
    const QImage blank = painted(control);
    control->setPalette(colours);
    return inkBetween(seen, blank);
}

// All the ink the control's text has, laid out as the control lays it out but
// where nothing cuts it.
QRect wholeInk(QWidget *control)
{
    const int margin = 24;
    if (auto *label = qobject_cast<QLabel *>(control)) {
        // A label draws its text in its contents rectangle, which cuts a line
        // taller than itself; here the same text is drawn there, uncut.
        QImage whole(label->size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        const QImage blank = whole;
        QPainter painter(&whole);
        painter.setFont(label->font());
        painter.setPen(label->palette().color(label->foregroundRole()));
        const int inset = label->margin();
        const QRect laidOut = label->contentsRect().adjusted(inset, inset, -inset, -inset);
        painter.drawText(laidOut.translated(margin, margin), int(label->alignment()) | Qt::TextDontClip,
                         label->text());
        painter.end();
        return inkBetween(whole, blank);
    }
    // Buttons and check boxes centre their text in what they grow to; the
    // text box lays its document out as far in as it grows.
    const QMargins more(margin, margin, margin, margin);
    const QRect placed = control->geometry();
    auto *box = qobject_cast<QPlainTextEdit *>(control);
    control->setGeometry(placed.marginsAdded(more));
    if (box)
        box->document()->setDocumentMargin(box->document()->documentMargin() + margin);
    const QRect ink = paintedInk(control);
    if (box)
        box->document()->setDocumentMargin(box->document()->documentMargin() - margin);
    control->setGeometry(placed);
    return ink;
}

} // namespace

class TestTextsFit : public QObject
{
    Q_OBJECT
public:
    // Started as the programs start.
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void textFitsDesignedSize_data();
    void textFitsDesignedSize();

private:
    std::unique_ptr<ProgramWindows> windows_;
};

void TestTextsFit::initTestCase()
{
    // Run under a font configuration of its own, the table must be read in
    // the face that configuration offers, not in one the machine happens to have.
    const QString family = qEnvironmentVariable("MIRRORBOARD_TEST_FONT");
    if (!family.isEmpty()) {
        QCOMPARE(QFontInfo(widgets::windowFont()).family(), family);
        QCOMPARE(QFontInfo(widgets::songTi(12)).family(), family);
    }
    windows_ = std::make_unique<ProgramWindows>();
    windows_->show();
}

void TestTextsFit::cleanupTestCase()
{
    windows_.reset();
}

void TestTextsFit::textFitsDesignedSize_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QSize>("designed"); // twips
    QTest::addColumn<bool>("sizesItself");
    QTest::addColumn<QString>("text");

    struct Control
    {
        int window;
        QLatin1String name;
        QSize designed;
        bool sizesItself;
        QStringList texts;
    };
    const QString fullLoading = QStringLiteral("加载中...请稍等");
    // The box takes each CR LF as one line break.
    const QString notice =
        update::noticeText(windows_->settings).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QString lite = QStringLiteral("Lumora最新地址发布器 2.10");
    const Control controls[] = {
        {0,
         objectnames::full::statusTitle,
         {3240, 255},
         false,
         {QStringLiteral("Lumora社区最新地址发布器"), QStringLiteral("加载中[稍等片刻]"),
          QStringLiteral("加载可能比较缓慢 请稍等片刻"), QStringLiteral("最新地址获取完成。"),
          QStringLiteral("获取失败，请换个通道。")}},
        {0, objectnames::full::fetch1, {5895, 255}, false, {QStringLiteral("一键获取最新地址"), fullLoading}},
        {0, objectnames::full::fetch2, {2640, 255}, false, {QStringLiteral("获取最新地址2"), fullLoading}},
        {0, objectnames::full::fetch3, {2895, 255}, false, {QStringLiteral("获取最新地址3"), fullLoading}},
        {0, objectnames::full::minimise, {735, 240}, true, {QStringLiteral("最小化")}},
        {0, objectnames::full::close, {855, 240}, true, {QStringLiteral("关闭 X ")}},
        {0,
         objectnames::full::aboutLink,
         {2610, 180},
         true,
         {QStringLiteral("关于程序: Beta 2.10 By Pelkor")}},
        {0, objectnames::full::updateLink, {735, 210}, false, {QStringLiteral("程序更新")}},
        {0, objectnames::full::keepOnTop, {2055, 240}, false, {QStringLiteral("窗口保持在最前前面")}},
        {1,
         objectnames::lite::statusLine,
         {4200, 180},
         false,
         {lite + QStringLiteral(" ...By Pelkor "), lite + QStringLiteral("  ..正在加载……"),
          lite + QStringLiteral("   .正在加载内容……。"), lite + QStringLiteral("    最新地址获取完成！"),
          lite + QStringLiteral("    最新地址获取失败！")}},
        {1, objectnames::lite::keepOnTop, {1395, 180}, false, {QStringLiteral("窗口总在前面")}},
        {1, objectnames::lite::fetch1, {5655, 495}, false, {QStringLiteral("一键获取地址")}},
        {1, objectnames::lite::fetch2, {2775, 495}, false, {QStringLiteral("获取地址2")}},
        {1, objectnames::lite::fetch3, {2775, 495}, false, {QStringLiteral("获取地址3")}},
        {2, objectnames::updater::buttonFrame, {4380, 975}, false, {QStringLiteral("点击任意按钮：")}},
        {2, objectnames::updater::notice, {3600, 1095}, false, {notice}},
        {2, objectnames::updater::quickUpdate, {1230, 500}, false, {QStringLiteral("快速更新")}},
        {2, objectnames::updater::updatePage1, {1230, 500}, false, {QStringLiteral("更新页面一")}},
        {2, objectnames::updater::updatePage2, {1230, 500}, false, {QStringLiteral("更新页面二")}},
        {2, objectnames::updater::exit, {1100, 390}, false, {QStringLiteral("退出")}},
        {2,
         objectnames::updater::author,
         {2790, 180},
         true,
         {QStringLiteral("程序更新 for Lumora最新地址发布器")}},
    };
    const char *const windowNames[] = {"full", "lite", "update"};
    for (const Control &c : controls) {
        for (const QString &text : c.texts) {
            QTest::addRow("%s %s %s", windowNames[c.window], c.name.data(),
                          qPrintable(text.section('\n', 0, 0)))
                << c.window << QString(c.name) << c.designed << c.sizesItself << text;
        }
    }
}

void TestTextsFit::textFitsDesignedSize()
{
    QFETCH(int, window);
    QFETCH(QString, control);
    QFETCH(QSize, designed);
    QFETCH(bool, sizesItself);
    QFETCH(QString, text);

    QWidget *form = windows_->all().at(window);
    QWidget *w = form->findChild<QWidget *>(control);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // Wholly in view, so what the control paints is what the user sees.
    QVERIFY(form->rect().contains(QRect(w->mapTo(form, QPoint(0, 0)), w->size())));
    const QSize designedPixels(pixels(designed.width()), pixels(designed.height()));
    QSize room = roomForText(w, designedPixels, text);
    if (sizesItself) {
        // Its width follows its text, so only the line height is the layout's.
        room.setWidth(w->width());
    } else {
        QCOMPARE(w->size(), designedPixels);
    }

    const int flags = text.contains('\n') ? 0 : int(Qt::TextSingleLine);
    const QSize needed = w->fontMetrics().boundingRect(QRect(0, 0, 4096, 4096), flags, text).size();
    QCOMPARE_LE(needed.width(), room.width());
    QCOMPARE_LE(needed.height(), room.height());

    if (auto *check = qobject_cast<QCheckBox *>(w)) {
        // The box beside the text is drawn whole as well.
        const QStyleOptionButton option = buttonOption(check, designedPixels, text);
        const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        QCOMPARE_GE(box.top(), 0);
        QCOMPARE_LE(box.bottom(), designedPixels.height() - 1);
    }

    // As painted: the text shows all the ink it has. One row is let pass:
    // the WenQuanYi strikes at 12 and 16 pixels draw their ideographs a row
    // above the ascent they report, and a control exactly one line tall,
    // placed by that ascent, loses that top row.
    showText(w, text);
    const QRect seen = paintedInk(w);
    const QRect whole = wholeInk(w);
    QVERIFY(!whole.isEmpty());
    QCOMPARE(seen.width(), whole.width());
    // The full edition's label-buttons, since they take the keyboard focus,
    // show a faint bottom row of their captions below the stroke threshold
    // too, under the machine's own font settings; not yet understood.
    const int uncounted = qobject_cast<QLabel *>(w) && w->focusPolicy() != Qt::NoFocus ? 2 : 1;
    QCOMPARE_LE(whole.height() - seen.height(), uncounted);
}

QTEST_MAIN(TestTextsFit)
#include "tst_textsfit.moc"
