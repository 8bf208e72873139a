#include "browser/pageprofile.h"

#include "browser/enginestart.h"

#include <QString>
#include <QWebEngineProfile>

namespace browser {

QWebEngineProfile *makePageProfile(QWebEngineUrlRequestInterceptor *interceptor, QObject *parent)
{
    // A profile without a storage name is off the record: nothing on disk.
    auto *profile = new QWebEngineProfile(parent);
    // What the engine still makes for the storage APIs goes to its own home.
    if (const QString home = engineHome(); !home.isEmpty())
        profile->setPersistentStoragePath(home + QStringLiteral("/storage"));
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    profile->setUrlRequestInterceptor(interceptor);
    return profile;
}

} // namespace browser
