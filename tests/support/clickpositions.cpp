/*
 * Reads the CLICK_POSITIONS file, one control per line, and looks up a control's point by window
 * and control name. Each lookup reads the file again; if it cannot be opened, the list is empty
 * and the lookup finds nothing.
 */
#include "tests/support/clickpositions.h"

#include <QFile>
#include <QRegularExpression>

QList<ClickPosition> clickPositions()
{
    QList<ClickPosition> positions;
    QFile file(QStringLiteral(CLICK_POSITIONS));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("cannot read %s", CLICK_POSITIONS);
        return positions;
    }
    // "mirrorboard command1 200 120" gives QPoint(200, 120); a minus sign or a fifth column fails
    // the match, and the line is skipped with a warning.
    const QRegularExpression row(QStringLiteral(R"(^(\S+)\s+(\S+)\s+(\d+)\s+(\d+)$)"));
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = row.match(line);
        if (!match.hasMatch()) {
            qWarning("%s: not a click position: %s", CLICK_POSITIONS, qPrintable(line));
            continue;
        }
        positions.append({match.captured(1), match.captured(2),
                          QPoint(match.captured(3).toInt(), match.captured(4).toInt())});
    }
    return positions;
}

std::optional<QPoint> clickPosition(const QString &window, const QString &control)
{
    // Where a pair is listed twice, the first row wins.
    for (const ClickPosition &position : clickPositions()) {
        if (position.window == window && position.control == control)
            return position.at;
    }
    return std::nullopt;
}
