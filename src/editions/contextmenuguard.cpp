#include "editions/contextmenuguard.h"

#include "browser/htmldocument.h"
#include "browser/webbrowser.h"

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

void ContextMenuGuard::follow(browser::WebBrowser &browser)
{
    *this = browser.document();
    // A document arrives with this news, in the same call that shows it.
    QObject::connect(&browser, &browser::WebBrowser::downloadComplete, &following_,
                     [this, &browser] { *this = browser.document(); });
}

void ContextMenuGuard::detach()
{
    if (document_)
        document_->setOnContextMenu({});
}

} // namespace editions
