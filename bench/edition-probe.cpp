// One edition, or a bare web view as the baseline, started as the program
// would be and reporting when things happen. Driven by edition-timings over
// standard input: "fetch" presses the first fetch control, "quit" ends.
// Reports "<event> <monotonic microseconds>" lines on standard output.
#include "bench/proctree.h"

#include "mirrorboard-lite/form1.h"
#include "mirrorboard/form1.h"

#include "common/addressrequest.h"
#include "common/webbrowser.h"
#include "widgets/shellopen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

void report(const char *event, qint64 value = monotonicMicros())
{
    std::printf("%s %lld\n", event, static_cast<long long>(value));
    std::fflush(stdout);
}

class NoDesktop final : public shell::Desktop
{
public:
    void openUrl(const QUrl &) override {}
};

// Reports the first time a window is exposed.
class ShownReporter final : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!reported_ && event->type() == QEvent::Expose && qobject_cast<QWindow *>(watched) &&
            static_cast<QWindow *>(watched)->isExposed()) {
            reported_ = true;
            report("shown");
        }
        return false;
    }

private:
    bool reported_ = false;
};

// What the driver needs of a window under measurement.
struct Subject
{
    std::unique_ptr<QWidget> window;
    std::function<void(int channel)> fetch;
    std::function<void(std::function<void(bool)>)> onComplete;
};

Subject baseline(const Settings &settings)
{
    auto *profile = new QWebEngineProfile(qApp);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    auto view = std::make_unique<QWebEngineView>();
    auto *page = new QWebEnginePage(profile, view.get());
    page->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    view->setPage(page);
    view->resize(469, 438);
    page->setHtml(mirrorboard::startPageLines(settings).join('\n'));
    Subject s;
    s.fetch = [page, settings](int channel) {
        QWebEngineHttpRequest request(
            QUrl(common::ranURL(common::endpointUrl(common::Edition::Full, channel, settings))));
        const QString header = common::headerText(common::Edition::Full);
        request.setHeader("User-Agent", header.mid(header.indexOf(':') + 2).toLatin1());
        page->load(request);
    };
    s.onComplete = [page](std::function<void(bool)> handler) {
        QObject::connect(page, &QWebEnginePage::loadFinished, page, handler);
    };
    s.window = std::move(view);
    return s;
}

template <typename Form>
Subject edition(const Settings &settings, shell::Desktop &desktop, QStringList controls)
{
    Subject s;
    s.window = std::make_unique<Form>(settings, desktop);
    QWidget *form = s.window.get();
    s.fetch = [form, controls](int channel) {
        QObject *control = form->findChild<QObject *>(controls.value(channel - 1));
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            button->click();
        else
            QMetaObject::invokeMethod(control, "Click");
    };
    s.onComplete = [form](std::function<void(bool)> handler) {
        QObject::connect(form->findChild<common::WebBrowser *>("WebBrowser1"),
                         &common::WebBrowser::DocumentComplete, form, handler);
    };
    return s;
}

// Fetches again and again, channel after channel, and reports the memory of
// the whole process tree after the 50th and the last completion.
void soak(Subject &subject, int fetches)
{
    int completions = 0;
    subject.onComplete([&](bool) { ++completions; });
    for (int i = 0; i < fetches; ++i) {
        const int before = completions;
        subject.fetch(i % 3 + 1);
        QEventLoop wait;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &wait, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            if (completions > before)
                wait.quit();
        });
        guard.start(35000);
        poll.start(1);
        wait.exec();
        if (i + 1 == 50)
            report("pss50", treeKiB(QCoreApplication::applicationPid(), "smaps_rollup", "Pss"));
    }
    report("pssLast", treeKiB(QCoreApplication::applicationPid(), "smaps_rollup", "Pss"));
    report("completions", completions);
}

} // namespace

int main(int argc, char *argv[])
{
    const qint64 started = monotonicMicros();
    common::keepEngineOffDisk();
    QApplication app(argc, argv);
    report("process", started);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    Settings settings{args.value(2),           args.value(3), args.value(4),
                      args.value(2),           args.value(2), QStringLiteral("bench@example.org"),
                      QStringLiteral("C++/Qt")};
    NoDesktop desktop;

    Subject subject =
        mode == QLatin1String("full")
            ? edition<mirrorboard::Form1>(settings, desktop, {"command1", "command2", "command3"})
        : mode == QLatin1String("lite")
            ? edition<lite::Form1>(settings, desktop, {"CommandGet", "CommandGet2", "CommandGet3"})
            : baseline(settings);

    ShownReporter shown;
    app.installEventFilter(&shown);
    bool startPageDone = false;
    subject.onComplete([&](bool) {
        report(startPageDone ? "fetched" : "startpage");
        startPageDone = true;
    });
    subject.window->show();

    if (args.contains(QStringLiteral("--soak"))) {
        QTimer::singleShot(0, [&] {
            QEventLoop ready;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &ready, [&] {
                if (startPageDone)
                    ready.quit();
            });
            poll.start(5);
            ready.exec();
            soak(subject, args.value(args.indexOf(QStringLiteral("--soak")) + 1).toInt());
            app.quit();
        });
        return app.exec();
    }

    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
        char line[64] = {};
        if (!std::fgets(line, sizeof line, stdin) || QByteArray(line).startsWith("quit")) {
            app.quit();
            return;
        }
        report("clicked");
        subject.fetch(1);
    });
    return app.exec();
}
