#include "browser/clipboardguard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QStringList>

namespace browser {

namespace {

// The text of `from`, in each of its text formats; none where it holds no
// text. The rest (images, a program's own formats) is left: some programs
// make them only when asked, slowly, and they are asked at each change.
std::unique_ptr<QMimeData> textOf(const QMimeData &from)
{
    auto copy = std::make_unique<QMimeData>();
    for (const QString &format : from.formats()) {
        if (format.startsWith(QLatin1String("text/")))
            copy->setData(format, from.data(format));
    }
    if (copy->formats().isEmpty())
        return nullptr;
    return copy;
}

// A key that moves the caret, with Shift: it selects as it moves.
bool isSelectingKey(const QKeyEvent &key)
{
    static const QList<int> moving{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
                                   Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown};
    return key.modifiers().testFlag(Qt::ShiftModifier) && moving.contains(key.key());
}

} // namespace

void ClipboardGuard::guardApplication()
{
    static QPointer<ClipboardGuard> guard;
    if (!guard)
        guard = new ClipboardGuard(QCoreApplication::instance());
}

ClipboardGuard::ClipboardGuard(QObject *parent) : QObject(parent), clipboard_(QGuiApplication::clipboard())
{
    connect(clipboard_, &QClipboard::changed, this, &ClipboardGuard::onChanged);
    QCoreApplication::instance()->installEventFilter(this);
}

ClipboardGuard::Held &ClipboardGuard::held(QClipboard::Mode mode)
{
    return mode == QClipboard::Selection ? selectionHeld_ : clipboardHeld_;
}

bool ClipboardGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->isInputEvent()) {
        readIfChanged(QClipboard::Clipboard);
        if (clipboard_->supportsSelection())
            readIfChanged(QClipboard::Selection);
        noteGesture(event);
    }
    return QObject::eventFilter(watched, event);
}

void ClipboardGuard::noteGesture(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<const QKeyEvent *>(event);
        // The engine copies the text it puts on the clipboard to the selection too.
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)) {
            allowUserWrite(QClipboard::Clipboard);
            allowUserWrite(QClipboard::Selection);
        } else if (key->matches(QKeySequence::SelectAll) || isSelectingKey(*key)) {
            allowUserWrite(QClipboard::Selection);
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        pressedAt_ = mouse->globalPosition();
        const bool tripleClick =
            sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval();
        if (tripleClick || mouse->modifiers().testFlag(Qt::ShiftModifier))
            allowUserWrite(QClipboard::Selection);
        break;
    }
    case QEvent::MouseButtonDblClick:
        sinceDoubleClick_.start();
        allowUserWrite(QClipboard::Selection);
        break;
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (pressedAt_ && mouse->buttons().testFlag(Qt::LeftButton) &&
            (mouse->globalPosition() - *pressedAt_).manhattanLength() >= QApplication::startDragDistance())
            dragging_ = true;
        if (dragging_)
            allowUserWrite(QClipboard::Selection);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (dragging_)
                allowUserWrite(QClipboard::Selection);
            pressedAt_.reset();
            dragging_ = false;
        }
        break;
    default:
        break;
    }
}

void ClipboardGuard::allowUserWrite(QClipboard::Mode mode)
{
    held(mode).userMayWrite.setRemainingTime(userWriteWindow);
}

void ClipboardGuard::onChanged(QClipboard::Mode mode)
{
    if (puttingBack_ || mode == QClipboard::FindBuffer)
        return;
    Held &now = held(mode);
    const bool ours =
        mode == QClipboard::Selection ? clipboard_->ownsSelection() : clipboard_->ownsClipboard();
    if (!ours) {
        // Another program's: read when a page could next write.
        now.contents.reset();
        now.known = false;
        return;
    }
    if (!now.userMayWrite.hasExpired()) {
        const QMimeData *written = clipboard_->mimeData(mode);
        now.contents = written ? textOf(*written) : nullptr;
        now.known = true;
        return;
    }
    putBack(mode);
}

void ClipboardGuard::readIfChanged(QClipboard::Mode mode)
{
    Held &now = held(mode);
    if (now.known)
        return;
    const QMimeData *contents = clipboard_->mimeData(mode);
    now.contents = contents ? textOf(*contents) : nullptr;
    now.known = true;
}

void ClipboardGuard::putBack(QClipboard::Mode mode)
{
    // Within the engine's own write, which hands its data over to Qt and
    // does not look at it again.
    const Held &before = held(mode);
    puttingBack_ = true;
    if (before.known && before.contents)
        clipboard_->setMimeData(textOf(*before.contents).release(), mode);
    else
        clipboard_->clear(mode);
    puttingBack_ = false;
}

} // namespace browser
