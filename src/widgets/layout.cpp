/*
 * Converts layout values to Qt ones: colour numbers to QColor, by palette role or by byte, and
 * twips to whole pixels.
 */
#include "widgets/layout.h"

#include <cmath>

namespace widgets {

QColor vbColor(std::uint32_t value, const QPalette &palette)
{
    switch (value) {
    case vb::COLOR_APPWORKSPACE:
        return palette.color(QPalette::Mid);
    case vb::COLOR_BTNFACE:
        return palette.color(QPalette::Button);
    case vb::COLOR_BTNSHADOW:
        return palette.color(QPalette::Dark);
    case vb::COLOR_BTNTEXT:
        return palette.color(QPalette::ButtonText);
    case vb::COLOR_3DHIGHLIGHT:
        return palette.color(QPalette::Light);
    default:
        // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    }
}

int twipsToPixels(int twips)
{
    // To the nearest pixel; 15 being odd, no whole number of twips falls halfway.
    return int(std::nearbyint(double(twips) / twipsPerPixel));
}

QRect twipsRect(int left, int top, int width, int height)
{
    // Each value is rounded by itself, so a right edge can differ by a pixel from its own
    // rounding: left 7 and width 7 both give 0, while 14 twips would give 1.
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

} // namespace widgets
