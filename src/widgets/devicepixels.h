#pragma once

#include <QSize>

class QWidget;

namespace widgets {

// The largest size no bigger than `size` whose width and height Qt does not
// round down into device pixels at `ratio`. A web view's frame is made in
// whole logical pixels from the view's device size: where that size was
// rounded down (377 x 1.25 = 471.25 becomes 471, and 471 / 1.25 = 376.8 frames
// 376), the frame falls one device pixel short and the view's last column or
// row shows whatever it held.
QSize engineFilledSize(const QSize &size, qreal ratio);

// Gives a web view, laid out at its present size, the engine-filled size for
// its window's device pixel ratio, now and whenever the window moves to a
// screen of another ratio.
void keepEngineFilled(QWidget &view);

} // namespace widgets
