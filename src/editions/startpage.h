#pragma once

#include "config/settings.h"

#include <QStringList>

namespace browser {
class WebBrowser;
}

namespace editions {

// Writes a local page line by line into a blank document of the browser.
void writeStartPage(browser::WebBrowser &browser, const QStringList &lines);

// The lines both editions' start pages open with, up to the body tag; only the
// colours differ.
QStringList startPageHead(const QString &textColour, const QString &background);

// The hidden credits and the lines that close both start pages.
QStringList startPageCredits(const Settings &settings);

} // namespace editions
