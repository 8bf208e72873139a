#pragma once

#include <QObject>
#include <QTimer>

namespace browser {

// Gives the memory freed when pages and their profiles end back to the
// system. Every fetch makes and ends a page, a profile and the engine's parts
// for them, on many threads: the C heap keeps what they freed, scattered
// among what lives on, and the program would grow with every fetch by what
// it no longer uses.
class FreedMemoryReturn final : public QObject
{
    Q_OBJECT
public:
    // The engine lets go of its parts for an object a while after the object
    // itself has gone.
    static constexpr int delayMs = 200;
    // And of what a page stored (its IndexedDB above all) only once a grace
    // of its own has passed, some seconds later: that is given back again then.
    static constexpr int storageDelayMs = 3000;

    explicit FreedMemoryReturn(QObject *parent = nullptr);

    // Once `object` has gone, a moment later, the freed memory is returned,
    // and again once the engine's storage has let go.
    void watch(QObject *object);

private:
    QTimer soon_;
    QTimer later_;
};

} // namespace browser
