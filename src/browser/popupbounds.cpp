#include "browser/popupbounds.h"

#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QLabel>
#include <QRect>
#include <QWebEngineView>
#include <QWidget>

#include <algorithm>

namespace browser {

namespace {

// Where `geometry` goes within `area`: moved as little as it takes, and no
// larger than the area.
QRect placedWithin(const QRect &geometry, const QRect &area)
{
    const QSize size = geometry.size().boundedTo(area.size());
    const int left = std::clamp(geometry.left(), area.left(), area.left() + area.width() - size.width());
    const int top = std::clamp(geometry.top(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(left, top), size};
}

// Where a tooltip of `geometry` goes within `area` clear of the pointer at
// `pointer`: one over it would take the pointer from the view, and QToolTip
// hides it as the pointer leaves. Next to where QToolTip put it, or above,
// below, left or right of the pointer; empty where there is no room.
QRect placedClearOf(const QRect &geometry, const QPoint &pointer, const QRect &area)
{
    // Above and left a little clear of the pointer, below and right past its arrow.
    constexpr int near = 4;
    constexpr int pastArrow = 20;
    const QRect candidates[] = {
        geometry,
        geometry.translated(0, pointer.y() - near - geometry.bottom()),
        geometry.translated(0, pointer.y() + pastArrow - geometry.top()),
        geometry.translated(pointer.x() - near - geometry.right(), 0),
        geometry.translated(pointer.x() + pastArrow - geometry.left(), 0),
    };
    for (const QRect &candidate : candidates) {
        const QRect placed = placedWithin(candidate, area);
        if (placed.size() == geometry.size() && !placed.contains(pointer))
            return placed;
    }
    return {};
}

} // namespace

PopupBounds::PopupBounds(QWidget *browser) : QObject(browser), browser_(browser)
{
    browser->installEventFilter(this);
    watchChildren(browser);
    for (QObject *view : browser->children())
        watchChildren(view);
}

bool PopupBounds::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // The views, and what the engine makes in each: its popups, the
        // view's tooltip.
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType() && (watched == browser_ || watched->parent() == browser_))
            child->installEventFilter(this);
        break;
    }
    case QEvent::ToolTip:
        // A tooltip already shown, a control's, takes a view's text in place.
        if (watched->parent() == browser_)
            watchShownToolTips();
        break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        // Seen before the window is mapped, and each time the engine or
        // QToolTip places it anew.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            keepWithin(static_cast<QWidget *>(watched));
        break;
    default:
        break;
    }
    return false;
}

void PopupBounds::watchChildren(QObject *parent)
{
    for (QObject *child : parent->children()) {
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
}

void PopupBounds::watchShownToolTips()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::ToolTip && window->isVisible())
            window->installEventFilter(this);
    }
}

void PopupBounds::keepWithin(QWidget *window)
{
    const bool toolTip = window->windowType() == Qt::ToolTip;
    if (toolTip ? !isPageToolTip(window) : window->windowType() != Qt::Popup)
        return;
    const QRect area(browser_->mapToGlobal(QPoint(0, 0)), browser_->size());
    const QRect geometry = window->geometry();
    if (geometry.isEmpty() || area.contains(geometry))
        return;
    if (!toolTip) {
        window->setGeometry(placedWithin(geometry, area));
        return;
    }
    // Cut, a tooltip would hide most of what it says. One with no room is
    // given no size, which the window system does not map; QToolTip ends it
    // in its time, or gives it a text that fits and so a size again.
    const QRect placed = placedClearOf(geometry, QCursor::pos(), area);
    window->setGeometry(placed.isEmpty() ? QRect(geometry.topLeft(), QSize(0, 0)) : placed);
}

// QToolTip shows a view's tooltip with the view's text, whichever label it uses.
bool PopupBounds::isPageToolTip(const QWidget *window) const
{
    const auto *label = qobject_cast<const QLabel *>(window);
    if (!label || label->text().isEmpty())
        return false;
    const QList<QWebEngineView *> views =
        browser_->findChildren<QWebEngineView *>(Qt::FindDirectChildrenOnly);
    return std::any_of(views.cbegin(), views.cend(),
                       [label](const QWebEngineView *view) { return view->toolTip() == label->text(); });
}

} // namespace browser
