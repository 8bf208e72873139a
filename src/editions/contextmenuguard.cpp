#include "editions/contextmenuguard.h"

#include "browser/htmldocument.h"

namespace editions {

ContextMenuGuard::~ContextMenuGuard()
{
    detach();
}

ContextMenuGuard &ContextMenuGuard::operator=(browser::HtmlDocument *document)
{
    detach();
    document_ = document;
    if (document_)
        document_->setOnContextMenu(&ContextMenuGuard::refuseMenu);
    return *this;
}

browser::HtmlDocument *ContextMenuGuard::document() const
{
    return document_;
}

void ContextMenuGuard::detach()
{
    if (document_)
        document_->setOnContextMenu({});
}

} // namespace editions
