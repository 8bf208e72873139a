#pragma once

#include "config/settings.h"
#include "editions/contextmenuguard.h"
#include "fetch/session.h"
#include "mirrorboard/windowdrag.h"

#include <QStringList>
#include <QWidget>

#include <array>

class QCheckBox;
class QTimer;

namespace browser {
class WebBrowser;
} // namespace browser
namespace editions {
class RepaintHold;
} // namespace editions
namespace shell {
class Desktop;
}

namespace mirrorboard {

class ButtonFace;
class LabelButton;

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
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void createControls();
    void connectControls();
    void setUpKeyboard();
    void shapeAndWriteStartPage();
    QColor surfaceUnderControls() const;
    void showOnScreenOncePainted();

    // The pointer over the bare surface: every label and face back at rest.
    void showAtRest();

    void fetch(int channel);
    void pageCompleted(bool succeeded);
    void showFetch();

    void showAbout();
    void showUpdate();
    void minimise();
    void closeProgram();
    void applyKeepOnTop();

    Settings settings_;
    shell::Desktop &desktop_;
    fetch::Session session_;
    WindowDrag drag_;
    // On Wayland: the window's roundness and translucency are in what it paints.
    const bool surfaceCarriesItsAlpha_;
    QTimer *paintWatch_ = nullptr;
    int paintChecks_ = 0;

    browser::WebBrowser *page_;
    // Channel 1 first, each control on its face.
    std::array<LabelButton *, fetch::channelCount> fetchControls_;
    std::array<ButtonFace *, fetch::channelCount> fetchFaces_;
    // The program's title, the status of the fetch and the handle that moves the window.
    LabelButton *statusTitle_;
    LabelButton *aboutLink_;
    LabelButton *updateLink_;
    LabelButton *minimiseButton_;
    LabelButton *closeButton_;
    QCheckBox *keepOnTop_;
    editions::ContextMenuGuard menuGuard_;
    editions::RepaintHold *repaintHold_;
};

} // namespace mirrorboard
