#include "browser/eventfloodguard.h"

#include "browser/untrustedpage.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace browser {

void EventFloodGuard::watch(UntrustedPage *page)
{
    struct Count
    {
        QElapsedTimer since;
        int news = 0;
        bool told = false;
    };
    auto count = std::make_shared<Count>();
    auto note = [this, page, count] {
        if (count->told)
            return;
        if (!count->since.isValid() || count->since.elapsed() >= interval.count()) {
            count->since.start();
            count->news = 0;
        }
        if (++count->news > allowance) {
            count->told = true;
            // Not from inside the engine's call, which the page's end would
            // pull away; and not at all if the page has gone by then.
            QTimer::singleShot(0, page, [this, page] { emit flood(page); });
        }
    };
    connect(page, &QWebEnginePage::titleChanged, this, note);
    connect(page, &UntrustedPage::consoleMessage, this, note);
}

} // namespace browser
