#include "browser/shownpageaccessibility.h"

#include "browser/pagepool.h"
#include "browser/untrustedpage.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWebEngineView>
#include <QWidget>

namespace browser {

namespace {

// The browsers made to show only their page shown, each with its pool.
QHash<const QObject *, QPointer<const PagePool>> &browsers()
{
    static QHash<const QObject *, QPointer<const PagePool>> all;
    return all;
}

class ShownPageOnly final : public QAccessibleWidget
{
public:
    explicit ShownPageOnly(QWidget *browser) : QAccessibleWidget(browser, QAccessible::Client) {}

    int childCount() const override { return int(listed().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = listed();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(listed().indexOf(static_cast<QWidget *>(child->object())));
    }

private:
    // The browser's own widgets as Qt lists them, less the views of the
    // pages not shown. Read afresh: the pool may have changed pages since.
    QList<QWidget *> listed() const
    {
        // Null once the pool has gone, as the browser ends.
        const PagePool *pool = browsers().value(object());
        const QWebEngineView *shown =
            pool && pool->shown() ? QWebEngineView::forPage(pool->shown()) : nullptr;
        QList<QWidget *> children;
        for (QObject *child : object()->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (!widget || widget->isWindow())
                continue;
            if (qobject_cast<QWebEngineView *>(widget) && widget != shown)
                continue;
            children.append(widget);
        }
        return children;
    }
};

QAccessibleInterface *shownPageOnlyFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType() || !browsers().contains(object))
        return nullptr;
    return new ShownPageOnly(static_cast<QWidget *>(object));
}

} // namespace

void showOnlyPageShown(QWidget &browser, const PagePool &pool)
{
    static const bool installed = [] {
        QAccessible::installFactory(shownPageOnlyFactory);
        return true;
    }();
    Q_UNUSED(installed);
    browsers().insert(&browser, &pool);
    QObject::connect(&browser, &QObject::destroyed, [object = &browser] { browsers().remove(object); });
    // Qt's own interface may have been made while the browser's first page
    // was set up.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&browser);
    if (made && !dynamic_cast<ShownPageOnly *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));

    QObject::connect(&pool, &PagePool::shownOnScreen, &browser, [&pool] {
        // The view was there all along, unlisted: to a screen reader it comes now.
        if (QWebEngineView *view = QWebEngineView::forPage(pool.shown())) {
            QAccessibleEvent added(view, QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&added);
        }
    });
}

} // namespace browser
