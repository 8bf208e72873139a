/*
 * Builds the window font from an ordered list of families, where Qt prefers the earlier ones;
 * SimSun comes first, under both its names.
 */
#include "widgets/windowfont.h"

#include <QStringList>

namespace widgets {

QFont songTi(int pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                      QStringLiteral("WenQuanYi Zen Hei Sharp"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPointSize(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}

QFont windowFont()
{
    return songTi(9);
}

} // namespace widgets
