#include "browser/dialogrejecter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>

#include <utility>

namespace browser {

DialogRejecter::DialogRejecter(QWidget &browser, std::function<bool()> silent)
    : QObject(&browser), browser_(browser), silent_(std::move(silent))
{
    // Application-wide: the dialogs are top-level windows of the engine's.
    QCoreApplication::instance()->installEventFilter(this);
}

bool DialogRejecter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && silent_()) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && holds(dialog))
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

bool DialogRejecter::holds(const QObject *object) const
{
    // By parent, not by window: the dialog is a window of its own.
    for (const QObject *above = object->parent(); above; above = above->parent()) {
        if (above == &browser_)
            return true;
    }
    return false;
}

} // namespace browser
