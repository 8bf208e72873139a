#include "widgets/msgbox.h"

#include <QMessageBox>

namespace widgets {

void MsgBox(QWidget *owner, const QString &prompt, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title,
                    QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), QMessageBox::Ok,
                    owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

} // namespace widgets
