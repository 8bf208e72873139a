#pragma once

#include <QPointer>

namespace browser {
class HtmlDocument;
}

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

private:
    static bool refuseMenu() { return false; }
    void detach();

    QPointer<browser::HtmlDocument> document_;
};

} // namespace editions
