/*
 * Installs a refusing context-menu handler on one document at a time and clears it on reassignment
 * or destruction.
 */
#include "common/contextmenuguard.h"

#include "browser/htmldocument.h"

namespace common {

ContextMenuGuard::~ContextMenuGuard()
{
    detach();
}

ContextMenuGuard &ContextMenuGuard::operator=(browser::HtmlDocument *document)
{
    detach();
    M_Dom = document;
    if (M_Dom)
        M_Dom->setOnContextMenu(&ContextMenuGuard::M_Dom_oncontextmenu);
    return *this;
}

browser::HtmlDocument *ContextMenuGuard::document() const
{
    return M_Dom;
}

void ContextMenuGuard::detach()
{
    // The QPointer is null once its document has been deleted.
    if (M_Dom)
        M_Dom->setOnContextMenu({});
}

} // namespace common
