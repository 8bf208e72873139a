/*
 * Checks that a second instance of the same name finds the first and brings its window back, that
 * different names do not block each other, and that a name is free again once its holder is gone.
 * Both copies live in this one process, inside a temporary runtime directory.
 */
#include "app/singleinstance.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// One running copy per program: a later one finds the first and hands over.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void laterCopyFindsFirst();
    void otherProgramsRunBeside();
    void lockOfAnEndedCopyIsNoCopy();

private:
    QTemporaryDir runtime_;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(runtime_.isValid());
    // Keeps the test apart from copies running in the real session, since it uses a program's real
    // name below.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    // Owner-only access, as the XDG rules ask of a runtime directory.
    QFile::setPermissions(runtime_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestSingleInstance::laterCopyFindsFirst()
{
    QWidget window;
    window.show();
    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    app::SingleInstance first(QStringLiteral("net.lumora.test"));
    QVERIFY(!first.runsElsewhere());
    first.bringsToFront(&window);

    // Constructing the later copy is all it takes to call the first one's window back.
    const app::SingleInstance later(QStringLiteral("net.lumora.test"));
    QVERIFY(later.runsElsewhere());
    // Waits with the event loop running, as restoring a window takes time.
    QTRY_VERIFY(!window.isMinimized());
}

void TestSingleInstance::otherProgramsRunBeside()
{
    const app::SingleInstance full(QStringLiteral("net.lumora.mirrorboard"));
    // The first name is a prefix of this one, so comparing only beginnings would mix them up.
    const app::SingleInstance lite(QStringLiteral("net.lumora.mirrorboard.lite"));
    QVERIFY(!full.runsElsewhere());
    QVERIFY(!lite.runsElsewhere());
}

void TestSingleInstance::lockOfAnEndedCopyIsNoCopy()
{
    {
        // Destroyed at the closing brace, before the next copy asks for the same name.
        const app::SingleInstance ended(QStringLiteral("net.lumora.ended"));
        QVERIFY(!ended.runsElsewhere());
    }
    const app::SingleInstance next(QStringLiteral("net.lumora.ended"));
    QVERIFY(!next.runsElsewhere());
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
