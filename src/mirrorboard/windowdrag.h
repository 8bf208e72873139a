#pragma once

#include <QPoint>

#include <optional>

class QWidget;

namespace mirrorboard {

// Moves a window that has no title bar with the pointer, from a left press on
// its surface or on its title: the point pressed stays under the pointer for
// the whole drag, and a tap moves nothing. The window is told of the
// pointer's presses, motions and releases over the places that move it.
class WindowDrag final
{
public:
    explicit WindowDrag(QWidget &window);

    void pressed(Qt::MouseButton button, const QPoint &globalAt);
    void moved(Qt::MouseButtons held, const QPoint &globalAt);
    void released(const QPoint &globalAt);

private:
    struct HandedOver
    {
        QPoint press;
        QPoint windowAtPress;
    };

    QWidget &window_;
    // A left press that may become a move, until the pointer has gone far
    // enough to start it or the button is released.
    std::optional<QPoint> press_;
    // A move handed to the window manager, until the pointer shows it over.
    std::optional<HandedOver> handedOver_;
};

} // namespace mirrorboard
