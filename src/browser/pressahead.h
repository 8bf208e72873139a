#pragma once

#include <QObject>

class QWidget;

namespace browser {

// Tells when the user presses a mouse button or a key in the browser's window
// outside the browser: the press of a fetch control comes a tenth of a second
// or so before its click, time enough to start the next page's renderer.
class PressAhead final : public QObject
{
    Q_OBJECT
public:
    explicit PressAhead(QWidget &browser);

signals:
    void pressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &browser_;
};

} // namespace browser
