#pragma once

#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

// The points at which a control is clicked from outside its program, read
// from tests/support/click-positions, which scripts/run reads too.
struct ClickPosition
{
    QString window; // the program's folder: mirrorboard, mirrorboard-lite, update
    QString control;
    QPoint at; // in the window's client area
};

QList<ClickPosition> clickPositions();

// The point of one control; nothing for a control the file does not name.
std::optional<QPoint> clickPosition(const QString &window, const QString &control);
