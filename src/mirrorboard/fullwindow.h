#pragma once

#include "common/contextmenuguard.h"
#include "config/settings.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLineEdit;
class QTimer;

namespace browser {
class WebBrowser;
} // namespace browser
namespace common {
class RepaintHold;
} // namespace common
namespace shell {
class Desktop;
}

namespace mirrorboard {

class VbLabel;
class VbShape;

// The lines of the full edition's start page.
QStringList startPageLines(const Settings &settings);

// The shape of the window: a rounded rectangle whose corner ellipse is 40 x 40
// device pixels at any screen density.
QRegion windowRegion(const QSize &size, qreal devicePixelRatio);

// The full edition's borderless window with its drawn chrome and label-buttons.
class FullWindow final : public QWidget
{
    Q_OBJECT
public:
    FullWindow(const Settings &settings, shell::Desktop &desktop, QWidget *parent = nullptr);

    // Shows the window once its browser has painted the start page, so that
    // the first frame on screen holds it: the engine paints a page only in a
    // window that is shown, and until then the browser is an empty light
    // rectangle. Shown anyway after a few seconds.
    void showWithStartPage();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void createControls();
    void setUpKeyboard();
    void Form_Load();
    void Form_MouseDown(short Button, const QPoint &globalAt);
    void Form_MouseMove();
    void startWindowMove(short Button, const QPoint &globalAt);
    void showOnScreenOncePainted();
    void followPointer(short Button, const QPoint &globalAt);

    void fetch(VbLabel *label, int channel);
    void command1_Click();
    void Command2_Click();
    void command3_Click();
    void WebBrowser1_DocumentComplete(bool succeeded);

    void Label1_Click();
    void Label2_Click();
    void Label11_Click();
    void Label12_Click();
    void Check1_Click();

    Settings settings_;
    shell::Desktop &desktop_;
    bool fetchPending_ = false;
    // Where a left press that may become a window move was made, until the
    // pointer has gone far enough to start it or the button is released.
    std::optional<QPoint> movePress_;
    QTimer *paintWatch_ = nullptr;
    int paintChecks_ = 0;

    QCheckBox *Check1;
    QLineEdit *Text2;
    QLineEdit *Text1;
    browser::WebBrowser *WebBrowser1;
    VbLabel *command5;
    VbLabel *Label1;
    VbLabel *Label13;
    VbLabel *Label12;
    VbLabel *Label11;
    VbLabel *Label2;
    VbLabel *command1;
    VbLabel *command2;
    VbLabel *command3;
    VbShape *Label5;
    VbShape *label6;
    VbShape *label7;
    VbLabel *command4;
    VbShape *label9;
    VbShape *label8;
    common::ContextMenuGuard M_Dom;
    common::RepaintHold *repaintHold_;
};

} // namespace mirrorboard
