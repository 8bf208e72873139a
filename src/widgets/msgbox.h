#pragma once

#include <QString>

class QWidget;

namespace widgets {

// A modal message box with one OK button and no icon; returns when closed.
// Lines may be separated by CR LF as well as LF.
void MsgBox(QWidget *owner, const QString &prompt, const QString &title);

} // namespace widgets
