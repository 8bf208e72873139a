#pragma once

#include <QFont>

// The faces the windows were laid out for.
namespace widgets {

// "宋体" (SimSun) at a size in points. Where it is missing, the faces after it
// keep its line heights (12 pixels at 9 pt, 16 at 12 pt), so the texts still
// fit the controls drawn for it. Noto CJK does not (17 and 24 pixels), and is
// never asked for, even where it is the desktop's own CJK font.
QFont songTi(int pointSize);

// The window system's default for a Chinese desktop: SimSun 9 pt.
QFont windowFont();

} // namespace widgets
