/*
 * Checks that a text is a web address and passes it to the desktop, which starts the system's
 * opener and calls the stored callback if that start fails.
 */
#include "shell/desktop.h"

#include <QDesktopServices>
#include <QProcess>

namespace shell {

SystemDesktop::SystemDesktop(const QProcessEnvironment &environment) : environment_(environment) {}

void SystemDesktop::openUrl(const QUrl &url)
{
#ifdef Q_OS_WIN
    const bool started = QDesktopServices::openUrl(url);
#else
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    // One argument, with no shell to parse it; spaces and non-ASCII characters go percent-encoded.
    opener.setArguments({url.toString(QUrl::FullyEncoded)});
    opener.setProcessEnvironment(environment_);
    const bool started = opener.startDetached();
#endif
    if (!started && tellNoOpener_)
        tellNoOpener_(url);
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void open(Desktop &desktop, const QString &address)
{
    // Strict parsing makes an address with a raw space invalid instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    if (isWebAddress(url))
        desktop.openUrl(url);
}

} // namespace shell
