/*
 * Converts layout lengths in twips to pixels and numbered colours to Qt's. The functions share no
 * state: a rectangle goes through twipsToPixels one number at a time, and a system colour is
 * looked up in whatever palette the caller passes. That may be the fixed one lightPalette builds,
 * which makes the result independent of the desktop's theme.
 */
#include "widgets/layout.h"

#include <cmath>

namespace widgets {

QColor win32Color(std::uint32_t value, const QPalette &palette)
{
    switch (value) {
    case systemAppWorkspace:
        return palette.color(QPalette::Mid);
    case systemButtonFace:
        return palette.color(QPalette::Button);
    case systemButtonShadow:
        return palette.color(QPalette::Dark);
    case systemButtonText:
        return palette.color(QPalette::ButtonText);
    case system3dHighlight:
        return palette.color(QPalette::Light);
    default:
        // Red is the lowest byte: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF. The top
        // byte is ignored.
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    }
}

QPalette lightPalette()
{
    const QColor black(0x00, 0x00, 0x00);
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor face(0xEF, 0xEF, 0xEF);
    const QColor greyedText(0xBE, 0xBE, 0xBE);
    // The arguments are, in order, window text, button, light, dark, mid, text, bright text, base
    // and window, set alike for all groups.
    QPalette light(black, face, white, QColor(0x9F, 0x9F, 0x9F), QColor(0xB8, 0xB8, 0xB8), black, white,
                   white, face);
    const struct
    {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        QColor color;
    } rest[] = {
        {QPalette::All, QPalette::Midlight, QColor(0xCA, 0xCA, 0xCA)},
        {QPalette::All, QPalette::Shadow, QColor(0x76, 0x76, 0x76)},
        {QPalette::All, QPalette::Highlight, QColor(0x30, 0x8C, 0xC6)},
        {QPalette::All, QPalette::HighlightedText, white},
        {QPalette::All, QPalette::ButtonText, black},
        {QPalette::All, QPalette::Link, QColor(0x00, 0x00, 0xFF)},
        {QPalette::All, QPalette::LinkVisited, QColor(0xFF, 0x00, 0xFF)},
        {QPalette::All, QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7)},
        {QPalette::All, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC)},
        {QPalette::All, QPalette::ToolTipText, black},
        {QPalette::All, QPalette::PlaceholderText, QColor(0x00, 0x00, 0x00, 0x80)},
        {QPalette::Disabled, QPalette::WindowText, greyedText},
        {QPalette::Disabled, QPalette::Text, greyedText},
        {QPalette::Disabled, QPalette::ButtonText, greyedText},
        {QPalette::Disabled, QPalette::Dark, greyedText},
        {QPalette::Disabled, QPalette::Base, face},
        {QPalette::Disabled, QPalette::Shadow, QColor(0xB1, 0xB1, 0xB1)},
        {QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91)},
    };
    // Applied in table order: an All entry also writes the disabled group, so a Disabled entry for
    // the same role, such as ButtonText, has to come after it.
    for (const auto &[group, role, color] : rest)
        light.setColor(group, role, color);
    return light;
}

int twipsToPixels(int twips)
{
    // To the nearest pixel; 15 being odd, no whole number of twips falls halfway.
    return int(std::nearbyint(double(twips) / twipsPerPixel));
}

QRect twipsRect(int left, int top, int width, int height)
{
    // Sizes are rounded apart from positions, so controls of equal size stay equal wherever they
    // stand. The far edge can differ by a pixel: left 200 and width 500 give 13 + 33 = 46, while
    // 700 twips alone give 47.
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

} // namespace widgets
