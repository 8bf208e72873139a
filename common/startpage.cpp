/*
 * Navigating to about:blank gives the browser an empty document; the lines gather there and
 * Close() loads them as one page.
 */
#include "startpage.h"

#include "webbrowser.h"

namespace common {

void writeStartPage(WebBrowser &browser, const QStringList &lines)
{
    browser.Navigate(QStringLiteral("about:blank"));
    browser.setSilent(true);
    browser.Document()->open();
    for (const QString &line : lines)
        browser.Document()->writeln(line);
    browser.Document()->Close();
    browser.setSilent(true);
}

} // namespace common
