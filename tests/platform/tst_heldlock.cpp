// A lock held on a file refuses every other hold until its holder lets go,
// however it lets go: in order, or by its process ending.

#include "platform/heldlock.h"
#include "tests/support/timeouts.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestHeldLock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void holdRefusesOthersUntilReleased();
    void holdOfAnEndedProcessIsReleased_data();
    void holdOfAnEndedProcessIsReleased();
    void fileThatCannotBeMadeIsNoHold();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestHeldLock::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestHeldLock::cleanup()
{
    dir_.reset();
}

void TestHeldLock::holdRefusesOthersUntilReleased()
{
    const QString path = dir_->filePath(QStringLiteral("in-use"));
    std::unique_ptr<platform::HeldLock> first = platform::HeldLock::tryHold(path);
    QVERIFY(first);
    QVERIFY(QFileInfo::exists(path));
    // Refused to this process too: the lock is the open file's.
    QVERIFY(!platform::HeldLock::tryHold(path));
    QVERIFY(!platform::HeldLock::tryHold(path));

    first.reset();
    QVERIFY(QFileInfo::exists(path));
    const std::unique_ptr<platform::HeldLock> next = platform::HeldLock::tryHold(path);
    QVERIFY(next);
    QVERIFY(!platform::HeldLock::tryHold(path));
}

void TestHeldLock::holdOfAnEndedProcessIsReleased_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("ended in order") << false;
    QTest::newRow("killed") << true;
}

void TestHeldLock::holdOfAnEndedProcessIsReleased()
{
    QFETCH(bool, killed);
    const QString path = dir_->filePath(QStringLiteral("in-use"));
    // util-linux's flock(1) holds the same kind of lock while its command
    // runs, the command itself without it.
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QStringLiteral("flock"),
                 {QStringLiteral("--exclusive"), QStringLiteral("--close"), path, QStringLiteral("sh"),
                  QStringLiteral("-c"), QStringLiteral("echo held; read line")});
    QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine(), timeouts::reaction);
    QCOMPARE(holder.readLine(), QByteArray("held\n"));
    QVERIFY(!platform::HeldLock::tryHold(path));

    if (killed)
        holder.kill();
    else
        holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(timeouts::reaction));
    QVERIFY(platform::HeldLock::tryHold(path));
}

void TestHeldLock::fileThatCannotBeMadeIsNoHold()
{
    QVERIFY(!platform::HeldLock::tryHold(dir_->filePath(QStringLiteral("no-such-folder/in-use"))));
}

QTEST_GUILESS_MAIN(TestHeldLock)
#include "tst_heldlock.moc"
