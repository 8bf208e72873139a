/*
 * Collects lines until close() signals; the text stays readable until the next open().
 */
#include "browser/htmldocument.h"

namespace browser {

void HtmlDocument::open()
{
    text_.clear();
}

void HtmlDocument::writeln(const QString &text)
{
    text_ += text;
    text_ += QLatin1Char('\n');
}

void HtmlDocument::close()
{
    emit closed();
}

} // namespace browser
