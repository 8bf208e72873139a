#pragma once

#include <QStringList>

namespace common {

class WebBrowser;

// Writes a local page line by line into a blank document of the browser.
void writeStartPage(WebBrowser &browser, const QStringList &lines);

} // namespace common
