#include "shell/desktop.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <QDesktopServices>
#else
#include <unistd.h>
#endif

namespace shell {

SystemDesktop::SystemDesktop(const QProcessEnvironment &environment) : environment_(environment) {}

SystemDesktop::~SystemDesktop()
{
    // Quietly, and without telling anyone: Qt would warn as it kills them.
    for (QProcess *opener : running_.findChildren<QProcess *>()) {
        opener->disconnect();
        opener->kill();
        opener->waitForFinished();
    }
}

void SystemDesktop::openUrl(const QUrl &url)
{
#ifdef Q_OS_WIN
    if (!QDesktopServices::openUrl(url))
        notOpened(url);
#else
    auto *opener = new QProcess(&running_);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({url.toString(QUrl::FullyEncoded)});
    opener->setProcessEnvironment(environment_);
    // Off the terminal and out of its reach, as a browser started from the
    // desktop is: xdg-open may run the browser itself and wait for it.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->setChildProcessModifier([] { ::setsid(); });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [this, opener, url](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         opener->deleteLater();
                         notOpened(url);
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [this, opener, url](int status, QProcess::ExitStatus exit) {
                         opener->deleteLater();
                         if (exit != QProcess::NormalExit || status != 0)
                             notOpened(url);
                     });
    opener->start();
#endif
}

void SystemDesktop::notOpened(const QUrl &url)
{
    // Never from inside the press that opened it, so that every telling
    // comes the same way.
    QMetaObject::invokeMethod(
        &running_,
        [this, url] {
            if (tellNoOpener_)
                tellNoOpener_(url);
        },
        Qt::QueuedConnection);
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void open(Desktop &desktop, const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (isWebAddress(url) && url.toString(QUrl::FullyEncoded).size() <= longestOpenableAddress)
        desktop.openUrl(url);
}

} // namespace shell
