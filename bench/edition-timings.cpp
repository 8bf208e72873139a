// Times both editions, under each composition path, against a bare web view
// measured in the same rounds: process start to window shown and to start
// page complete, click to request and to fetched page complete, and the peak
// memory of the program with its web engine processes. Clicks go through the
// X server as a user's would. Then a soak of many fetches per subject, and a
// fresh headless Chromium loading the same page, the user's alternative.
//
//   edition-timings [--runs N] [--soak FETCHES] [--only "full sw,lite sw"] [--strip DIR]
//   (--soak 0 leaves the soak out; --only measures those beside the baselines;
//   --strip saves what the screen showed of each subject's second click in
//   the first round: DIR/<subject>.png, a frame every few ms in reading
//   order, and DIR/<subject>.txt, each frame's time from the click)
#include "bench/proctree.h"
#include "bench/xtestpointer.h"

#include "tests/browser/screenwatch.h"

#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>

namespace {

// The name is the column heading, the key into the samples and what --only matches. Kind and
// composition become the probe's first two arguments. The probe gives a kind it does not know the
// bare view and treats every composition but opengl as software, so a misspelling here would
// measure another subject without an error.
struct Mode
{
    QString name;
    QString kind;
    QString composition;
};

// The first is the baseline: what a program gets with the least code; the
// last three are the floors of the software path: the bare view reusing its
// page, making a fresh profile and page on each click, and making them
// ahead.
const QList<Mode> allModes{
    {"bare gl", "baseline", "opengl"},
    {"full sw", "full", "software"},
    {"lite sw", "lite", "software"},
    {"full gl", "full", "opengl"},
    {"lite gl", "lite", "opengl"},
    {"bare sw", "baseline", "software"},
    {"clean sw", "baseline-clean", "software"},
    {"spare sw", "baseline-spare", "software"},
};
constexpr int floors = 3;

bool isBaseline(const Mode &mode)
{
    return mode.kind.startsWith(QLatin1String("baseline"));
}

// The two pages the clicks fetch in turn, one colour each, text included, so
// that a frame read from the screen tells which it shows; anything else in
// the view's place is neither.
Reply colouredPage(const QByteArray &colour)
{
    return Reply::page("<html style='height:100%;overflow:hidden;background:" + colour + ";color:" + colour +
                       "'><head><title>latest</title></head><body><ul>"
                       "<li>lumora-1.example.net</li><li>lumora-2.example.net</li></ul></body></html>");
}
const QList<Reply> pages{colouredPage("#c02020"), colouredPage("#2020c0")};

// "red", "blue", both where a frame is half flushed, else "other": the full
// edition's window is translucent, so a colour is told by its strongest part.
QString lookOf(const QImage &frame)
{
    constexpr int step = 9;
    constexpr int margin = 40;
    int red = 0;
    int blue = 0;
    int other = 0;
    for (int y = step / 2; y < frame.height(); y += step) {
        for (int x = step / 2; x < frame.width(); x += step) {
            const QRgb pixel = frame.pixel(x, y);
            if (qRed(pixel) > qGreen(pixel) + margin && qRed(pixel) > qBlue(pixel) + margin)
                ++red;
            else if (qBlue(pixel) > qGreen(pixel) + margin && qBlue(pixel) > qRed(pixel) + margin)
                ++blue;
            else
                ++other;
        }
    }
    if (other)
        return QStringLiteral("other");
    if (red && blue)
        return QStringLiteral("both");
    return red ? QStringLiteral("red") : QStringLiteral("blue");
}
const QStringList colourNames{"red", "blue"};

// The frames the screen showed of one click, a frame every few
// milliseconds, from the watching thread.
class FrameStrip
{
public:
    void start(qint64 clickedMicros)
    {
        const QMutexLocker lock(&mutex_);
        clicked_ = clickedMicros;
        frames_.clear();
        recording_ = true;
    }
    void stop() { recording_ = false; }

    void offer(const QImage &frame)
    {
        if (!recording_)
            return;
        const qint64 now = monotonicMicros();
        const QMutexLocker lock(&mutex_);
        if (frames_.size() >= most || (!frames_.isEmpty() && now - frames_.last().first < everyMicros))
            return;
        frames_.append({now, frame.copy()});
    }

    // Half size, eight to a row; the times beside it.
    bool save(const QString &dir, const QString &name) const
    {
        const QMutexLocker lock(&mutex_);
        if (frames_.isEmpty())
            return false;
        constexpr int columns = 8;
        constexpr int gap = 4;
        const QSize cell = frames_.first().second.size() / 2;
        const auto rows = (frames_.size() + columns - 1) / columns;
        QImage strip(columns * (cell.width() + gap), int(rows) * (cell.height() + gap), QImage::Format_RGB32);
        strip.fill(Qt::darkGray);
        QPainter painter(&strip);
        QFile times(QDir(dir).filePath(name + QStringLiteral(".txt")));
        if (!times.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        for (qsizetype i = 0; i < frames_.size(); ++i) {
            const QPoint at(int(i % columns) * (cell.width() + gap),
                            int(i / columns) * (cell.height() + gap));
            painter.drawImage(QRect(at, cell), frames_[i].second);
            times.write(QByteArray::number(i + 1) + ' ' +
                        QByteArray::number(double(frames_[i].first - clicked_) / 1000.0, 'f', 1) + " ms\n");
        }
        painter.end();
        return strip.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

private:
    static constexpr qint64 everyMicros = 3000;
    static constexpr qsizetype most = 96;

    mutable QMutex mutex_;
    std::atomic<bool> recording_{false};
    qint64 clicked_ = 0;
    QList<QPair<qint64, QImage>> frames_;
};

// The name is also the key under which main stores each round's value. A name that differs there
// finds an empty series and prints as "-".
struct Metric
{
    QString name;
    QString unit;
};

const QList<Metric> metrics{{"start to shown", "ms"},
                            {"start to start page", "ms"},
                            {"first click to request", "ms"},
                            {"first click to page", "ms"},
                            {"later clicks to request", "ms"},
                            {"later clicks to page", "ms"},
                            {"later clicks to pixels", "ms"},
                            {"odd frames", "frames"},
                            {"PSS at rest", "MiB"},
                            {"peak memory", "MiB"}};

// Keeps this process's event loop running until done() holds or the time is up. The servers and
// the probe's output are handled in that loop, so a blocking wait would stall what is waited for.
// Moments that count are stamped in signal handlers or by the probe, so the 1 ms polling step does
// not enter the figures.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(1);
    // A condition that already holds skips the loop altogether. The last check after it decides
    // the result, so a condition met just at the deadline still counts as met.
    if (!done())
        loop.exec();
    return done();
}

void runEventsFor(int ms)
{
    // A condition that never holds turns the wait into a plain delay that still serves requests
    // and collects report lines, which a sleep would not.
    waitUntil([] { return false; }, ms);
}

// "median (least-greatest)" of a series.
QString summary(const QList<double> &values, int precision)
{
    if (values.isEmpty())
        return QStringLiteral("-");
    // Both iterators are dereferenced below, so the empty series has to be turned away first. For
    // 3, 1, 2 and one decimal the result is "2.0 (1.0-3.0)".
    const auto [least, greatest] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(median(values), 0, 'f', precision)
        .arg(*least, 0, 'f', precision)
        .arg(*greatest, 0, 'f', precision);
}

// Pairs the two series by index, that is by round, and ignores the tail of the longer one. Values
// 110 and 240 over 100 and 200 give 1.1 and 1.2. The summary is then the median of the ratios, not
// the ratio of two medians, so a slow round weighs on both sides of its own ratio.
QList<double> ratios(const QList<double> &values, const QList<double> &base)
{
    QList<double> result;
    for (qsizetype i = 0; i < std::min(values.size(), base.size()); ++i)
        result << values[i] / base[i];
    return result;
}

// The widths are minimums: a longer text is printed whole and pushes the rest of its row to the
// right. Heading rows pass an empty label so that the names stand over their columns.
void printRow(const QString &label, const QStringList &cells)
{
    std::printf("  %-27s", qPrintable(label));
    for (const QString &cell : cells)
        std::printf(" %-21s", qPrintable(cell));
    std::printf("\n");
}

using Samples = QHash<QString, QHash<QString, QList<double>>>;

void printRatios(Samples &samples, const Mode &base, const QList<Mode> &subjects)
{
    std::printf("\nRatios against %s in the same round: median (least-greatest)\n\n", qPrintable(base.name));
    QStringList names;
    for (const Mode &mode : subjects)
        names << mode.name;
    printRow("", names);
    for (const Metric &metric : metrics) {
        // Counts, not times: they stand in the table of figures.
        if (metric.unit == QLatin1String("frames"))
            continue;
        QStringList cells;
        for (const Mode &mode : subjects)
            cells << summary(ratios(samples[mode.name][metric.name], samples[base.name][metric.name]), 2);
        printRow(metric.name, cells);
    }
}

// A probe process whose report lines are collected as they come.
class Probe
{
public:
    explicit Probe(const QStringList &arguments)
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_, [this] {
            // Output arrives in arbitrary pieces, so only whole lines are taken; the start of an
            // unfinished one stays buffered until the rest comes.
            while (process_.canReadLine()) {
                const QList<QByteArray> words = process_.readLine().trimmed().split(' ');
                // A repeated event replaces the earlier value, so "fetched" holds the latest
                // completion only. A line without a number is stored as 0.
                events.insert(QString::fromLatin1(words.value(0)), words.value(1).toLongLong());
            }
        });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The engine's start-up report on every start would bury the figures.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("qt.webenginecontext.debug=false"));
        process_.setProcessEnvironment(environment);
        // Read before the start so that creating the process is part of the time. The probe stamps
        // its events with the same monotonic clock, so the two can be subtracted.
        spawned = monotonicMicros();
        process_.start(QStringLiteral(EDITION_PROBE), arguments);
    }
    // Runs at the end of each round and on the early returns from main, so that one subject is
    // gone before the next starts. The probe gets ten seconds to leave by itself before it is
    // killed.
    ~Probe()
    {
        process_.write("quit\n");
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    // Also true, and at once, for an event reported before the call. To wait for a new occurrence,
    // remove the old one from events first.
    bool waitFor(const QString &event, int timeoutMs = 30000)
    {
        return waitUntil([&] { return events.contains(event); }, timeoutMs);
    }
    void send(const QByteArray &command) { process_.write(command + '\n'); }
    qint64 pid() const { return process_.processId(); }
    // Waits through the event loop and not with QProcess's own blocking wait, because a soaking
    // probe fetches its pages from the servers in this process.
    bool waitForExit(int timeoutMs)
    {
        return waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    }

    // Open to main, which reads the times and removes entries it wants to see again.
    QHash<QString, qint64> events;
    qint64 spawned = 0;

private:
    QProcess process_;
};

double ms(qint64 micros)
{
    return double(micros) / 1000.0;
}

// A fresh headless Chromium with a new profile, from process start to the
// moment it prints the document, which it does once the page has loaded.
double chromiumRound(const QString &chromium, const QString &url)
{
    // Declared before the process so that it is destroyed after it: the directory is deleted only
    // once the browser no longer uses it.
    QTemporaryDir profile;
    QStringList flags{"--headless",
                      "--disable-gpu",
                      "--no-first-run",
                      "--disable-background-networking",
                      "--disable-component-update",
                      "--disable-sync",
                      "--user-data-dir=" + profile.path(),
                      "--dump-dom",
                      url};
    // Chromium refuses to run as root with its sandbox on.
    if (geteuid() == 0)
        flags.prepend("--no-sandbox");
    QProcess browser;
    browser.setStandardErrorFile(QProcess::nullDevice());
    qint64 printed = 0;
    QObject::connect(&browser, &QProcess::readyReadStandardOutput, &browser, [&] {
        // Only the first piece of output is timed; later pieces of the same document are read and
        // dropped. Zero stands for nothing printed yet.
        if (!printed)
            printed = monotonicMicros();
        browser.readAllStandardOutput();
    });
    const qint64 started = monotonicMicros();
    browser.start(chromium, flags);
    // The page is served by this process: wait with its event loop running.
    const bool done = waitUntil([&] { return browser.state() == QProcess::NotRunning; }, 60000);
    if (!done)
        browser.kill();
    browser.waitForFinished(5000);
    // -1 marks a round that timed out or printed nothing. It is kept in the series, so that the
    // places still match the rounds, and main looks for it before using the figures.
    return done && printed ? ms(printed - started) : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.contains("--runs") ? args.value(args.indexOf("--runs") + 1).toInt() : 9;
    const int soakFetches = args.contains("--soak") ? args.value(args.indexOf("--soak") + 1).toInt() : 500;
    const int clicksPerRound = 5;
    const QString stripDir = args.contains("--strip") ? args.value(args.indexOf("--strip") + 1) : QString();
    QList<Mode> modes = allModes;
    if (args.contains("--only")) {
        const QStringList only = args.value(args.indexOf("--only") + 1).split(',');
        modes.removeIf([&](const Mode &mode) { return !isBaseline(mode) && !only.contains(mode.name); });
    }
    const int holdMs = 80;

    XTestPointer pointer;
    if (!pointer.isValid()) {
        std::fprintf(stderr, "no X server with XTest to click through\n");
        return 1;
    }
    // Out of every window's way between rounds.
    const QPoint aside(1270, 1010);

    LoopbackServer host1, host2;
    host1.route("/redir.php", pages.first());
    host2.route("/redir.php", pages.first());
    qint64 requestArrived = 0;
    QObject::connect(&host1, &LoopbackServer::requestArrived, &host1,
                     [&] { requestArrived = monotonicMicros(); });
    const QStringList hosts{host1.host(), host2.host(), refusingHost()};
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    const QString url = QStringLiteral("http://%1/redir.php?v=2.10&lite=false&code=pelkor").arg(host1.host());

    // Rounds take every subject in turn, so that drift in the machine's load
    // falls on all alike; a ratio is taken within a round.
    Samples samples;
    QList<double> peer;
    for (int run = 0; run < runs; ++run) {
        for (const Mode &mode : modes) {
            pointer.moveTo(aside);
            Probe probe(QStringList{mode.kind, mode.composition} + hosts);
            if (!probe.waitFor("startpage")) {
                std::fprintf(stderr, "%s: no start page\n", qPrintable(mode.name));
                return 1;
            }
            runEventsFor(300);
            probe.send("where");
            if (!probe.waitFor("targetY"))
                return 1;
            const QPoint target(int(probe.events["targetX"]), int(probe.events["targetY"]));
            // The screen where the fetched page is shown, read all along.
            FrameStrip strip;
            const int stripClick = !stripDir.isEmpty() && run == 0 && !isBaseline(mode) ? 1 : -1;
            ScreenWatch screen(0,
                               QRect(int(probe.events["viewX"]), int(probe.events["viewY"]),
                                     int(probe.events["viewWidth"]), int(probe.events["viewHeight"])),
                               [&strip](const QImage &frame) {
                                   strip.offer(frame);
                                   return lookOf(frame);
                               });
            screen.start();
            QList<double> toRequest, toPage, toPixels;
            int oddFrames = 0;
            for (int click = 0; click < clicksPerRound; ++click) {
                const QString before = click == 0 ? QString() : colourNames[(click - 1) % 2];
                const QString expected = colourNames[click % 2];
                host1.route("/redir.php", pages[click % 2]);
                // Over the button first, as a hand comes, then a press held a moment.
                pointer.moveTo(target);
                runEventsFor(300);
                pointer.pressLeft();
                runEventsFor(holdMs);
                requestArrived = 0;
                probe.events.remove("fetched");
                pointer.releaseLeft();
                const qint64 clicked = monotonicMicros();
                if (click == stripClick)
                    strip.start(clicked);
                if (!probe.waitFor("fetched") || !requestArrived) {
                    std::fprintf(stderr, "%s: the click brought no fetch\n", qPrintable(mode.name));
                    return 1;
                }
                toRequest << ms(requestArrived - clicked);
                toPage << ms(probe.events["fetched"] - clicked);
                if (!waitUntil([&] { return screen.latest() == expected; }, 10000)) {
                    std::fprintf(stderr, "%s: the fetched page never reached the screen\n",
                                 qPrintable(mode.name));
                    return 1;
                }
                // From the click to the fetched page's first frame on screen;
                // on the later clicks, every frame between that is neither the
                // page before nor the fetched page.
                for (const ScreenWatch::Seen &seen : screen.seen()) {
                    if (seen.fromMicros < clicked)
                        continue;
                    if (seen.look == expected) {
                        toPixels << ms(seen.fromMicros - clicked);
                        break;
                    }
                    if (click > 0 && seen.look != before && seen.look != QLatin1String("both"))
                        oddFrames += seen.frames;
                }
                pointer.moveTo(aside);
                runEventsFor(100);
                if (click == stripClick) {
                    strip.stop();
                    const QString name = QString(mode.name).replace(QLatin1Char(' '), QLatin1Char('-'));
                    if (!strip.save(stripDir, name))
                        std::fprintf(stderr, "%s: the strip could not be saved in %s\n",
                                     qPrintable(mode.name), qPrintable(stripDir));
                }
            }
            screen.finish();
            auto &s = samples[mode.name];
            const double startPage = ms(probe.events["startpage"] - probe.spawned);
            s["start to shown"] << ms(probe.events["shown"] - probe.spawned);
            s["start to start page"] << startPage;
            s["first click to request"] << toRequest.first();
            s["first click to page"] << toPage.first();
            s["later clicks to request"] << median(toRequest.mid(1));
            s["later clicks to page"] << median(toPage.mid(1));
            s["later clicks to pixels"] << median(toPixels.mid(1));
            s["odd frames"] << oddFrames;
            // Once the page left has ended and the next spare is made.
            runEventsFor(500);
            s["PSS at rest"] << double(treeMemoryKiB(probe.pid(), platform::Memory::Proportional)) / 1024.0;
            s["peak memory"] << double(treeMemoryKiB(probe.pid(), platform::Memory::PeakResident)) / 1024.0;
            s["cold start to page"] << startPage + toPage.first();
        }
        if (!chromium.isEmpty())
            peer << chromiumRound(chromium, url);
    }

    QStringList names;
    for (const Mode &mode : modes)
        names << mode.name;
    std::printf(
        "%d rounds, a fresh process of each subject in each, clicked %d times (XTest press, %d ms\n"
        "held, release); \"later clicks\" are the median of the clicks after the first in a round.\n"
        "Medians (least-greatest) of the rounds; memory is the sum of the peak resident size of the\n"
        "program and its web engine processes. bare: a window with a web view that loads from an\n"
        "event filter on the click's release; sw / gl: software scene graph / OpenGL composition.\n\n",
        runs, clicksPerRound, holdMs);
    printRow("", names);
    for (const Metric &metric : metrics) {
        QStringList cells;
        for (const Mode &mode : modes)
            cells << summary(samples[mode.name][metric.name], 1);
        printRow(metric.name + " " + metric.unit, cells);
    }
    printRatios(samples, modes.first(), modes.mid(1));
    for (qsizetype floor = modes.size() - floors; floor < modes.size(); ++floor)
        printRatios(samples, modes[floor], modes.mid(1, modes.size() - 1 - floors));

    std::printf("\nPeer: a fresh headless Chromium from process start to the fetched page loaded, against\n"
                "start to start page plus the first click to fetched page\n\n");
    if (chromium.isEmpty() || peer.contains(-1)) {
        std::printf("  chromium is not installed or did not load the page: left out\n");
    } else {
        printRow("chromium ms", {summary(peer, 1)});
        printRow("", names);
        QStringList times, against;
        for (const Mode &mode : modes) {
            times << summary(samples[mode.name]["cold start to page"], 1);
            against << summary(ratios(samples[mode.name]["cold start to page"], peer), 2);
        }
        printRow("start to page ms", times);
        printRow("/ chromium", against);
    }

    if (soakFetches <= 0)
        return 0;
    std::printf("\nSoak: %d fetches in one process, channels 1, 2 and a refused 3 in turn; anonymous and\n"
                "shared memory (Pss_Anon + Pss_Shmem) of the process tree, each the median of the ten\n"
                "completions up to it\n\n",
                soakFetches);
    for (const Mode &mode : modes) {
        Probe probe(QStringList{mode.kind, mode.composition} + hosts +
                    QStringList{"--soak", QString::number(soakFetches)});
        if (!probe.waitForExit(20 * 60 * 1000)) {
            std::fprintf(stderr, "%s: the soak did not finish\n", qPrintable(mode.name));
            return 1;
        }
        const double at50 = double(probe.events["mem50"]) / 1024.0;
        const double atLast = double(probe.events["memLast"]) / 1024.0;
        std::printf("  %-8s completions %lld/%d, after the 50th %.1f MiB, after the last %.1f MiB, "
                    "growth %+.1f %%\n",
                    qPrintable(mode.name), static_cast<long long>(probe.events["completions"]), soakFetches,
                    at50, atLast, (atLast / at50 - 1) * 100);
    }
    return 0;
}
