#pragma once

#include <QPoint>

struct _XDisplay;

// The pointer of the X server, moved and pressed through XTest as a user's
// hand would, so that the programs get their input the way they do in use.
class XTestPointer
{
public:
    XTestPointer();
    ~XTestPointer();
    XTestPointer(const XTestPointer &) = delete;
    XTestPointer &operator=(const XTestPointer &) = delete;

    bool isValid() const { return display_ != nullptr; }
    void moveTo(QPoint point);
    void pressLeft();
    void releaseLeft();

private:
    _XDisplay *display_;
};
