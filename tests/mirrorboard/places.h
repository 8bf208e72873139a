#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>

// A place in the full edition's window, in its coordinates: "surface" (bare
// window), "margin" (inside the shape behind command1, outside the label
// itself) or the centre of a control by name. Nothing for anything else.
inline std::optional<QPoint> placeIn(const QWidget &form, const QString &where)
{
    if (where.isEmpty())
        return std::nullopt;
    if (where == QLatin1String("surface"))
        return QPoint(10, 200);
    if (where == QLatin1String("margin"))
        return form.findChild<QWidget *>(QStringLiteral("Label5"))->geometry().topLeft() + QPoint(60, 2);
    if (const QWidget *control = form.findChild<QWidget *>(where))
        return control->mapTo(&form, control->rect().center());
    return std::nullopt;
}
