#pragma once

#include <QObject>
#include <QPointer>

namespace browser {
class HtmlDocument;
class WebBrowser;
} // namespace browser

namespace editions {

// Refuses the context menu of the one document it was last given.
class ContextMenuGuard
{
public:
    ContextMenuGuard() = default;
    ContextMenuGuard(const ContextMenuGuard &) = delete;
    ContextMenuGuard &operator=(const ContextMenuGuard &) = delete;
    ~ContextMenuGuard();

    ContextMenuGuard &operator=(browser::HtmlDocument *document);
    browser::HtmlDocument *document() const;

    // Guards the browser's document from now on, and each one that takes its
    // place from the moment it is shown, before its parts have come: the
    // engine's menu would offer to reload the page, follow its links and save
    // them while it is still loading.
    void follow(browser::WebBrowser &browser);

private:
    static bool refuseMenu() { return false; }
    void detach();

    QPointer<browser::HtmlDocument> document_;
    // Holds the following; gone with the guard.
    QObject following_;
};

} // namespace editions
