#include "editions/enginelossnotice.h"

#include "browser/webbrowser.h"
#include "widgets/msgbox.h"

#include <QTimer>
#include <QWidget>

namespace editions {

EngineLossNotice::EngineLossNotice(QWidget &window) : window_(&window)
{
    for (browser::WebBrowser *browser : window.findChildren<browser::WebBrowser *>())
        connect(browser, &browser::WebBrowser::rendererNotStarted, this, &EngineLossNotice::tell);
}

QString EngineLossNotice::text()
{
    return QStringLiteral("网页引擎已停止工作，无法再获取地址。\n请关闭本程序，然后重新启动。");
}

void EngineLossNotice::tell()
{
    if (told_)
        return;
    told_ = true;
    // From the event loop, not within the browser's news.
    QTimer::singleShot(0, this, [this] {
        widgets::showMessageBox(window_, text(), window_ ? window_->windowTitle() : QString());
    });
}

} // namespace editions
