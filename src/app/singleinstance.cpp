#include "app/singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace app {

namespace {

constexpr int answerTimeout = 3000;
const QByteArray raiseRequest = QByteArrayLiteral("raise\n");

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
        if (lock_->error() == QLockFile::LockFailedError) {
            elsewhere_ = true;
            askRunningCopy();
        }
        // A runtime folder we cannot write to leaves the program on its own.
        return;
    }

    // A socket left by a copy that was killed is in the way.
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().contains('\n'))
                    raise();
            });
        }
    });
    server_->listen(name_);
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::bringsToFront(QWidget *window)
{
    window_ = window;
}

void SingleInstance::askRunningCopy()
{
    // The running copy may be starting still: it listens right after taking
    // the lock, so a few tries reach it.
    QLocalSocket socket;
    for (int attempt = 0; attempt < 30; ++attempt) {
        socket.connectToServer(name_);
        if (socket.waitForConnected(answerTimeout / 30))
            break;
        socket.abort();
        QThread::msleep(100);
    }
    if (socket.state() != QLocalSocket::ConnectedState) {
        qWarning("%s runs already but does not answer", qPrintable(QDir::toNativeSeparators(name_)));
        return;
    }
    socket.write(raiseRequest);
    socket.waitForBytesWritten(answerTimeout);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(answerTimeout);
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
