#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

// The desktop shell's "open": hands an address to the user's default handler
// for it, normally the web browser, without waiting for it.
namespace shell {

class Desktop
{
public:
    virtual ~Desktop() = default;
    virtual void openUrl(const QUrl &url) = 0;
};

// The real desktop (xdg-open on Linux, the shell on Windows). The opener is
// started with the environment given, the one the program was started with:
// not the engine's home start-up gave the program.
class SystemDesktop final : public Desktop
{
public:
    explicit SystemDesktop(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    void openUrl(const QUrl &url) override;

    // Called with the address when no opener could be started at all (on
    // Linux: no xdg-open on the path). An opener that starts and then fails
    // speaks for itself.
    void whenNoOpener(std::function<void(const QUrl &)> tell) { tellNoOpener_ = std::move(tell); }

private:
    QProcessEnvironment environment_;
    std::function<void(const QUrl &)> tellNoOpener_;
};

bool isWebAddress(const QUrl &url);

// Opens a web address. Anything that is not an http or https address is
// dropped silently: the addresses come from editable text boxes and pages,
// and the desktop would otherwise start whatever program a file or custom
// scheme maps to.
void open(Desktop &desktop, const QString &address);

} // namespace shell
