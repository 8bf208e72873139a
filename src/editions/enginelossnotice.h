#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace editions {

// Tells the user, once, in a box over the window, that the program must be
// started again when the web engine can no longer start a page's renderer:
// its helper processes that start them (the zygotes) have died, and nothing
// brings them back within the program's life, since one process can start
// the engine only once. Every fetch after that fails at once; the box says
// why and what helps. Seen as the first page whose renderer cannot be
// started tells so, within milliseconds of the engine trying.
class EngineLossNotice final : public QObject
{
    Q_OBJECT
public:
    // Listens to every browser in `window`.
    explicit EngineLossNotice(QWidget &window);

    static QString text();

private:
    void tell();

    QPointer<QWidget> window_;
    bool told_ = false;
};

} // namespace editions
