#include "editions/startpage.h"

#include "browser/webbrowser.h"

namespace editions {

void writeStartPage(browser::WebBrowser &browser, const QStringList &lines)
{
    browser.navigate(QStringLiteral("about:blank"));
    // Silent before anything is written and once more after the document is
    // closed, as the browser's contract has it: whatever opening and writing
    // the document did to the browser, the written page shows no dialogs.
    // WebBrowser's flag survives writing, so here the second set changes
    // nothing; it stays as the contract's step.
    browser.setSilent(true);
    browser.document()->open();
    for (const QString &line : lines)
        browser.document()->writeln(line);
    browser.document()->close();
    browser.setSilent(true);
}

QStringList startPageHead(const QString &textColour, const QString &background)
{
    return {
        QStringLiteral("<HTML>"),
        QStringLiteral("<HEAD>"),
        QStringLiteral("<TITLE>首页</TITLE>"),
        QStringLiteral("  <STYLE TYPE='text/css'>"),
        QStringLiteral("html {"),
        QStringLiteral("　scrollbar-face-color:#000;"),
        QStringLiteral("　scrollbar-highlight-color:#000;"),
        QStringLiteral("　scrollbar-3dlight-color:#FFF;"),
        QStringLiteral("　scrollbar-darkshadow-color:#999;"),
        QStringLiteral("　scrollbar-Shadow-color:#FFF;"),
        QStringLiteral("　scrollbar-arrow-color:#AAA;"),
        QStringLiteral("　scrollbar-track-color:#888;"),
        QStringLiteral("}"),
        QStringLiteral("body{"),
        QStringLiteral("    text-align: left;"),
        QStringLiteral("    font-size: 13px;"),
        QStringLiteral("    color: ") + textColour + QLatin1Char(';'),
        QStringLiteral("    margin: 5px;"),
        QStringLiteral("    padding: 0;"),
        QStringLiteral("    background:") + background + QLatin1Char(';'),
        QStringLiteral("}"),
        QStringLiteral("table{"),
        QStringLiteral("    font-size: 13px;"),
        QStringLiteral("}"),
        QStringLiteral(" ul li{line-height: 150%;}"),
        QStringLiteral("</style>"),
        QStringLiteral("</HEAD>"),
    };
}

QStringList startPageCredits(const Settings &settings)
{
    return {
        QStringLiteral("<span style='display:none'>"),
        QStringLiteral("程序版本：Lumora社区最新地址发布器"),
        QStringLiteral("程序作者：pelkor"),
        QStringLiteral("联系邮箱：") + settings.contactEmail,
        QStringLiteral("本程序采用") + settings.toolName + QStringLiteral(" 编写而成。"),
        QStringLiteral("</span>"),
        QStringLiteral("</td></tr>  </table>"),
        QStringLiteral("</BODY>"),
        QStringLiteral("</HTML>"),
    };
}

} // namespace editions
