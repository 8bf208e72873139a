#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace browser {

// The engine opens dialogs of its own for a page, a colour picker among them,
// with no way to answer them in code: while the browser is silent, each one
// shown inside it is declined the moment it is shown. Keeping it off the
// screen instead leaves the window system's list of modal windows pointing at
// a deleted one.
class DialogRejecter final : public QObject
{
public:
    DialogRejecter(QWidget &browser, std::function<bool()> silent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool holds(const QObject *object) const;

    QWidget &browser_;
    std::function<bool()> silent_;
};

} // namespace browser
