// Each program's window carries its own icon, the 48 x 48 picture with 256
// colours that its executable and its menu entry show too.
#include "mirrorboard-lite/litewindow.h"
#include "mirrorboard/fullwindow.h"
#include "update/updaterwindow.h"

#include "tests/support/enginestart.h"
#include "tests/support/testhelpers.h"

#include <QIcon>
#include <QImage>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

enum class Program { Full, Lite, Update };

std::unique_ptr<QWidget> makeForm(Program program, shell::Desktop &desktop)
{
    // Nothing listens on any host: a form that reached out would only fail.
    const QString host = refusingHost();
    const Settings settings{
        host, host, host, host, host, QStringLiteral("tester@example.org"), QStringLiteral("TestTool")};
    switch (program) {
    case Program::Full:
        return std::make_unique<mirrorboard::FullWindow>(settings, desktop);
    case Program::Lite:
        return std::make_unique<lite::LiteWindow>(settings, desktop);
    case Program::Update:
        return std::make_unique<update::UpdaterWindow>(settings, desktop);
    }
    return nullptr;
}

QImage premultiplied(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

Q_DECLARE_METATYPE(Program)

class TestWindowIcons : public QObject
{
    Q_OBJECT
public:
    // Started as the programs start.
    static void initMain() { prepareEngineAsProgramsDo(); }

private slots:
    void windowIcon_data();
    void windowIcon();
};

void TestWindowIcons::windowIcon_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("picture");

    QTest::newRow("mirrorboard") << Program::Full << QStringLiteral(ICON_DIR "/mirrorboard-48.png");
    QTest::newRow("mirrorboard-lite") << Program::Lite << QStringLiteral(ICON_DIR "/mirrorboard-48.png");
    QTest::newRow("update") << Program::Update << QStringLiteral(ICON_DIR "/update-48.png");
}

void TestWindowIcons::windowIcon()
{
    QFETCH(Program, program);
    QFETCH(QString, picture);

    const QImage expected(picture);
    QVERIFY(!expected.isNull());
    QCOMPARE(expected.size(), QSize(48, 48));
    QCOMPARE(expected.format(), QImage::Format_Indexed8);

    RecordingDesktop desktop;
    const std::unique_ptr<QWidget> form = makeForm(program, desktop);
    // Set on the form itself, not inherited from the application.
    QVERIFY(form->testAttribute(Qt::WA_SetWindowIcon));
    const QIcon icon = form->windowIcon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(48, 48)});
    QCOMPARE(premultiplied(icon.pixmap(48, 48).toImage()), premultiplied(expected));

    // What the window system is handed for the title bar and the task bar.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(premultiplied(form->windowHandle()->icon().pixmap(48, 48).toImage()), premultiplied(expected));
}

QTEST_MAIN(TestWindowIcons)
#include "tst_windowicons.moc"
