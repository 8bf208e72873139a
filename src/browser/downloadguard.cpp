/*
 * Each call to watch() makes a connection with its own count, so requests to one profile add
 * nothing to another's.
 */
#include "browser/downloadguard.h"

#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace browser {

void DownloadGuard::watch(QWebEngineProfile *profile, QWebEnginePage *page)
{
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            [this, page = QPointer<QWebEnginePage>(page),
             asked = 0](QWebEngineDownloadRequest *download) mutable {
                download->cancel();
                // Declined ones are the profile's until deleted.
                download->deleteLater();
                // Equality makes this fire once: the ninth request raises it, later ones are just
                // declined.
                if (++asked == allowance + 1 && page)
                    emit flood(page);
            });
}

} // namespace browser
