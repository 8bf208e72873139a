#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace widgets {

// A modal message box with one OK button and no icon; returns the button
// that closed it. Lines may be separated by CR LF as well as LF.
QMessageBox::StandardButton showMessageBox(QWidget *owner, const QString &prompt, const QString &title);

// What a message box shows.
struct MessageBoxContent
{
    QWidget *owner = nullptr;
    QString title;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    Qt::WindowModality modality = Qt::NonModal;
};

// For tests: the next message box is made as always but not shown. `seen`
// gets what it would have shown, at the moment it would have been shown, and
// the box is answered with `answer` as if the user had pressed it.
void setNextMessageBoxAnswer(QMessageBox::StandardButton answer,
                             std::function<void(const MessageBoxContent &)> seen = {});
// Forgets an answer no box took: the next box is shown.
void clearNextMessageBoxAnswer();

} // namespace widgets
