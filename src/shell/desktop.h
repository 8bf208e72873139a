#pragma once

#include <QObject>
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
// not the engine's home start-up gave the program. It runs on its own while
// the program goes on; one still running when the desktop ends is ended
// with it (the browser it started stays).
class SystemDesktop final : public Desktop
{
public:
    explicit SystemDesktop(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    ~SystemDesktop() override;
    SystemDesktop(const SystemDesktop &) = delete;
    SystemDesktop &operator=(const SystemDesktop &) = delete;

    void openUrl(const QUrl &url) override;

    // Called with the address, from the event loop, when it was not opened:
    // no opener could be started (on Linux: no xdg-open on the path), or the
    // opener ended saying it failed (no browser to open it with, or one that
    // did not start). xdg-open itself shows the user nothing.
    void whenNoOpener(std::function<void(const QUrl &)> tell) { tellNoOpener_ = std::move(tell); }

private:
    void notOpened(const QUrl &url);

    QProcessEnvironment environment_;
    std::function<void(const QUrl &)> tellNoOpener_;
    // Owns the openers still running, and the tellings still to come.
    QObject running_;
};

// The longest address handed to the opener, in bytes as it is sent. Web
// servers refuse longer request lines (8 KiB at Apache's and nginx's
// defaults; HTTP asks for 8000 octets at least), so no page a user means to
// reach has a longer one; from 128 KiB on, no opener can even be started
// with it, an argument that long being more than the system passes.
inline constexpr qsizetype longestOpenableAddress = 8192;

bool isWebAddress(const QUrl &url);

// Opens a web address. Anything that is not an http or https address is
// dropped silently: the addresses come from editable text boxes and pages,
// and the desktop would otherwise start whatever program a file or custom
// scheme maps to. So is an address longer than longestOpenableAddress, which
// only a page made to harm would hold.
void open(Desktop &desktop, const QString &address);

} // namespace shell
