#include "browser/webbrowser.h"

#include "tests/browser/browserfixture.h"
#include "tests/browser/screenwatch.h"
#include "tests/support/timeouts.h"

#include <QColor>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Two pages of one colour each, their text in it too: whatever else the
// screen shows where the browser is was never either.
const QColor firstColour(0x20, 0x60, 0xc0);
const QColor secondColour(0x20, 0xa0, 0x40);

// How a page takes its colour: at once; drawn white at first, its text white
// too, and coloured by its own script a moment later; or coloured at once,
// then white for a moment (as long as the engine may draw a frame empty)
// from its second frame on.
enum class Drawing { AtOnce, Later, BlankedOnce };

QByteArray solidPage(const QColor &colour, const QByteArray &text, Drawing drawing)
{
    const QByteArray name = colour.name().toLatin1();
    const QByteArray style = "height:100%;overflow:hidden;background:" + name + ";color:" + name;
    const QByteArray white = "height:100%;overflow:hidden;color:white";
    const auto restyle = [](const QByteArray &to) {
        return "document.documentElement.setAttribute('style', '" + to + "')";
    };
    QByteArray first = style;
    QByteArray script;
    if (drawing == Drawing::Later) {
        first = white;
        script = "setTimeout(() => " + restyle(style) + ", 150)";
    } else if (drawing == Drawing::BlankedOnce) {
        script = "requestAnimationFrame(() => requestAnimationFrame(() => {" + restyle(white) +
                 "; setTimeout(() => " + restyle(style) + ", 50); }))";
    }
    return "<html style='" + first + "'><head><title>" + text + "</title></head><body><p>" + text + "</p>" +
           (script.isEmpty() ? QByteArray() : "<script>" + script + "</script>") + "</body></html>";
}

// Text drawn in its background's colour may come out a shade off it.
bool near(QRgb pixel, const QColor &colour)
{
    constexpr int shades = 4;
    return qAbs(qRed(pixel) - colour.red()) <= shades && qAbs(qGreen(pixel) - colour.green()) <= shades &&
           qAbs(qBlue(pixel) - colour.blue()) <= shades;
}

// "first", "second", both where one frame is half flushed, else the colour
// and share of what is neither.
QString lookOf(const QImage &frame)
{
    constexpr int step = 7;
    int first = 0;
    int second = 0;
    int other = 0;
    QRgb otherColour = 0;
    for (int y = step / 2; y < frame.height(); y += step) {
        for (int x = step / 2; x < frame.width(); x += step) {
            const QRgb pixel = frame.pixel(x, y);
            if (near(pixel, firstColour)) {
                ++first;
            } else if (near(pixel, secondColour)) {
                ++second;
            } else {
                if (!other)
                    otherColour = pixel;
                ++other;
            }
        }
    }
    if (other)
        return QStringLiteral("%1 in %2 of %3 points")
            .arg(QColor(otherColour).name())
            .arg(other)
            .arg(first + second + other);
    if (first && second)
        return QStringLiteral("both");
    return first ? QStringLiteral("first") : QStringLiteral("second");
}

bool isPageLook(const QString &look)
{
    return look == QLatin1String("first") || look == QLatin1String("second") || look == QLatin1String("both");
}

} // namespace

Q_DECLARE_METATYPE(Drawing)

// What the screen shows while pages are fetched one after another: the page
// before, then the fetched page, and nothing in between.
class TestFrames : public BrowserFixture
{
    Q_OBJECT
private slots:
    void onlyThePageBeforeAndTheFetchedPage_data();
    void onlyThePageBeforeAndTheFetchedPage();
};

void TestFrames::onlyThePageBeforeAndTheFetchedPage_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("headerValue");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<Drawing>("drawing");

    QTest::newRow("pages that come at once") << QByteArray() << QByteArray() << 0 << Drawing::AtOnce;
    QTest::newRow("pages that come after a while") << QByteArray() << QByteArray() << 150 << Drawing::AtOnce;
    // Their first frames are as empty as a new page's.
    QTest::newRow("pages that draw nothing at first") << QByteArray() << QByteArray() << 0 << Drawing::Later;
    // As the engine may draw a document's second frame empty, whatever the
    // page does.
    QTest::newRow("pages that draw nothing for a while after their first frame")
        << QByteArray() << QByteArray() << 0 << Drawing::BlankedOnce;
    // The arrival script of ours is refused too: the history tells instead.
    QTest::newRow("pages that forbid scripts")
        << QByteArray("Content-Security-Policy") << QByteArray("script-src 'none'") << 0 << Drawing::AtOnce;
}

void TestFrames::onlyThePageBeforeAndTheFetchedPage()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, headerValue);
    QFETCH(int, delayMs);
    QFETCH(Drawing, drawing);
    const QList<QByteArray> paths{"/first", "/second"};
    const QList<QColor> colours{firstColour, secondColour};
    for (int i = 0; i < 2; ++i) {
        Reply reply = Reply::page(solidPage(colours[i], paths[i].mid(1), drawing));
        reply.delay = std::chrono::milliseconds(delayMs);
        if (!header.isEmpty())
            reply.headers.append(qMakePair(header, headerValue));
        server_->route(paths[i], reply);
    }
    // Drawn at once: what its page before shows is the empty page a browser
    // starts with.
    server_->route("/start", Reply::page(solidPage(firstColour, "first", Drawing::AtOnce)));
    QVERIFY(loadAndWait(server_->url(QStringLiteral("/start"))));

    ScreenWatch watch(quint32(browser_->window()->winId()),
                      QRect(browser_->mapTo(browser_->window(), QPoint(0, 0)), browser_->size()), lookOf);
    watch.start();
    QTRY_COMPARE_WITH_TIMEOUT(watch.latest(), QStringLiteral("first"), timeouts::reaction);
    // Enough fetches in a row for a look that shows on some of them only.
    constexpr int fetches = 24;
    for (int fetch = 1; fetch <= fetches; ++fetch) {
        const QString expected = QString::fromLatin1(paths[fetch % 2].mid(1));
        QVERIFY(loadAndWait(server_->url(QString::fromLatin1(paths[fetch % 2]))));
        QCOMPARE(completions_->last().first().toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(watch.latest(), expected, timeouts::reaction);
    }
    watch.finish();
    QCOMPARE(watch.errorString(), QString());

    // From the first page on screen; what came before was the empty page a
    // browser starts with.
    QStringList others;
    QList<ScreenWatch::Seen> seen = watch.seen();
    while (!seen.isEmpty() && seen.first().look != QLatin1String("first"))
        seen.removeFirst();
    for (const ScreenWatch::Seen &look : std::as_const(seen)) {
        if (!isPageLook(look.look))
            others << QStringLiteral("%1 for %2 frames, %3 ms after the first page")
                          .arg(look.look)
                          .arg(look.frames)
                          .arg((look.fromMicros - seen.first().fromMicros) / 1000);
    }
    qInfo("%d frames read in %lld ms", watch.framesRead(),
          (seen.last().fromMicros - seen.first().fromMicros) / 1000);
    QCOMPARE(others.join(QStringLiteral("; ")), QString());
}

QTEST_MAIN(TestFrames)
#include "tst_frames.moc"
