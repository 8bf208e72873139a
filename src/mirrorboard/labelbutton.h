#pragma once

#include <QColor>
#include <QLabel>

// The window's own drawn controls. A label-button is clicked by a left or
// right release over it, tells of presses and of the pointer passing over it,
// and when disabled lets the pointer through to the window surface.
namespace mirrorboard {

class LabelButton final : public QLabel
{
    Q_OBJECT
public:
    LabelButton(const QString &caption, QWidget *parent);

    QColor textColor() const;
    void setTextColor(const QColor &color);

    // A label that acts as a button also takes the focus from Tab, is pressed
    // by Enter and Space, and is a push button to assistive technology.
    void actAsButton();
    // What a click does, for the keyboard and assistive technology; a
    // disabled label does nothing.
    void press();
    // Disabled while it had the focus, which now waits with the window: the
    // label keeps its place in the Tab chain until it takes the focus back.
    bool holdsFocusPlace() const { return focusDueBack_; }

signals:
    void clicked();
    // Any mouse button pressed over the label.
    void pressed(Qt::MouseButton button, const QPoint &globalAt);
    // The pointer moves over the label, or with a button held since a press on it.
    void hovered(Qt::MouseButtons held, const QPoint &globalAt);
    // A button pressed over the label is released, wherever the pointer is.
    void released(const QPoint &globalAt);

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Disabled while it had the focus: it takes the focus back when enabled
    // again, unless the focus has been put elsewhere meanwhile.
    bool focusDueBack_ = false;
};

// The rounded face a label-button lies on; never takes the pointer.
class ButtonFace final : public QWidget
{
    Q_OBJECT
public:
    ButtonFace(const QColor &fill, const QColor &border, QWidget *parent);

    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_;
    QColor border_;
};

} // namespace mirrorboard
