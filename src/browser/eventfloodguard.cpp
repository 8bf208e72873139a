#include "browser/eventfloodguard.h"

#include "browser/floodcount.h"
#include "browser/untrustedpage.h"

#include <QTimer>

#include <memory>

namespace browser {

void EventFloodGuard::watch(UntrustedPage *page)
{
    auto count = std::make_shared<FloodCount>(allowance, interval);
    auto note = [this, page, count] {
        // Not from inside the engine's call, which the page's end would pull
        // away; and not at all if the page has gone by then.
        if (count->countOne())
            QTimer::singleShot(0, page, [this, page] { emit flood(page); });
    };
    connect(page, &QWebEnginePage::titleChanged, this, note);
    connect(page, &UntrustedPage::consoleMessage, this, note);
}

} // namespace browser
