#pragma once

#include <QColor>
#include <QLabel>

// The window's own drawn controls, with the pointer conventions of the
// classic label: Click on a left or right release over the label, MouseDown and
// MouseMove with button, modifier and position in twips. A disabled label lets
// the pointer through to the window surface.
namespace mirrorboard {

class VbLabel final : public QLabel
{
    Q_OBJECT
public:
    VbLabel(const QString &caption, QWidget *parent);

    QColor foreColor() const;
    void setForeColor(const QColor &color);

    // A label that acts as a button also takes the focus from Tab, is pressed
    // by Enter and Space, and is a push button to assistive technology.
    void actAsButton();
    // What a click does, for the keyboard and assistive technology; a
    // disabled label does nothing.
    void press();

signals:
    void Click();
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Disabled while it had the focus: it takes the focus back when enabled
    // again, unless the user has put it elsewhere meanwhile.
    bool focusDueBack_ = false;
};

// A rounded-rectangle shape drawn behind a label-button; never takes the pointer.
class VbShape final : public QWidget
{
    Q_OBJECT
public:
    VbShape(const QColor &fill, const QColor &border, QWidget *parent);

    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_;
    QColor border_;
};

// Pointer arguments as the label events carry them.
short vbButton(Qt::MouseButton button);
short vbButtons(Qt::MouseButtons buttons);
short vbShift(Qt::KeyboardModifiers modifiers);

} // namespace mirrorboard
