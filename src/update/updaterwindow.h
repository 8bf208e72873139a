#pragma once

#include "config/settings.h"

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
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

// The updater's window: three buttons that each open the address held in an
// out-of-view text box in the default web browser, and one that ends the program.
class UpdaterWindow final : public QWidget
{
    Q_OBJECT
public:
    UpdaterWindow(const Settings &settings, shell::Desktop &desktop, QWidget *parent = nullptr);

private:
    void createControls(const Settings &settings);
    void setUpKeyboard();

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void CommandExit_Click();

    shell::Desktop &desktop_;

    QGroupBox *Frame1;
    QPlainTextEdit *Notice;
    QGroupBox *Frame2;
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;
    QPushButton *CommandExit;
    QLabel *Author;
    QLineEdit *Text1;
    QLineEdit *Text2;
    QLineEdit *Text3;
    QLabel *info;
};

} // namespace update
