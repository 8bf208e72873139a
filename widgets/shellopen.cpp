#include "widgets/shellopen.h"

#include <QDesktopServices>

namespace shell {

void SystemDesktop::openUrl(const QUrl &url)
{
    // Failure is the shell's business: nothing of ours is shown.
    QDesktopServices::openUrl(url);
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
    if (isWebAddress(url))
        desktop.openUrl(url);
}

} // namespace shell
