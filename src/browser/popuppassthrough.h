#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace browser {

// A page's own popups (a list, a calendar) are windows of its view's that
// take the mouse while they are open, so that a press outside them only
// closes them and its release goes nowhere. One outside the page closes the
// popup and goes on, with its release, to what lies there: the window's own
// controls answer the first click.
class PopupPassThrough final : public QObject
{
public:
    // Watches the popups of `view`, which owns it.
    explicit PopupPassThrough(QWidget *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool passOnPress(QWidget *popup, QEvent *event);
    bool passOnRelease(QEvent *event);

    QWidget *view_;
    // Where the press went on to, until its release follows it.
    QPointer<QWidget> pressed_;
};

} // namespace browser
