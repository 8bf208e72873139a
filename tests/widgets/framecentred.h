#pragma once

#include "tests/support/xtools.h"

#include <QRegularExpression>
#include <QString>

// What the user sees is centred: a window's frame with its title bar, not
// its client area, to the pixel on the X screen. Nothing when it is;
// otherwise where the frame lies. (An X helper that tests/support/xtools
// could hold.)
inline QString frameOffCentre(const QString &window)
{
    const QRegularExpressionMatch screen =
        QRegularExpression(QStringLiteral("-geometry (\\d+)x(\\d+)"))
            .match(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root")}));
    const WindowGeometry g = windowGeometry(window);
    const QRect frame = g.client.marginsAdded(g.frame);
    const bool centred = screen.hasMatch() && g.frame.top() > 0 &&
                         qAbs(2 * frame.x() + frame.width() - screen.captured(1).toInt()) <= 1 &&
                         qAbs(2 * frame.y() + frame.height() - screen.captured(2).toInt()) <= 1;
    if (centred)
        return QString();
    return QStringLiteral("frame %1,%2 %3x%4 (title bar %5 high) on a screen of %6x%7")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(g.frame.top())
        .arg(screen.captured(1), screen.captured(2));
}
