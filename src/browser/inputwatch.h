#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace browser {

// Tells when the user presses a button, types or touches inside a widget.
// Input gives a page the right to ask before it is left, and whatever it sets
// off then.
class InputWatch final : public QObject
{
    Q_OBJECT
public:
    // area gives the widget watched at the moment, or none.
    InputWatch(std::function<const QWidget *()> area, QObject *parent);

signals:
    void touched();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<const QWidget *()> area_;
};

} // namespace browser
