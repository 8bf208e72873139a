#include "app/singleinstance.h"

#include "platform/localchannel.h"
#include "platform/processes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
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
    return display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
}

} // namespace

SingleInstance::SingleInstance(const QString &program)
{
    // The runtime folder is the user's own and is emptied at logout.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    name_ = folder + QLatin1Char('/') + program + QLatin1Char('-') + sessionName();

    lock_ = std::make_unique<QLockFile>(name_ + QStringLiteral(".lock"));
    // Held for the program's whole run: never stale by age, only when its
    // holder is gone.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        // A runtime folder we cannot write to leaves the program on its own.
        if (lock_->error() != QLockFile::LockFailedError)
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
    qint64 holder = 0;
    QString host;
    QString application;
    if (!lock_->getLockInfo(&holder, &host, &application) || holder == QCoreApplication::applicationPid()) {
        qWarning("%s runs already but does not answer; this copy runs beside it",
                 qPrintable(QDir::toNativeSeparators(name_)));
        return false;
    }
    qWarning("%s runs already, in process %lld, but does not answer; it is ended and this copy takes its "
             "place",
             qPrintable(QDir::toNativeSeparators(name_)), holder);
    // Asked first, as a logout asks: a copy that only hangs in its main thread
    // still ends itself in time; one that does not is ended at once.
    if (platform::askToEnd(holder) && lock_->tryLock(endTimeout))
        return true;
    if (platform::endAtOnce(holder) && lock_->tryLock(endTimeout))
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
