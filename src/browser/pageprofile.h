#pragma once

class QObject;
class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;

namespace browser {

// A profile for one page alone, off the record, keeping no cache: whatever a
// page leaves in it (cookies, storage, service workers, credentials, cached
// parts) goes with the page, and no later page meets it.
QWebEngineProfile *makePageProfile(QWebEngineUrlRequestInterceptor *interceptor, QObject *parent);

} // namespace browser
