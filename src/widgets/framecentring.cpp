#include "widgets/framecentring.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace widgets {

namespace {

QRect centredIn(const QRect &area, const QSize &size)
{
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, area);
}

// Waits for the window's first move with a frame round it, then centres the
// frame and goes.
class FrameCentring final : public QObject
{
public:
    explicit FrameCentring(QWidget &window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::Move && window_.isVisible()) {
            const QRect frame = window_.frameGeometry();
            if (frame != window_.geometry()) {
                window_.removeEventFilter(this);
                // A window's position is its frame's.
                window_.move(centredIn(window_.screen()->availableGeometry(), frame.size()).topLeft());
                deleteLater();
            }
        }
        return false;
    }

private:
    QWidget &window_;
};

} // namespace

void centreOnScreen(QWidget &window)
{
    window.move(centredIn(window.screen()->availableGeometry(), window.size()).topLeft());
    new FrameCentring(window);
}

} // namespace widgets
