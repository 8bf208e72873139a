/*
 * Helpers that arrange a test's surroundings: a port that refuses connections, an action on a
 * modal box, and a home folder set through this process's environment, which child processes
 * inherit by default.
 */
#include "tests/support/testhelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMessageBox>
#include <QTcpServer>
#include <QTimer>

QString refusingHost()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before closing, since a closed server reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

void onNextMessageBox(std::function<void(QMessageBox *)> act)
{
    // A box's modal loop handles this first, right after the box is shown.
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        // The cast also gives nullptr when the active modal widget is of another type.
        act(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
    });
}

void takeAsUserHome(const QString &folder, const QStringList &made)
{
    qputenv("HOME", QFile::encodeName(folder));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    for (const QString &path : made)
        QDir(folder).mkpath(path);
}
