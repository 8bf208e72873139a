/*
 * Drives a navigation through scripted inputs and compares the signals it raised, the stage it
 * ended in and its next deadline with what a table expects. Driven owns the Navigation, turns each
 * script word into a call and notes the signals as text in the order they came. Moments are passed
 * in as arguments computed from one base time, so limits of many seconds are crossed without
 * waiting. Two further tests cover a start made from inside a completion handler and limits
 * changed while a navigation is under way.
 */
#include "browser/navigation.h"

#include <QStringList>
#include <QTest>

#include <chrono>

using browser::Navigation;
using namespace std::chrono_literals;

// Lets a Stage be a column of the test table, stored by addColumn and read back for the
// comparison.
Q_DECLARE_METATYPE(Navigation::Stage)

namespace {

// Counted from the start: "start@0" gives a deadline of 30000, "start@20000" one of 50000.
constexpr auto answerLimit = 30000ms;
// Counted from the first document's arrival, not from the start: "arrive@100" gives a deadline of
// 15100.
constexpr auto partsLimit = 15000ms;

// One navigation driven by a script of inputs, each "what@ms" ("start@0",
// "page starts@0", "arrive@100", "error page@100", "time@30000") or a bare
// "ended", "failed", "stopped" or "abandon"; it writes down what it raised,
// in order.
struct Driven
{
    Navigation navigation{answerLimit, partsLimit};
    QStringList raised;
    // The clock is read once, as a base. Script times are offsets from it, so results don't depend
    // on how fast the test runs.
    Navigation::Clock::time_point zero = Navigation::Clock::now();

    Driven()
    {
        // The lambdas keep a pointer to this object, so a Driven has to stay where it was built
        // for as long as its navigation can raise anything.
        QObject::connect(&navigation, &Navigation::downloadComplete,
                         [this] { raised << QStringLiteral("download"); });
        // The success flag becomes part of the text, so one list comparison checks both the order
        // and the outcome.
        QObject::connect(&navigation, &Navigation::documentComplete, [this](bool succeeded) {
            raised << (succeeded ? QStringLiteral("complete") : QStringLiteral("complete, failed"));
        });
        QObject::connect(&navigation, &Navigation::answerLimitReached,
                         [this] { raised << QStringLiteral("answer limit"); });
        QObject::connect(&navigation, &Navigation::partsLimitReached,
                         [this] { raised << QStringLiteral("parts limit"); });
    }

    // May be called several times on one Driven: the navigation and the raised list carry on from
    // the inputs before. An unknown word fails the test and leaves the remaining inputs undone.
    void run(const QStringList &inputs)
    {
        for (const QString &input : inputs) {
            const QStringList parts = input.split(QLatin1Char('@'));
            // A bare word such as "ended" has no second part; value(1) then yields an empty
            // string, which converts to 0, and the calls for bare words don't use the time.
            // "arrive@100" splits into "arrive" and "100", giving zero plus 100 ms.
            const auto at = zero + std::chrono::milliseconds(parts.value(1).toLongLong());
            const QString &what = parts.first();
            if (what == QLatin1String("start"))
                navigation.start(at);
            else if (what == QLatin1String("arrive"))
                navigation.documentArrived(at, false);
            else if (what == QLatin1String("error page"))
                navigation.documentArrived(at, true);
            else if (what == QLatin1String("ended"))
                navigation.loadEnded(true);
            else if (what == QLatin1String("failed"))
                navigation.loadEnded(false);
            else if (what == QLatin1String("stopped"))
                navigation.loadStopped();
            else if (what == QLatin1String("page starts"))
                navigation.start(at, Navigation::Origin::Page);
            else if (what == QLatin1String("abandon"))
                navigation.abandon();
            else if (what == QLatin1String("time"))
                navigation.timePassed(at);
            else
                QFAIL(qPrintable(QStringLiteral("unknown input ") + input));
        }
    }

    // The deadline in ms from zero, or -1 for none.
    qint64 deadline() const
    {
        // An empty optional means that no limit is running. The expected deadlines lie after zero,
        // so -1 can't be mistaken for one of them.
        const auto deadline = navigation.deadline();
        return deadline ? std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - zero).count()
                        : -1;
    }
};

} // namespace

// Each test, and each row of the table, builds its own Driven, so no state passes from one to the
// next.
class TestNavigation : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs this with stages() by the _data suffix and runs stages() once per row.
    void stages_data();
    void stages();
    void handlerMayStartTheNext();
    void limitsApplyFromTheNextStart();
};

void TestNavigation::stages_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("raised");
    QTest::addColumn<Navigation::Stage>("stage");
    // QtTest checks a row's values against the column types, so the deadlines below are written as
    // qint64(...) and not as plain int literals.
    QTest::addColumn<qint64>("deadline");

    using S = Navigation::Stage;
    // Turns literals into a QStringList so that both list columns get the type they were declared
    // with; list({}) is an empty list.
    const auto list = [](std::initializer_list<const char *> items) {
        QStringList texts;
        for (const char *item : items)
            texts << QString::fromLatin1(item);
        return texts;
    };

    QTest::newRow("nothing started") << list({}) << list({}) << S::Idle << qint64(-1);
    QTest::newRow("started") << list({"start@0"}) << list({}) << S::Requested << qint64(30000);
    // The arrival replaces the answer deadline of 30000 with 100 + 15000 = 15100.
    QTest::newRow("arrived") << list({"start@0", "arrive@100"}) << list({"download"}) << S::Arrived
                             << qint64(15100);
    QTest::newRow("page ends by itself") << list({"start@0", "arrive@100", "ended"})
                                         << list({"download", "complete"}) << S::Idle << qint64(-1);
    QTest::newRow("page ends failed after it arrived")
        << list({"start@0", "arrive@100", "failed"}) << list({"download", "complete, failed"}) << S::Idle
        << qint64(-1);
    // No document came, yet "download" is still raised ahead of the completion: a listener gets
    // both stages even from a failure.
    QTest::newRow("failure before any answer")
        << list({"start@0", "failed"}) << list({"download", "complete, failed"}) << S::Idle << qint64(-1);
    QTest::newRow("ended without a document, a written one or a download")
        << list({"start@0", "ended"}) << list({"download", "complete"}) << S::Idle << qint64(-1);
    QTest::newRow("the engine's error page is a failure")
        << list({"start@0", "error page@100", "ended"}) << list({"download", "complete, failed"}) << S::Idle
        << qint64(-1);
    QTest::newRow("no answer: one ms short of the limit")
        << list({"start@0", "time@29999"}) << list({}) << S::Requested << qint64(30000);
    // The limit is inclusive: 29999 changes nothing, 30000 ends the navigation. The limit's own
    // signal comes first, then the usual two stages.
    QTest::newRow("no answer: at the limit")
        << list({"start@0", "time@30000"}) << list({"answer limit", "download", "complete, failed"})
        << S::Idle << qint64(-1);
    QTest::newRow("parts missing: one ms short of the limit")
        << list({"start@0", "arrive@100", "time@15099"}) << list({"download"}) << S::Arrived << qint64(15100);
    QTest::newRow("parts missing: at the limit the page counts as complete")
        << list({"start@0", "arrive@100", "time@15100"}) << list({"download", "parts limit", "complete"})
        << S::Idle << qint64(-1);
    QTest::newRow("parts missing on an error page")
        << list({"start@0", "error page@100", "time@15100"})
        << list({"download", "parts limit", "complete, failed"}) << S::Idle << qint64(-1);
    // The second arrival raises "download" again but leaves the deadline at 15100; counted anew it
    // would be 5000 + 15000 = 20000, and time@15100 would end nothing.
    QTest::newRow("a page moving on keeps the limit of its first document")
        << list({"start@0", "arrive@100", "arrive@5000", "time@15100"})
        << list({"download", "download", "parts limit", "complete"}) << S::Idle << qint64(-1);
    // The latest document decides the outcome: the good one at 100 doesn't save the error page at
    // 200.
    QTest::newRow("moving on to an error page fails it")
        << list({"start@0", "arrive@100", "error page@200", "ended"})
        << list({"download", "download", "complete, failed"}) << S::Idle << qint64(-1);
    QTest::newRow("abandoned before the answer")
        << list({"start@0", "abandon"}) << list({"download", "complete, failed"}) << S::Idle << qint64(-1);
    QTest::newRow("abandoned after the answer")
        << list({"start@0", "arrive@100", "abandon"}) << list({"download", "complete, failed"}) << S::Idle
        << qint64(-1);
    // The replaced navigation gets no completion of its own: two downloads, but a single
    // "complete".
    QTest::newRow("a new start replaces the one under way")
        << list({"start@0", "arrive@100", "start@200", "ended"}) << list({"download", "download", "complete"})
        << S::Idle << qint64(-1);
    // At 30000 the first start's limit would have been due; the second start moved it to 20000 +
    // 30000 = 50000, so nothing is raised.
    QTest::newRow("a new start counts the answer limit anew")
        << list({"start@0", "start@20000", "time@30000"}) << list({}) << S::Requested << qint64(50000);
    QTest::newRow("ours stopped before any answer: refused, a failure")
        << list({"start@0", "stopped"}) << list({"download", "complete, failed"}) << S::Idle << qint64(-1);
    // Both events belong to the first navigation. The one started with Origin::Page goes back to
    // Idle without raising anything.
    QTest::newRow("the page's own stopped before any answer is no news")
        << list({"start@0", "arrive@100", "ended", "page starts@5000", "stopped"})
        << list({"download", "complete"}) << S::Idle << qint64(-1);
    // Being stopped completes the navigation, and the "ended" that follows finds it Idle and adds
    // no second completion.
    QTest::newRow("stopped once the document came: the document is the result")
        << list({"start@0", "arrive@100", "stopped", "ended"}) << list({"download", "complete"}) << S::Idle
        << qint64(-1);
    QTest::newRow("stopped on an error page")
        << list({"start@0", "error page@100", "stopped"}) << list({"download", "complete, failed"}) << S::Idle
        << qint64(-1);
    QTest::newRow("the page's own that arrives ends as usual")
        << list({"start@0", "arrive@100", "ended", "page starts@5000", "arrive@5100", "failed"})
        << list({"download", "complete", "download", "complete, failed"}) << S::Idle << qint64(-1);
    // The failure has made the navigation Idle, so the arrival, the end and even a time past both
    // limits are ignored.
    QTest::newRow("late news after the end is no news")
        << list({"start@0", "failed", "arrive@100", "ended", "time@40000"})
        << list({"download", "complete, failed"}) << S::Idle << qint64(-1);
}

void TestNavigation::stages()
{
    QFETCH(QStringList, inputs);
    Driven driven;
    driven.run(inputs);
    QTEST(driven.raised, "raised");
    QTEST(driven.navigation.stage(), "stage");
    QTEST(driven.deadline(), "deadline");
}

// The stage has to be Idle before the completion is raised, and nothing done after raising it may
// overwrite the stage or deadline that the handler's start has just set.
void TestNavigation::handlerMayStartTheNext()
{
    // The full edition's completion handler lets waiting clicks run, and a
    // click starts the next navigation from inside the completion.
    Driven driven;
    bool idleWhenTold = false;
    // Runs inside the "ended" call below, after Driven's own handler, which was connected earlier.
    // It runs once, as the navigation it starts isn't completed here.
    QObject::connect(&driven.navigation, &Navigation::documentComplete, [&] {
        idleWhenTold = !driven.navigation.busy();
        driven.navigation.start(driven.zero + 1000ms);
    });
    driven.run({QStringLiteral("start@0"), QStringLiteral("ended")});
    QVERIFY(idleWhenTold);
    QCOMPARE(driven.navigation.stage(), Navigation::Stage::Requested);
    // The handler's start at 1000 plus the answer limit of 30000.
    QCOMPARE(driven.deadline(), qint64(31000));
}

// A limit is turned into a deadline when its stage begins; setting a new one leaves the running
// deadline alone.
void TestNavigation::limitsApplyFromTheNextStart()
{
    Driven driven;
    driven.run({QStringLiteral("start@0")});
    driven.navigation.setAnswerLimit(500ms);
    driven.navigation.setPartsLimit(200ms);
    QCOMPARE(driven.deadline(), qint64(30000));
    // With the new limits the answer is due by 1000 + 500 = 1500, so an arrival at 1400 is in
    // time, and the parts are due by 1400 + 200 = 1600.
    driven.run({QStringLiteral("start@1000"), QStringLiteral("arrive@1400")});
    QCOMPARE(driven.deadline(), qint64(1600));
    driven.run({QStringLiteral("time@1600")});
    // A single "download": the start at 0 was replaced before it raised anything.
    QCOMPARE(driven.raised, QStringList({QStringLiteral("download"), QStringLiteral("parts limit"),
                                         QStringLiteral("complete")}));
}

// Nothing here needs a window or a web engine, so a core application is enough.
QTEST_GUILESS_MAIN(TestNavigation)

#include "tst_navigation.moc"
