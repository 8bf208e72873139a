#include "tests/support/builtprogram.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/timeouts.h"
#include "tests/support/xtools.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

namespace {

// What the first channel's host serves: a page of one colour, edge to edge.
const QColor pageBackground(0x20, 0x60, 0xA0);

// The smallest rectangle holding every pixel of a colour.
QRect boxOf(const QImage &shot, const QColor &colour)
{
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The colours of a line of pixels, each once, in the order met.
QString coloursAlong(const QImage &shot, const QPoint &from, const QPoint &step, int count)
{
    QStringList colours;
    for (QPoint at = from; count > 0; at += step, --count) {
        const QString name = shot.pixelColor(at).name();
        if (!colours.contains(name))
            colours << name;
    }
    return colours.join(QLatin1Char(' '));
}

} // namespace

// The lite edition run at the desktop's scale factors, its page read as the
// screen shows it, in device pixels.
class TestScaledLitePage : public QObject
{
    Q_OBJECT
private slots:
    void pageFilledToItsEdges_data();
    void pageFilledToItsEdges();
};

void TestScaledLitePage::pageFilledToItsEdges_data()
{
    QTest::addColumn<QString>("scale");
    // The page's 377 x 265 pixels are 471.25 x 331.25 device pixels.
    QTest::newRow("1.25: width and height rounded down") << QStringLiteral("1.25");
    QTest::newRow("1.2: width rounded down") << QStringLiteral("1.2");
    QTest::newRow("1.5: rounded up") << QStringLiteral("1.5");
    QTest::newRow("2: whole") << QStringLiteral("2");
}

void TestScaledLitePage::pageFilledToItsEdges()
{
    QFETCH(QString, scale);
    LoopbackServer host(8081);
    if (QTest::currentTestFailed())
        return;
    host.route("/redir.php", Reply::page("<html><body style='margin:0;background:#2060A0'></body></html>"));

    BuiltProgram built(QStringLiteral(LITE_PROGRAM), QStringLiteral("mirrorboard-lite"));
    built.setEnvironment(QStringLiteral("QT_SCALE_FACTOR"), scale);
    built.start();
    if (QTest::currentTestFailed())
        return;
    // The first fetch control has the focus as the window comes up.
    built.pressKeys(QStringLiteral("Return"));

    const QRect client = windowGeometry(built.window()).client;
    QImage shot;
    const auto pageMiddle = [&] {
        shot = QGuiApplication::primaryScreen()
                   ->grabWindow(0, client.x(), client.y(), client.width(), client.height())
                   .toImage();
        return shot.pixelColor(client.width() / 2, client.height() / 3);
    };
    QTRY_COMPARE_WITH_TIMEOUT(pageMiddle(), pageBackground, timeouts::load);

    // Past the page's right and bottom edges lies the window's own
    // background, all along them: no line the engine left unpainted.
    const QRect page = boxOf(shot, pageBackground);
    const QString window = shot.pixelColor(page.right() + 3, page.center().y()).name();
    QCOMPARE(coloursAlong(shot, QPoint(page.right() + 1, page.top()), QPoint(0, 1), page.height()), window);
    QCOMPARE(coloursAlong(shot, QPoint(page.left(), page.bottom() + 1), QPoint(1, 0), page.width()), window);
    QCOMPARE(shot.pixelColor(page.bottomRight()), pageBackground);
}

QTEST_MAIN(TestScaledLitePage)
#include "tst_scaled.moc"
