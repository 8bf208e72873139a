#include "widgets/devicepixels.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

namespace widgets {

namespace {

int engineFilledLength(int length, qreal ratio)
{
    // Device lengths a hair off a whole number are whole ones.
    constexpr double slack = 1e-6;
    auto roundedDown = [&](int candidate) {
        const double device = candidate * ratio;
        const double fraction = device - std::floor(device);
        return fraction > slack && fraction < 0.5 - slack;
    };
    while (length > 1 && roundedDown(length))
        --length;
    return length;
}

class EngineFill final : public QObject
{
public:
    explicit EngineFill(QWidget &view) : QObject(&view), view_(view), laidOut_(view.size())
    {
        view.installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sent to every widget of a window that has moved to another screen.
        if (watched == &view_ && event->type() == QEvent::ScreenChangeInternal)
            fit();
        return false;
    }

private:
    void fit() { view_.resize(engineFilledSize(laidOut_, view_.devicePixelRatioF())); }

    QWidget &view_;
    const QSize laidOut_;
};

} // namespace

QSize engineFilledSize(const QSize &size, qreal ratio)
{
    return {engineFilledLength(size.width(), ratio), engineFilledLength(size.height(), ratio)};
}

void keepEngineFilled(QWidget &view)
{
    new EngineFill(view);
}

} // namespace widgets
