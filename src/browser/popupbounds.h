#pragma once

#include <QObject>

class QWidget;

namespace browser {

// What a page shows in windows of its own over its view (a list, a calendar,
// a tooltip) stays within the browser's area: the engine places them where
// the screen has room, over the window's own controls, whose presses they
// would take. A list or a calendar is moved within the area and cut to it; a
// tooltip is moved within it, clear of the pointer, and one for which the area
// has no room is not shown.
class PopupBounds final : public QObject
{
public:
    // Watches the views `browser` holds, which owns it.
    explicit PopupBounds(QWidget *browser);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchChildren(QObject *parent);
    void watchShownToolTips();
    void keepWithin(QWidget *window);
    bool isPageToolTip(const QWidget *window) const;

    QWidget *browser_;
};

} // namespace browser
