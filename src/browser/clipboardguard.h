#pragma once

#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>

#include <chrono>
#include <memory>
#include <optional>

class QMimeData;

namespace browser {

// Keeps pages' scripts off the user's clipboard and primary selection. The
// engine writes both through Qt's clipboard in this process, and does so for
// a page's script too once an input event of the user's lets it:
// execCommand('copy') in a click handler, a selection a handler makes while
// the engine handles a key or the pointer. No setting of the engine's stops
// that. What is written without a gesture of the user's just before (a copy
// key; for the selection also a drag, a double or triple click, a
// shift-click, Shift with a key that moves the caret, select-all) is undone
// at once: the text the user had before is put back. That is read from
// whoever holds it as the first input after it changed reaches the program,
// before any page can act on that input. The program's own widgets write
// only on such gestures.
class ClipboardGuard final : public QObject
{
public:
    // How long after a gesture of the user's the engine's write is taken as
    // its outcome: the engine writes from another process's word, a moment
    // later, longer on a busy machine.
    static constexpr std::chrono::milliseconds userWriteWindow{2000};

    // Guards the application's clipboard from the first call on.
    static void guardApplication();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ClipboardGuard(QObject *parent);

    // What one of the two holds as the user meant it.
    struct Held
    {
        // Its text; none where it holds none.
        std::unique_ptr<QMimeData> contents;
        // False until it is read again after somebody else changed it.
        bool known = false;
        // Until when a write is the user's.
        QDeadlineTimer userMayWrite;
    };

    Held &held(QClipboard::Mode mode);
    void noteGesture(const QEvent *event);
    void allowUserWrite(QClipboard::Mode mode);
    void onChanged(QClipboard::Mode mode);
    void readIfChanged(QClipboard::Mode mode);
    void putBack(QClipboard::Mode mode);

    QClipboard *clipboard_;
    Held clipboardHeld_;
    Held selectionHeld_;
    bool puttingBack_ = false;
    // The left button's press, while it is held, and whether the pointer has
    // since moved far enough to be selecting.
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
    // A press this soon after a double click is a triple click.
    QElapsedTimer sinceDoubleClick_;
};

} // namespace browser
