#pragma once

#include <chrono>

class QWebEngineProfile;

namespace browser {

// The end of pages' profiles. A download a page started goes on in the engine
// after the page and reaches its profile a few milliseconds later; a profile
// deleted under it brings the engine down. So a profile goes only once its
// page's downloads have settled (DownloadGuard), even when the browser that
// made it goes first, as when its window closes.
namespace profileend {

// Takes `profile` from its browser: it outlives the browser until the
// download guard deletes it, or until endAll().
void outliveBrowser(QWebEngineProfile *profile);

// For the program's end, its windows gone: runs the event loop until no
// download has reached a profile that outlives its browser for a moment,
// then deletes them, and runs what the engine posts as it takes them down;
// at most `limit`. Those still there when the application object goes are
// deleted before the engine ends.
void endAll(std::chrono::milliseconds limit);

} // namespace profileend

} // namespace browser
