#pragma once

class QObject;
class QWebEngineProfile;

namespace browser {

class RequestWatch;

// A profile for one page alone, off the record, keeping no cache: whatever a
// page leaves in it (cookies, storage, service workers, credentials, cached
// parts) goes with the page, and no later page meets it. Its requests pass
// its RequestAllowance, then `watch`.
QWebEngineProfile *makePageProfile(RequestWatch *watch, QObject *parent);

} // namespace browser
