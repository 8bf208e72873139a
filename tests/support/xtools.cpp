/*
 * Queries and clicks X windows by running command-line tools and reading their text. The other
 * functions go through runTool, which blocks until the tool ends or its limit passes, and no state
 * is kept between calls. A geometry number that can't be read comes out as zero, not as an error.
 */
#include "tests/support/xtools.h"

#include "tests/support/timeouts.h"

#include <QProcess>
#include <QRegularExpression>

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // A tool that can't be started ends up in this branch too, and the caller then gets an empty
    // string.
    if (!process.waitForFinished(timeouts::tool)) {
        qWarning("%s did not finish", qPrintable(program));
        process.kill();
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString windowProperty(const QString &window, const QString &name)
{
    return runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, name});
}

WindowGeometry windowGeometry(const QString &window)
{
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const auto number = [&](const char *label) {
        const QRegularExpression re(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    WindowGeometry g;
    g.client = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                     number("Height"));
    // Left, right, top, bottom.
    const QStringList extents = windowProperty(window, QStringLiteral("_NET_FRAME_EXTENTS"))
                                    .section(QLatin1Char('='), 1)
                                    .split(QLatin1Char(','));
    // A value of `4, 4, 24, 4` gives four parts, put into QMargins' order of left, top, right,
    // bottom as 4, 24, 4, 4. Output without an equals sign gives one empty part, and the margins
    // stay zero.
    if (extents.size() == 4)
        g.frame = QMargins(extents.at(0).trimmed().toInt(), extents.at(2).trimmed().toInt(),
                           extents.at(1).trimmed().toInt(), extents.at(3).trimmed().toInt());
    return g;
}

void clickInWindow(const QString &window, const QPoint &at)
{
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void clickOnScreen(const QPoint &at)
{
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}
