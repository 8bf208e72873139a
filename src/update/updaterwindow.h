#pragma once

#include "config/settings.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shell {
class Desktop;
}

namespace update {

// The notice shown at the top of the window, lines separated by CR LF.
QString noticeText(const Settings &settings);

// The credits line that sits out of view below the window.
QString creditsLine(const Settings &settings);

// The updater's window: three buttons that each open the address held in a
// hidden text box below the client area in the default web browser, and one
// that ends the program. A button opens what its box holds at the press.
class UpdaterWindow final : public QWidget
{
    Q_OBJECT
public:
    UpdaterWindow(const Settings &settings, shell::Desktop &desktop, QWidget *parent = nullptr);

private:
    void createControls(const Settings &settings);
    void setUpKeyboard();

    void connectControls();

    void openAddressOf(const QLineEdit *address);
    void exitProgram();

    shell::Desktop &desktop_;

    QPlainTextEdit *notice_;
    QPushButton *quickUpdate_;
    QPushButton *updatePage1_;
    QPushButton *updatePage2_;
    QPushButton *exit_;
    QLineEdit *quickUpdateAddress_;
    QLineEdit *updatePage1Address_;
    QLineEdit *updatePage2Address_;
};

} // namespace update
