/*
 * Gives chosen widgets an accessibility interface of our own in place of Qt's. describe() files a
 * role and an optional press under the widget's address; when Qt asks for an interface, the
 * factory looks the object up there and makes a Described for it. The entry goes when its widget
 * is destroyed.
 */
#include "access/described.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QWidget>

namespace access {

namespace {

struct Description
{
    QAccessible::Role role;
    std::function<void()> press;
};

QHash<const QObject *, Description> &descriptions()
{
    static QHash<const QObject *, Description> all;
    return all;
}

class Described final : public QAccessibleWidget
{
public:
    // Copies press, so the interface does not depend on the table entry, which may move as the
    // table grows.
    Described(QWidget *widget, const Description &description)
        : QAccessibleWidget(widget, description.role), press_(description.press)
    {}

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins; only without one does a label's text serve as
        // its name.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto *label = qobject_cast<const QLabel *>(widget()))
                return label->text();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Put ahead of the actions QAccessibleWidget offers itself.
        if (press_)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (press_ && actionName == pressAction())
            press_();
        else
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (press_ && actionName == pressAction())
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    std::function<void()> press_;
};

QAccessibleInterface *describedFactory(const QString &, QObject *object)
{
    const auto found = descriptions().constFind(object);
    // A null answer lets Qt go on to its other factories, so widgets not described keep their
    // usual interface.
    if (found == descriptions().cend() || !object->isWidgetType())
        return nullptr;
    return new Described(static_cast<QWidget *>(object), *found);
}

} // namespace

void describe(QWidget *widget, QAccessible::Role role, std::function<void()> press)
{
    // The initialiser of a static runs once, so the factory is installed a single time however
    // many widgets are described.
    static const bool installed = [] {
        QAccessible::installFactory(describedFactory);
        return true;
    }();
    Q_UNUSED(installed);
    descriptions().insert(widget, {role, std::move(press)});
    // Without this, a later object made at the same address would be taken for the described one.
    QObject::connect(widget, &QObject::destroyed, [widget] { descriptions().remove(widget); });
    // A change made while the widget was being set up may have had Qt's
    // interface made for it already.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    // Qt keeps an interface once made; deleting it makes the next query go through the factory.
    if (made && !dynamic_cast<Described *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace access
