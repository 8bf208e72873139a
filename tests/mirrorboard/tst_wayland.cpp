#include "mirrorboard/fullwindow.h"

#include "config/objectnames.h"
#include "shell/desktop.h"

#include "tests/support/editionstatus.h"
#include "tests/support/enginestart.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"

#include <QGuiApplication>
#include <QTest>

#include <memory>

namespace names = objectnames::full;

// The full edition as a native Wayland client (tests/support/with-wayland): the
// compositor keeps neither a shape nor a window's opacity, so the surface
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
    std::unique_ptr<mirrorboard::FullWindow> form_;
};

void TestFullWindowOnWayland::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
}

void TestFullWindowOnWayland::init()
{
    server_ = std::make_unique<LoopbackServer>();
    form_ =
        std::make_unique<mirrorboard::FullWindow>(loopbackSettings(*server_, *server_, *server_), desktop_);
}

void TestFullWindowOnWayland::cleanup()
{
    form_.reset();
    server_.reset();
}

void TestFullWindowOnWayland::surfaceCarriesShapeAndOpacity_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    const QColor clear(Qt::transparent);
    // Black at the opacity the X window is given, 225 of 255.
    const QColor surface(0, 0, 0, 225);
    QTest::newRow("top left corner cut") << QString() << QPoint(0, 0) << clear;
    QTest::newRow("bottom right corner cut") << QString() << QPoint(468, 437) << clear;
    QTest::newRow("surface by the left edge") << QString() << QPoint(10, 200) << surface;
    QTest::newRow("surface by the bottom edge") << QString() << QPoint(234, 430) << surface;
    // Controls drawn on black on X: the surface shows through them, not a
    // darker black of their own.
    QTest::newRow("behind the update link") << QString(names::updateLink) << QPoint(1, 0) << surface;
    QTest::newRow("behind the keep-on-top box") << QString(names::keepOnTop) << QPoint(-1, 0) << surface;
}

void TestFullWindowOnWayland::surfaceCarriesShapeAndOpacity()
{
    QFETCH(QString, control);
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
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
    const QImage painted = form_->grab().toImage();
    QCOMPARE(painted.pixelColor(point), colour);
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
