/*
 * Shows the address in a box and returns only once the user has closed it.
 */
#include "app/openfailure.h"

#include <QMessageBox>
#include <QWidget>

namespace app {

void tellOpenFailed(QWidget *owner, const QUrl &url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    QMessageBox box(QMessageBox::Warning, owner ? owner->windowTitle() : QString(),
                    QStringLiteral("无法打开默认浏览器。\n"
                                   "请复制下面的地址，粘贴到浏览器中打开：\n\n") +
                        address,
                    QMessageBox::Ok, owner);
    // Left to guess the format, Qt could take an address with markup in it for rich text.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace app
