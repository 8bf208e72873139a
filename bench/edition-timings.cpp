// Times both editions against a bare web view measured in the same run:
// process start to window shown and to start page complete, click to request
// and to fetched page complete, and the peak memory of the program with its
// web engine processes. Then a soak of many fetches per edition, and a fresh
// Chromium opening the same page, the user's alternative to the full edition.
#include "bench/proctree.h"

#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QStringList modes{"baseline", "full", "lite"};
const QStringList metrics{"start to shown", "start to start page", "click to request", "click to page",
                          "peak memory"};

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
    if (!done())
        loop.exec();
    return done();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A probe process whose report lines are collected as they come.
class Probe
{
public:
    explicit Probe(const QStringList &arguments)
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_, [this] {
            while (process_.canReadLine()) {
                const QList<QByteArray> words = process_.readLine().trimmed().split(' ');
                events.insert(QString::fromLatin1(words.value(0)), words.value(1).toLongLong());
            }
        });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        spawned = monotonicMicros();
        process_.start(QStringLiteral(EDITION_PROBE), arguments);
    }
    ~Probe()
    {
        process_.write("quit\n");
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    bool waitFor(const QString &event, int timeoutMs = 30000)
    {
        return waitUntil([&] { return events.contains(event); }, timeoutMs);
    }
    void send(const QByteArray &command) { process_.write(command + '\n'); }
    qint64 pid() const { return process_.processId(); }
    bool waitForExit(int timeoutMs)
    {
        return waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    }

    QHash<QString, qint64> events;
    qint64 spawned = 0;

private:
    QProcess process_;
};

void printRow(const QString &name, double base, double full, double lite, const QString &unit)
{
    std::printf("  %-22s %12.1f %12.1f %12.1f %12.2f %12.2f  %s\n", qPrintable(name), base, full, lite,
                full / base, lite / base, qPrintable(unit));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.contains("--runs") ? args.value(args.indexOf("--runs") + 1).toInt() : 5;
    const int soakFetches = args.contains("--soak") ? args.value(args.indexOf("--soak") + 1).toInt() : 500;

    LoopbackServer host1, host2;
    const Reply page =
        Reply::page("<html><head><title>latest</title></head><body><ul>"
                    "<li>lumora-1.example.net</li><li>lumora-2.example.net</li></ul></body></html>");
    host1.route("/redir.php", page);
    host2.route("/redir.php", page);
    qint64 requestArrived = 0;
    QObject::connect(&host1, &LoopbackServer::requestArrived, &host1,
                     [&] { requestArrived = monotonicMicros(); });
    const QStringList hosts{host1.host(), host2.host(), refusingHost()};

    // Runs alternate between the three so that drift in the machine's load falls on all alike.
    QHash<QString, QHash<QString, QList<double>>> samples;
    for (int run = 0; run < runs; ++run) {
        for (const QString &mode : modes) {
            Probe probe(QStringList{mode} + hosts);
            if (!probe.waitFor("startpage")) {
                std::fprintf(stderr, "%s: no start page\n", qPrintable(mode));
                return 1;
            }
            waitUntil([] { return false; }, 300);
            requestArrived = 0;
            probe.send("fetch");
            if (!probe.waitFor("fetched")) {
                std::fprintf(stderr, "%s: the fetch did not complete\n", qPrintable(mode));
                return 1;
            }
            auto &s = samples[mode];
            auto ms = [](qint64 micros) { return double(micros) / 1000.0; };
            s["start to shown"] << ms(probe.events["shown"] - probe.spawned);
            s["start to start page"] << ms(probe.events["startpage"] - probe.spawned);
            s["click to request"] << ms(requestArrived - probe.events["clicked"]);
            s["click to page"] << ms(probe.events["fetched"] - probe.events["clicked"]);
            s["peak memory"] << double(treeKiB(probe.pid(), "status", "VmHWM")) / 1024.0;
        }
    }

    std::printf("Medians of %d runs (ms; memory: MiB, sum of the peak resident size of the program and its\n"
                "web engine processes)\n\n  %-22s %12s %12s %12s %12s %12s\n",
                runs, "", "baseline", "full", "lite", "full/base", "lite/base");
    for (const QString &metric : metrics) {
        const double base = median(samples["baseline"][metric]);
        const double full = median(samples["full"][metric]);
        const double lite = median(samples["lite"][metric]);
        printRow(metric, base, full, lite, metric == "peak memory" ? "MiB" : "ms");
    }

    std::printf(
        "\nSoak: %d fetches in one process, channels 1, 2 and a refused 3 in turn (PSS of the tree)\n",
        soakFetches);
    for (const QString &mode : modes) {
        Probe probe(QStringList{mode} + hosts + QStringList{"--soak", QString::number(soakFetches)});
        if (!probe.waitForExit(20 * 60 * 1000)) {
            std::fprintf(stderr, "%s: the soak did not finish\n", qPrintable(mode));
            return 1;
        }
        const double at50 = double(probe.events["pss50"]) / 1024.0;
        const double atLast = double(probe.events["pssLast"]) / 1024.0;
        std::printf(
            "  %-5s completions %lld/%d, after the 50th %.1f MiB, after the last %.1f MiB, growth %+.1f %%\n",
            qPrintable(mode), static_cast<long long>(probe.events["completions"]), soakFetches, at50, atLast,
            (atLast / at50 - 1) * 100);
    }

    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    std::printf("\nPeer: a fresh headless Chromium loading the page, against the full edition's start to\n"
                "start page plus click to fetched page\n");
    if (chromium.isEmpty()) {
        std::printf("  chromium is not installed: left out\n");
        return 0;
    }
    QList<double> peer;
    const QString url = QStringLiteral("http://%1/redir.php?v=2.10&lite=false&code=pelkor").arg(host1.host());
    for (int run = 0; run < runs; ++run) {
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
        if (geteuid() == 0)
            flags.prepend("--no-sandbox");
        QProcess browser;
        const qint64 started = monotonicMicros();
        browser.start(chromium, flags);
        // The page is served by this process: wait with its event loop running.
        if (!waitUntil([&] { return browser.state() == QProcess::NotRunning; }, 60000))
            return 1;
        peer << double(monotonicMicros() - started) / 1000.0;
    }
    const double full =
        median(samples["full"]["start to start page"]) + median(samples["full"]["click to page"]);
    std::printf("  chromium %.1f ms, full edition %.1f ms, full/chromium %.2f\n", median(peer), full,
                full / median(peer));
    return 0;
}
