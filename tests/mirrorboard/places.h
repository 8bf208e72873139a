#pragma once

#include "config/objectnames.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>

// Places that are no control: the bare window, and inside the face of the
// first fetch control, outside the control itself.
inline const QString surface = QStringLiteral("surface");
inline const QString margin = QStringLiteral("margin");

// A place in the full edition's window, in its coordinates: surface, margin
// or the centre of a control by name. Nothing for anything else.
inline std::optional<QPoint> placeIn(const QWidget &form, const QString &where)
{
    if (where.isEmpty())
        return std::nullopt;
    if (where == surface)
        return QPoint(10, 200);
    if (where == margin)
        return form.findChild<QWidget *>(objectnames::full::fetchFace1)->geometry().topLeft() + QPoint(60, 2);
    if (const QWidget *control = form.findChild<QWidget *>(where))
        return control->mapTo(&form, control->rect().center());
    return std::nullopt;
}
