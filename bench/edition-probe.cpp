// One edition, or a bare web view as the baseline, started as the program
// would be and reporting when things happen. Driven by edition-timings, which
// clicks through the X server; over standard input "where" asks for the point
// to click, "quit" ends. Reports "<event> <value>" lines on standard output,
// times in monotonic microseconds.
//
//   edition-probe baseline|baseline-clean|baseline-spare|full|lite software|opengl HOST1 HOST2 HOST3
//                 [--soak N]
#include "bench/proctree.h"

#include "mirrorboard-lite/litewindow.h"
#include "mirrorboard/fullwindow.h"
#include "mirrorboard/labelbutton.h"

#include "browser/enginestart.h"
#include "browser/screenreader.h"
#include "browser/webbrowser.h"
#include "config/objectnames.h"
#include "fetch/address.h"
#include "shell/desktop.h"
#include "widgets/layout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGRendererInterface>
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
#include <optional>

namespace {

using widgets::twipsToPixels;

void report(const char *event, qint64 value = monotonicMicros())
{
    std::printf("%s %lld\n", event, static_cast<long long>(value));
    std::fflush(stdout);
}

// Anonymous and shared memory of the program and its engine processes, KiB:
// unlike the whole of PSS, it does not move with what other programs on the
// machine map of the same libraries.
qint64 privateMemoryKiB()
{
    return treeMemoryKiB(QCoreApplication::applicationPid(), platform::Memory::Proportional);
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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

// The least a program can do about a click: load on the release.
class ReleaseLoads final : public QObject
{
public:
    explicit ReleaseLoads(std::function<void()> load) : load_(std::move(load)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease ||
            static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        load_();
        return true;
    }

private:
    std::function<void()> load_;
};

// What the driver needs of a window under measurement.
struct Subject
{
    std::unique_ptr<QWidget> window;
    std::function<void(int channel)> fetch;
    std::function<void(std::function<void(bool)>)> onComplete;
    std::function<QPoint()> target;
    // Where the fetched page is shown.
    QWidget *view = nullptr;
    std::unique_ptr<QObject> clickFilter;
};

// How a bare view fetches: in the one page it started with, in a fresh
// off-the-record profile and page made on the click, or in one made ahead
// once the page before has loaded.
enum class Floor { Reused, Clean, CleanSpare };

QWebEnginePage *barePage(QObject *parent)
{
    auto *profile = new QWebEngineProfile(parent);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    auto *page = new QWebEnginePage(profile, profile);
    page->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    return page;
}

// A window of the full edition's size with a web view where its browser is,
// on an off-the-record, cache-less profile, and nothing else.
Subject baseline(const Settings &settings, Floor floor)
{
    auto window = std::make_unique<QWidget>();
    window->setFixedSize(twipsToPixels(7035), twipsToPixels(6575));
    auto *view = new QWebEngineView(window.get());
    view->setGeometry(twipsToPixels(600), twipsToPixels(720), twipsToPixels(5835), twipsToPixels(3885));
    auto *page = barePage(qApp);
    view->setPage(page);
    page->setHtml(mirrorboard::startPageLines(settings).join('\n'));
    struct Pages
    {
        QWebEnginePage *shown = nullptr;
        QWebEnginePage *spare = nullptr;
        QList<std::function<void(bool)>> completed;
    };
    const auto pages = std::make_shared<Pages>();
    pages->shown = page;
    const auto watch = [pages, floor](QWebEnginePage *watched) {
        QObject::connect(watched, &QWebEnginePage::loadFinished, watched, [pages, floor, watched](bool ok) {
            if (watched != pages->shown)
                return;
            for (const auto &completed : std::as_const(pages->completed))
                completed(ok);
            if (floor == Floor::CleanSpare && !pages->spare) {
                pages->spare = barePage(qApp);
                pages->spare->setUrl(QUrl(QStringLiteral("about:blank")));
            }
        });
    };
    watch(page);
    Subject s;
    s.fetch = [pages, view, watch, settings, floor](int channel) {
        const fetch::Request fetched = fetch::request(fetch::Edition::Full, channel, settings);
        QWebEngineHttpRequest request{QUrl(fetched.url)};
        request.setHeader("User-Agent", fetched.headers.mid(fetched.headers.indexOf(':') + 2).toLatin1());
        if (floor != Floor::Reused) {
            QWebEnginePage *before = pages->shown;
            pages->shown = pages->spare ? std::exchange(pages->spare, nullptr) : barePage(qApp);
            watch(pages->shown);
            view->setPage(pages->shown);
            // The page before its profile, as the engine asks.
            QTimer::singleShot(0, qApp, [before] {
                QWebEngineProfile *profile = before->profile();
                delete before;
                delete profile;
            });
        }
        pages->shown->load(request);
    };
    s.onComplete = [pages](std::function<void(bool)> handler) {
        pages->completed.append(std::move(handler));
    };
    // Where the full edition's first fetch button is: on the window, off the view.
    QWidget *w = window.get();
    s.target = [w] {
        return w->mapToGlobal(QPoint(twipsToPixels(525 + 5895 / 2), twipsToPixels(5055 + 255 / 2)));
    };
    s.view = view;
    s.clickFilter = std::make_unique<ReleaseLoads>([fetch = s.fetch] { fetch(1); });
    window->installEventFilter(s.clickFilter.get());
    s.window = std::move(window);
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
            qobject_cast<mirrorboard::LabelButton *>(control)->press();
    };
    s.onComplete = [form](std::function<void(bool)> handler) {
        QObject::connect(form->findChild<browser::WebBrowser *>(), &browser::WebBrowser::documentComplete,
                         form, handler);
    };
    s.target = [form, control = controls.value(0)] {
        const auto *widget = form->findChild<QWidget *>(control);
        return widget->mapToGlobal(widget->rect().center());
    };
    s.view = form->findChild<browser::WebBrowser *>();
    return s;
}

// Fetches again and again, channel after channel, and reports the memory of
// the whole process tree after the 50th and the last completion. The renderer
// swings by a MiB or two from one page to the next, so each figure is the
// median of the ten completions up to it, each taken a moment after.
void soak(Subject &subject, int fetches)
{
    int completions = 0;
    subject.onComplete([&](bool) { ++completions; });
    QList<double> early, late;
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
        const int n = i + 1;
        const bool nearFifty = n > 40 && n <= 50;
        const bool nearLast = n > fetches - 10;
        if (nearFifty || nearLast) {
            runEventsFor(150);
            (nearFifty ? early : late) << double(privateMemoryKiB());
        }
    }
    report("mem50", qint64(median(early)));
    report("memLast", qint64(median(late)));
    report("completions", completions);
}

} // namespace

int main(int argc, char *argv[])
{
    const qint64 started = monotonicMicros();
    const QString mode = QString::fromLatin1(argc > 1 ? argv[1] : "");
    const auto composition = QByteArray(argc > 2 ? argv[2] : "") == "opengl" ? browser::Composition::OpenGL
                                                                             : browser::Composition::Software;
    // The editions start as their main() does; the bare view takes Qt's defaults
    // but for the composition path, and keeps off disk as they do.
    std::optional<browser::EngineStart> engine;
    const bool bare = mode.startsWith(QLatin1String("baseline"));
    if (bare) {
        QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
        if (composition == browser::Composition::Software)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    } else if (!engine.emplace(browser::prepareEngine(composition)).isValid()) {
        return 1;
    }
    QApplication app(argc, argv);
    std::optional<browser::ScreenReaderWatch> screenReader;
    if (engine)
        screenReader.emplace();
    report("process", started);
    const QStringList args = app.arguments();
    Settings settings{args.value(3),           args.value(4), args.value(5),
                      args.value(3),           args.value(3), QStringLiteral("bench@example.org"),
                      QStringLiteral("C++/Qt")};
    NoDesktop desktop;

    Subject subject =
        mode == QLatin1String("full")
            ? edition<mirrorboard::FullWindow>(
                  settings, desktop,
                  {objectnames::full::fetch1, objectnames::full::fetch2, objectnames::full::fetch3})
        : mode == QLatin1String("lite")
            ? edition<lite::LiteWindow>(
                  settings, desktop,
                  {objectnames::lite::fetch1, objectnames::lite::fetch2, objectnames::lite::fetch3})
            : baseline(settings, mode == QLatin1String("baseline-clean")   ? Floor::Clean
                                 : mode == QLatin1String("baseline-spare") ? Floor::CleanSpare
                                                                           : Floor::Reused);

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
        const QPoint target = subject.target();
        report("targetX", target.x());
        report("targetY", target.y());
        const QRect view(subject.view->mapToGlobal(QPoint(0, 0)), subject.view->size());
        report("viewX", view.x());
        report("viewY", view.y());
        report("viewWidth", view.width());
        report("viewHeight", view.height());
    });
    return app.exec();
}
