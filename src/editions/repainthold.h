#pragma once

#include <QObject>
#include <QTimer>

#include <initializer_list>

class QAbstractButton;
class QWidget;

namespace browser {
class WebBrowser;
}

namespace editions {

// Holds a window's repaint from a fetch click until the browser's request has
// left. The window and its browser share one thread with the engine, and a
// repaint there costs milliseconds that would otherwise come before the
// engine's step that sends the request. What changed meanwhile is painted
// at once then, in one go.
class RepaintHold final : public QObject
{
public:
    RepaintHold(QWidget &window, browser::WebBrowser &browser);

    // Until the request of the navigation about to start has left, or the
    // navigation has ended first; never longer than a glance.
    void holdUntilSent();
    // The buttons' own repaint on the release that clicks them comes before
    // their click; it is held too. The press is painted as usual.
    void holdReleasesOf(std::initializer_list<QAbstractButton *> buttons);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hold();
    void release();

    QWidget &window_;
    QTimer limit_;
    bool held_ = false;
    // A repaint was asked for while held.
    bool updateDue_ = false;
    bool awaitingRequest_ = false;
};

} // namespace editions
