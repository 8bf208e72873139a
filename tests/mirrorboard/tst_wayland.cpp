#include "mirrorboard/fullwindow.h"

#include "config/objectnames.h"
#include "shell/desktop.h"

#include "tests/support/editionstatus.h"
#include "tests/support/enginestart.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"
#include "tests/support/timeouts.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace names = objectnames::full;

namespace {

const QColor startPageBackground(0x11, 0x11, 0x12);

// The output as the compositor composed it, through weston's screenshooter
// (with-wayland starts weston with --debug, which lets it ask).
QImage screenshot()
{
    QTemporaryDir folder;
    QProcess tool;
    tool.setWorkingDirectory(folder.path());
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral("weston-screenshooter"), {});
    if (!waitFor([&] { return tool.state() == QProcess::NotRunning; }, timeouts::tool))
        return {};
    const QStringList shots = QDir(folder.path()).entryList({QStringLiteral("wayland-screenshot*.png")});
    return shots.isEmpty() ? QImage() : QImage(folder.filePath(shots.first()));
}

// Where a colour lies on an image: the smallest rectangle holding it.
QRect boxOf(const QImage &image, const QColor &colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// The full edition as a native Wayland client (tests/support/with-wayland):
// the compositor keeps neither a shape nor a window's opacity, so the surface
// carries both in its alpha.
class TestFullWindowOnWayland : public QObject
{
    Q_OBJECT
public:
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void surfaceCarriesShapeAndOpacity_data();
    void surfaceCarriesShapeAndOpacity();
    void compositorAskedNothingItIgnores();

private:
    std::unique_ptr<LoopbackServer> server_;
    RecordingDesktop desktop_;
    std::unique_ptr<QWidget> backdrop_;
    std::unique_ptr<mirrorboard::FullWindow> form_;
};

void TestFullWindowOnWayland::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
}

void TestFullWindowOnWayland::init()
{
    // White behind the window, whatever the compositor places it on.
    backdrop_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    backdrop_->setPalette(white);
    backdrop_->setAutoFillBackground(true);
    backdrop_->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(backdrop_.get()));
    server_ = std::make_unique<LoopbackServer>();
    form_ =
        std::make_unique<mirrorboard::FullWindow>(loopbackSettings(*server_, *server_, *server_), desktop_);
}

void TestFullWindowOnWayland::cleanup()
{
    form_.reset();
    server_.reset();
    backdrop_.reset();
}

void TestFullWindowOnWayland::surfaceCarriesShapeAndOpacity_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("painted");
    QTest::addColumn<QColor>("shown");
    const QColor clear(Qt::transparent);
    const QColor white(Qt::white);
    // Black at the opacity the X window is given, 225 of 255; over white,
    // 255 - 225.
    const QColor surface(0, 0, 0, 225);
    const QColor surfaceOverWhite(30, 30, 30);
    QTest::newRow("top left corner cut") << QString() << QPoint(0, 0) << clear << white;
    QTest::newRow("bottom right corner cut") << QString() << QPoint(468, 437) << clear << white;
    QTest::newRow("surface by the left edge") << QString() << QPoint(10, 200) << surface << surfaceOverWhite;
    QTest::newRow("surface by the bottom edge")
        << QString() << QPoint(234, 430) << surface << surfaceOverWhite;
    // Controls drawn on black on X: the surface shows through them, not a
    // darker black of their own.
    QTest::newRow("behind the update link")
        << QString(names::updateLink) << QPoint(1, 0) << surface << surfaceOverWhite;
    QTest::newRow("behind the keep-on-top box")
        << QString(names::keepOnTop) << QPoint(-1, 0) << surface << surfaceOverWhite;
}

void TestFullWindowOnWayland::surfaceCarriesShapeAndOpacity()
{
    QFETCH(QString, control);
    QFETCH(QPoint, at);
    QFETCH(QColor, painted);
    QFETCH(QColor, shown);
    showUntilStartPageComplete(*form_, fullStatus);
    if (QTest::currentTestFailed())
        return;
    QPoint point = at;
    if (!control.isEmpty()) {
        const QWidget *widget = form_->findChild<QWidget *>(control);
        QVERIFY(widget);
        // A negative x counts from the control's right edge.
        const QPoint inControl(at.x() < 0 ? widget->width() + at.x() : at.x(), at.y());
        point = widget->mapTo(form_.get(), inControl);
    }
    QCOMPARE(form_->grab().toImage().pixelColor(point), painted);

    // On the output: the window is found by its page, the one place of the
    // start page's opaque background.
    const QPoint pageInWindow = form_->findChild<QWidget *>(names::page)->pos();
    QImage output;
    QRect page;
    QTRY_VERIFY_WITH_TIMEOUT((output = screenshot(), page = boxOf(output, startPageBackground),
                              page.size() == form_->findChild<QWidget *>(names::page)->size()),
                             timeouts::reaction);
    QCOMPARE(output.pixelColor(page.topLeft() - pageInWindow + point), shown);
}

void TestFullWindowOnWayland::compositorAskedNothingItIgnores()
{
    showUntilStartPageComplete(*form_, fullStatus);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(form_->windowOpacity(), 1.0);
    QVERIFY(form_->testAttribute(Qt::WA_TranslucentBackground));
    // The shape still decides where the window takes the pointer.
    QCOMPARE(form_->mask(), mirrorboard::windowRegion(form_->size(), form_->devicePixelRatioF()));
}

QTEST_MAIN(TestFullWindowOnWayland)
#include "tst_wayland.moc"
