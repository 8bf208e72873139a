#include "app/singleinstance.h"

#include "platform/heldlock.h"
#include "platform/localchannel.h"
#include "platform/processes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace app {

namespace {

const QByteArray raiseRequest = QByteArrayLiteral("raise\n");
const QByteArray raiseAnswer = QByteArrayLiteral("raised\n");

// The session the program shows on: its display, as the platform will use it.
QString sessionName()
{
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    // Only what a file name takes anywhere.
    for (QChar &c : display) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
              u == u'_' || u == u'-'))
            c = QLatin1Char('_');
    }
    return display;
}

} // namespace

SingleInstance::SingleInstance(const QString &program)
{
    // The runtime folder is the user's own and is emptied at logout.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    name_ = folder + QLatin1Char('/') + program + QLatin1Char('-') + sessionName();

    if (!hold()) {
        // A runtime folder we cannot write to leaves the program on its own.
        if (!QFileInfo(lockPath()).isWritable())
            return;
        if (askRunningCopy()) {
            elsewhere_ = true;
            return;
        }
        if (!takeOver())
            return;
    }
    listen();
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath() const
{
    return name_ + QStringLiteral(".lock");
}

bool SingleInstance::hold()
{
    // Held until this copy ends, however it ends. The file stays: one
    // removed could be held by two copies at once, each through its own.
    lock_ = platform::HeldLock::tryHold(lockPath());
    if (!lock_)
        return false;
    QFile holder(lockPath());
    if (holder.open(QIODevice::WriteOnly | QIODevice::Truncate))
        holder.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    return true;
}

bool SingleInstance::holdWithin(int timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        if (hold())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

qint64 SingleInstance::lockHolder() const
{
    QFile file(lockPath());
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
}

void SingleInstance::bringsToFront(QWidget *window)
{
    window_ = window;
}

bool SingleInstance::askRunningCopy()
{
    // The running copy may be starting still: it listens right after taking
    // the lock, so a few tries reach it. The system takes the request even
    // from a copy whose main thread hangs; only a copy that runs answers it.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (const auto connection = platform::localchannel::Connection::to(name_))
            return connection->ask(raiseRequest, QDeadlineTimer(answerTimeout)) == raiseAnswer;
        QThread::msleep(100);
    }
    return false;
}

bool SingleInstance::takeOver()
{
    const qint64 holder = lockHolder();
    if (holder <= 0 || holder == QCoreApplication::applicationPid()) {
        qWarning("%s runs already but does not answer; this copy runs beside it",
                 qPrintable(QDir::toNativeSeparators(name_)));
        return false;
    }
    qWarning("%s runs already, in process %lld, but does not answer; it is ended and this copy takes its "
             "place",
             qPrintable(QDir::toNativeSeparators(name_)), holder);
    // Asked first, as a logout asks: a copy that only hangs in its main thread
    // still ends itself in time; one that does not is ended at once.
    if (platform::askToEnd(holder) && holdWithin(endTimeout))
        return true;
    if (platform::endAtOnce(holder) && holdWithin(endTimeout))
        return true;
    qWarning("%s could not be ended; this copy runs beside it", qPrintable(QDir::toNativeSeparators(name_)));
    return false;
}

void SingleInstance::listen()
{
    listener_ = platform::localchannel::Listener::listen(name_, [this](const QByteArray &) {
        raise();
        return raiseAnswer;
    });
}

void SingleInstance::raise()
{
    // A window not shown yet comes to the front by itself when it is.
    if (!window_ || !window_->isVisible())
        return;
    if (window_->isMinimized())
        window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace app
