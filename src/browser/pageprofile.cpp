#include "browser/pageprofile.h"

#include "browser/clipboardguard.h"
#include "browser/requestallowance.h"

#include <QWebEngineProfile>

namespace browser {

QWebEngineProfile *makePageProfile(RequestWatch *watch, QObject *parent)
{
    // A profile without a storage name is off the record: nothing on disk.
    // What the engine still makes for the storage APIs goes below the data
    // folder, which start-up puts in the engine's home.
    auto *profile = new QWebEngineProfile(parent);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    new RequestAllowance(*watch, profile);
    // The clipboard is the desktop's, not the profile's: a page's script
    // would reach it whatever the profile.
    ClipboardGuard::guardApplication();
    return profile;
}

} // namespace browser
