#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <functional>

// What the user is shown, in order: each entry is "<name>: <look>", the look a
// watched widget had when it was painted, or a mark of the test's own.
class PaintLog final : public QObject
{
public:
    // What a widget shows, as the test reads it.
    using Look = std::function<QString()>;

    void watch(QWidget *widget, const Look &look)
    {
        looks_.insert(widget, look);
        widget->installEventFilter(this);
    }
    void mark(const QString &what) { entries.append(what); }

    // The looks a widget was painted with after a mark (from the start if
    // none is given), repeats in a row left out.
    QStringList looksOf(const QWidget *widget, const QString &since = QString()) const
    {
        const QString prefix = widget->objectName() + QStringLiteral(": ");
        const qsizetype from = since.isEmpty() ? 0 : entries.indexOf(since) + 1;
        QStringList looks;
        if (from == 0 && !since.isEmpty())
            return looks;
        for (qsizetype i = from; i < entries.size(); ++i) {
            const QString look = entries[i].mid(prefix.size());
            if (entries[i].startsWith(prefix) && (looks.isEmpty() || looks.last() != look))
                looks.append(look);
        }
        return looks;
    }
    // Where a widget was first painted with a look after a mark (from the
    // start if none is given), -1 if it was not.
    qsizetype firstPainted(const QWidget *widget, const QString &look, const QString &since = QString()) const
    {
        const qsizetype from = since.isEmpty() ? 0 : entries.indexOf(since);
        return from < 0 ? -1 : entries.indexOf(widget->objectName() + QStringLiteral(": ") + look, from);
    }
    // The look a widget was last painted with; empty if it was not.
    QString lastLookOf(const QWidget *widget) const
    {
        const QString prefix = widget->objectName() + QStringLiteral(": ");
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            if (entries[i].startsWith(prefix))
                return entries[i].mid(prefix.size());
        }
        return QString();
    }

    QStringList entries;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (const auto look = looks_.constFind(watched); look != looks_.cend())
                entries.append(watched->objectName() + QStringLiteral(": ") + (*look)());
        }
        return false;
    }

private:
    QHash<const QObject *, Look> looks_;
};
