#pragma once

#include <QPointer>

namespace common {

class HtmlDocument;

// Refuses the context menu of the one document it was last given.
class ContextMenuGuard
{
public:
    ContextMenuGuard() = default;
    ContextMenuGuard(const ContextMenuGuard &) = delete;
    ContextMenuGuard &operator=(const ContextMenuGuard &) = delete;
    ~ContextMenuGuard();

    ContextMenuGuard &operator=(HtmlDocument *document);
    HtmlDocument *document() const;

private:
    static bool M_Dom_oncontextmenu() { return false; }
    void detach();

    QPointer<HtmlDocument> M_Dom;
};

} // namespace common
