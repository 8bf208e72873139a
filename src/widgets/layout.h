#pragma once

#include <QColor>
#include <QLatin1String>
#include <QPalette>
#include <QRect>

#include <cstdint>

namespace widgets {

// Colours written &H00BBGGRR&; with the high bit set, a system colour by number.
constexpr std::uint32_t systemAppWorkspace = 0x8000000C;
constexpr std::uint32_t systemButtonFace = 0x8000000F;
constexpr std::uint32_t systemButtonShadow = 0x80000010;
constexpr std::uint32_t systemButtonText = 0x80000012;
constexpr std::uint32_t system3dHighlight = 0x80000014;

// System colours come from a palette: the desktop's, or lightPalette().
QColor win32Color(std::uint32_t value, const QPalette &palette);

// The light colours of a desktop without a theme of its own (Qt's own
// palette), every role of every group set, so that a widget given it follows
// no theme the desktop puts on.
QPalette lightPalette();

// Layout is given in twips, 15 to a pixel.
constexpr int twipsPerPixel = 15;
int twipsToPixels(int twips);
QRect twipsRect(int left, int top, int width, int height);

// Names a control and puts it where the layout, given in twips, says.
template <typename Widget>
Widget *place(Widget *widget, QLatin1String name, int left, int top, int width, int height)
{
    widget->setObjectName(name);
    widget->setGeometry(twipsRect(left, top, width, height));
    return widget;
}

} // namespace widgets
