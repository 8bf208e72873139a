#include "testhelpers.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

QString refusingHost()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        qWarning("%s did not finish", qPrintable(program));
        process.kill();
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString waitForWindowOf(qint64 pid, int timeoutMs)
{
    QString window;
    const bool shown = QTest::qWaitFor(
        [&] {
            window =
                runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--pid"), QString::number(pid)})
                    .section(QLatin1Char('\n'), 0, 0);
            return !window.isEmpty();
        },
        timeoutMs);
    if (!shown)
        qWarning("process %lld showed no window", pid);
    return window;
}
