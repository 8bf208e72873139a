#include "browser/requestwatch.h"

#include <QWebEngineUrlRequestInfo>

namespace browser {

void RequestWatch::expect()
{
    ++load_;
    waiting_ = true;
}

void RequestWatch::forget()
{
    ++load_;
    waiting_ = false;
}

void RequestWatch::see(QWebEngineUrlRequestInfo &info)
{
    // A worker would answer the later navigations of its origin itself, and
    // the request of a fetch would never reach the service.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker) {
        info.block(true);
        return;
    }
    // A load of ours is typed in, as it were; what the pages start on their
    // own (links, scripts, forms, frames) is not.
    if (!waiting_ || info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
        info.navigationType() != QWebEngineUrlRequestInfo::NavigationTypeTyped)
        return;
    waiting_ = false;
    QMetaObject::invokeMethod(
        this,
        [this, load = load_] {
            if (load == load_)
                emit mainRequestLeft();
        },
        Qt::QueuedConnection);
}

} // namespace browser
