#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

// The mark round the control that has the keyboard focus.
namespace access {

// Draws a frame round the control that has the focus once the keyboard has
// moved the focus in its window, as the window system hides its focus marks
// until then: a window only ever used with the pointer looks as it always did.
// A frame of its own above every control, drawn only where its lines are, so
// nothing under it changes.
class FocusMark final : public QWidget
{
    Q_OBJECT
public:
    explicit FocusMark(QWidget *window);

    // Marks control (or a widget in it, such as a page's surface) while it has
    // the focus, with a frame of colour and width round area (the control when
    // null), grown by offset pixels, or shrunk for a negative one.
    void mark(QWidget *control, const QColor &color, QWidget *area = nullptr, int offset = 1, int width = 1);

    // Shows the mark on the window's first focus too, before any key, so that
    // the keyboard's user sees where it starts; the first press of the
    // pointer in the window hides it until the keyboard moves the focus.
    void markFirstFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Marked
    {
        QPointer<QWidget> control;
        QPointer<QWidget> area;
        QColor color;
        int offset;
        int width;
    };

    void follow(QWidget *focused);

    QWidget *window_;
    QList<Marked> marked_;
    QColor color_;
    int width_ = 1;
    bool firstFocusMarked_ = false;
};

} // namespace access
