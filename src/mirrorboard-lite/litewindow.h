#pragma once

#include "common/contextmenuguard.h"
#include "config/settings.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace browser {
class WebBrowser;
} // namespace browser
namespace common {
class RepaintHold;
} // namespace common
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
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void setUpKeyboard();
    void Form_Load();
    void Form_Activate();
    void Form_Unload();

    void fetch(int channel);
    void CommandGet_Click();
    void CommandGet2_Click();
    void CommandGet3_Click();
    void WebBrowser1_DownloadComplete();
    void WebBrowser1_DocumentComplete(bool succeeded);

    void Label1_Click();
    void Check1_Click();

    Settings settings_;
    shell::Desktop &desktop_;
    bool fetchPending_ = false;
    bool activated_ = false;
    // The frame is centred once, when the window manager has drawn it.
    bool frameCentred_ = false;

    QLabel *Label1;
    QCheckBox *Check1;
    browser::WebBrowser *WebBrowser1;
    QPushButton *CommandGet;
    QPushButton *CommandGet2;
    QPushButton *CommandGet3;
    QPushButton *CommandGet4;
    QPushButton *CommandGet5;
    common::ContextMenuGuard M_Dom;
    common::RepaintHold *repaintHold_;
};

} // namespace lite
