#pragma once

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QWidget>

// A desktop's dark theme as Qt takes it: light texts on dark faces and
// surfaces, with the colours a dark GTK theme gives the window system's
// roles.
inline QPalette darkDesktopPalette()
{
    QPalette dark(QColor(0x32, 0x32, 0x32), QColor(0x2E, 0x2E, 0x2E));
    dark.setColor(QPalette::Light, QColor(0x45, 0x45, 0x45));
    dark.setColor(QPalette::Mid, QColor(0x1F, 0x1F, 0x1F));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    // Disabled texts stay greyed.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(group, role, QColor(0xEE, 0xEE, 0xEE));
    }
    return dark;
}

// How far a control's text stands out from what lies under it, as the window
// shows it: the greatest difference in grey, 0 to 255, between the colour
// most of the control shows and any other in it.
inline int textContrast(QWidget &window, const QWidget &control)
{
    const QImage shown = window.grab(QRect(control.mapTo(&window, QPoint(0, 0)), control.size())).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            ++counts[shown.pixel(x, y)];
    }
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    int contrast = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        contrast = qMax(contrast, qAbs(qGray(it.key()) - qGray(ground)));
    return contrast;
}
