#pragma once

#include <QWebEngineView>

#include <functional>

namespace browser {

// A page's view; the page's context menu is shown only where allowed.
class PageView final : public QWebEngineView
{
public:
    using ContextMenuAllowed = std::function<bool()>;

    PageView(ContextMenuAllowed allowed, QWidget *parent);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    ContextMenuAllowed allowed_;
};

} // namespace browser
