#pragma once

#include "config/settings.h"
#include "editions/contextmenuguard.h"
#include "fetch/session.h"

#include <QStringList>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace browser {
class WebBrowser;
} // namespace browser
namespace editions {
class RepaintHold;
} // namespace editions
namespace shell {
class Desktop;
}

namespace lite {

// The lines of the lite edition's start page.
QStringList startPageLines(const Settings &settings);

// The lite edition's fixed dialog window with its push buttons and status line.
class LiteWindow final : public QWidget
{
    Q_OBJECT
public:
    LiteWindow(const Settings &settings, shell::Desktop &desktop, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void setUpKeyboard();
    void connectControls();

    void fetch(int channel);
    void pageArrived();
    void pageCompleted(bool succeeded);
    void showFetch();

    void showAbout();
    void applyKeepOnTop();

    Settings settings_;
    shell::Desktop &desktop_;
    fetch::Session session_;
    // The window has been the program's active one: its first fetch control has had the focus.
    bool activated_ = false;

    // The status of the fetch; pressed, it opens the about box.
    QLabel *statusLine_;
    QCheckBox *keepOnTop_;
    browser::WebBrowser *page_;
    // Channel 1 first.
    std::array<QPushButton *, fetch::channelCount> fetchControls_;
    editions::ContextMenuGuard menuGuard_;
    editions::RepaintHold *repaintHold_;
};

} // namespace lite
