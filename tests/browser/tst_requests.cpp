/*
 * Counts what reaches the test server and checks when the browser tells that a request left. The
 * first tests cover the headers, the cache and the order of requestSent, downloadComplete and
 * documentComplete. Another shows that a repaint held until a request is sent is let go even if
 * none is. The last lets completed pages go on asking by many means and checks that
 * RequestAllowance::afterCompletion bounds them, with the page's script switched off once it asks
 * for more.
 */
#include "browser/requestallowance.h"
#include "browser/webbrowser.h"
#include "editions/repainthold.h"
#include "editions/startpage.h"

#include "tests/browser/browserfixture.h"
#include "tests/support/pagescript.h"
#include "tests/support/paintlog.h"
#include "tests/support/timeouts.h"

#include <QLabel>
#include <QTest>
#include <QWebEngineSettings>

using namespace std::chrono_literals;
using browser::RequestAllowance;
using browser::WebBrowser;

// What reaches the network for a navigation, and the news that it left.
class TestRequests : public BrowserFixture
{
    Q_OBJECT
private slots:
    void requestCarriesHeadersAndBypassesCache();
    void requestSentOncePerNavigation_data();
    void requestSentOncePerNavigation();
    void heldRepaintLetsGoWithoutARequest_data();
    void heldRepaintLetsGoWithoutARequest();
    void requestsBoundOnceComplete_data();
    void requestsBoundOnceComplete();
};

// Loads one address twice with the same headers. The reply may be cached for an hour, so two
// recorded requests show that the second load didn't come from the cache.
void TestRequests::requestCarriesHeadersAndBypassesCache()
{
    Reply cacheable = Reply::page(plainPage);
    cacheable.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("public, max-age=3600")));
    cacheable.headers.append(qMakePair(QByteArray("Expires"), QByteArray("Thu, 01 Jan 2099 00:00:00 GMT")));
    server_->route("/p", cacheable);
    const QString url = server_->url(QStringLiteral("/p?a=1&b=2"));
    // Extra headers go in as one text with CRLF between the lines. It names User-Agent too, to
    // show that the engine's own value can be replaced.
    const QString headers = QStringLiteral("User-Agent: Agent/1.0 (test; x)\r\nX-Extra: yes");

    QVERIFY(loadAndWait(url, headers));
    QVERIFY(loadAndWait(url, headers));
    nothingMoreHappens();

    const QList<RecordedRequest> requests = server_->requests();
    QCOMPARE(requests.size(), 2);
    for (const RecordedRequest &request : requests) {
        QCOMPARE(request.method, "GET");
        QCOMPARE(request.target, "/p?a=1&b=2");
        // A list with exactly one value: the given agent takes the place of the engine's and isn't
        // sent beside it.
        QCOMPARE(request.values("User-Agent"), QList<QByteArray>{"Agent/1.0 (test; x)"});
        QCOMPARE(request.values("X-Extra"), QList<QByteArray>{"yes"});
    }
    QCOMPARE(server_->requestsFor("/favicon.ico").size(), 0);
}

// The rows differ in how the navigation is made and what the server replies; the events column
// holds the full sequence expected, so a repeated signal fails as well.
void TestRequests::requestSentOncePerNavigation_data()
{
    // Picks the call in the test: "write" writes a document, "scheme" opens an address of an
    // unknown scheme, "refused" goes to a host that refuses, and "navigate" to the test server.
    QTest::addColumn<QString>("how");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("events");

    const QStringList sent{"sent", "download", "document"};
    QTest::newRow("page") << "navigate" << Reply::page(plainPage) << sent;
    QTest::newRow("redirect to a page") << "navigate" << Reply::redirect("/target") << sent;
    // Three requests go out, for /p, /again and /target, yet "sent" is raised once.
    QTest::newRow("redirect to a redirect") << "navigate" << Reply::redirect("/again") << sent;
    QTest::newRow("HTTP 500") << "navigate" << Reply::page("<h1>broken</h1>", 500) << sent;
    // Ends by the navigation timeout, which the test sets to 1500 ms; the request had left all the
    // same.
    QTest::newRow("no answer") << "navigate" << Reply::of(Reply::Kind::NoAnswer) << sent;
    // The request is handed on before the connection is tried.
    QTest::newRow("connection refused") << "refused" << Reply() << sent;
    // Nothing goes to the network, so "sent" is missing while both stages still come.
    QTest::newRow("a scheme not shown") << "scheme" << Reply() << QStringList{"download", "document"};
    QTest::newRow("written document") << "write" << Reply() << QStringList{"download", "document"};
    QTest::newRow("page with a frame and an image")
        << "navigate"
        << Reply::page("<html><body><iframe src='/target'></iframe><img src='/target'></body></html>")
        << sent;
}

// Collects the three signals in one list, since their order matters as much as their number.
void TestRequests::requestSentOncePerNavigation()
{
    QFETCH(QString, how);
    QFETCH(Reply, reply);
    QFETCH(QStringList, events);
    server_->route("/p", reply);
    server_->route("/again", Reply::redirect("/target"));
    server_->route("/target", Reply::page(plainPage));
    browser_->setNavigationTimeout(1500ms);

    QStringList seen;
    connect(browser_, &WebBrowser::requestSent, this, [&] { seen << "sent"; });
    connect(browser_, &WebBrowser::downloadComplete, this, [&] { seen << "download"; });
    connect(browser_, &WebBrowser::documentComplete, this, [&] { seen << "document"; });
    if (how == "write")
        editions::writeStartPage(*browser_, {"<html><body>written</body></html>"});
    else if (how == "scheme")
        browser_->navigate(QStringLiteral("mirrorboard-test://run"));
    else
        browser_->navigate(
            QStringLiteral("http://%1/p").arg(how == "refused" ? refusingHost() : server_->host()));
    // "document" is the last event expected. The wait after it gives a surplus signal the time to
    // show up before the lists are compared.
    QTRY_VERIFY_WITH_TIMEOUT(seen.contains("document"), timeouts::load);
    nothingMoreHappens();
    QCOMPARE(seen, events);
}

void TestRequests::heldRepaintLetsGoWithoutARequest_data()
{
    QTest::addColumn<QString>("navigation");
    // An empty address means that the test doesn't navigate at all.
    QTest::newRow("nothing loads") << QString();
    QTest::newRow("a scheme not shown") << "mirrorboard-test://run";
}

// The hold waits for a request that never comes, so something other than requestSent has to end
// it, or the caption would stay at its old look.
void TestRequests::heldRepaintLetsGoWithoutARequest()
{
    QFETCH(QString, navigation);
    // A child of the browser widget, so it lies within what the hold covers and is deleted with
    // its parent.
    auto *caption = new QLabel(QStringLiteral("before"), browser_);
    caption->setObjectName("caption");
    caption->show();
    PaintLog painted;
    painted.watch(caption, [caption] { return caption->text(); });
    // The old text must have been painted before the hold begins; otherwise the list of looks at
    // the end might lack "before".
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(caption), QStringLiteral("before"), timeouts::reaction);
    editions::RepaintHold hold(*browser_, *browser_);
    QSignalSpy sent(browser_, &WebBrowser::requestSent);

    // The hold starts before the text changes, so that the change falls under it.
    hold.holdUntilSent();
    caption->setText(QStringLiteral("after"));
    if (!navigation.isEmpty())
        browser_->navigate(navigation);
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(caption), QStringLiteral("after"), timeouts::reaction);
    // Shows that the release above wasn't brought about by a request.
    QCOMPARE(sent.size(), 0);
    QCOMPARE(painted.looksOf(caption), (QStringList{"before", "after"}));
}

void TestRequests::requestsBoundOnceComplete_data()
{
    // The page's parts as it loads; what it starts once the browser has told
    // of its completion; how many requests reach the server meanwhile, and
    // after it; whether the page is stopped for them.
    QTest::addColumn<QByteArray>("parts");
    QTest::addColumn<QByteArray>("later");
    QTest::addColumn<int>("whileLoading");
    QTest::addColumn<int>("onceComplete");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("shownPath");

    // The expected counts are taken from the browser's own constant, so the rows follow if the
    // allowance changes.
    const int handful = RequestAllowance::afterCompletion;
    // The running n gives each request an address of its own, /poll?1, /poll?2 and so on, so none
    // can be answered from an earlier one.
    const QByteArray every10ms = "let n = 0; setInterval(() => { ++n; %1 }, 10);";
    // Works on a copy, because replace() changes the array it is called on.
    const auto polling = [&](const QByteArray &request) {
        return QByteArray(every10ms).replace("%1", request);
    };
    // Thirty requests in one go, without a timer between them.
    const QByteArray burst = "for (let n = 0; n < 30; ++n) { %1 }";
    const auto bursting = [&](const QByteArray &request) { return QByteArray(burst).replace("%1", request); };

    QTest::newRow("fetch every 10 ms")
        << QByteArray() << polling("fetch('/poll?' + n).catch(() => {});") << 0 << handful << true << "/p";
    QTest::newRow("XMLHttpRequest every 10 ms")
        << QByteArray() << polling("const x = new XMLHttpRequest(); x.open('GET', '/poll?' + n); x.send();")
        << 0 << handful << true << "/p";
    QTest::newRow("an image every 10 ms")
        << QByteArray() << polling("new Image().src = '/poll?' + n;") << 0 << handful << true << "/p";
    QTest::newRow("a frame every 10 ms")
        << QByteArray()
        << polling(
               "const f = document.createElement('iframe'); f.src = '/poll?' + n; document.body.append(f);")
        << 0 << handful << true << "/p";
    // The attempts count as requests because each reaches the server as one, even though no socket
    // comes of it.
    QTest::newRow("WebSocket attempts every 10 ms")
        << QByteArray() << polling("new WebSocket('ws://' + location.host + '/socket?' + n);") << 0 << handful
        << true << "/p";
    // Its script is the first request; what it polls, the others.
    QTest::newRow("a worker's fetch every 10 ms")
        << QByteArray() << QByteArray("new Worker('/worker.js');") << 0 << handful << true << "/p";
    QTest::newRow("a shared worker's fetch every 10 ms")
        << QByteArray() << QByteArray("new SharedWorker('/worker.js');") << 0 << handful << true << "/p";
    // Requests the engine keeps after the page pass the allowance too.
    QTest::newRow("thirty keepalive fetches")
        << QByteArray()
        << bursting("fetch('/poll?' + n, {method: 'POST', body: 'x', keepalive: true}).catch(() => {});") << 0
        << handful << true << "/p";
    QTest::newRow("thirty beacons") << QByteArray() << bursting("navigator.sendBeacon('/poll?' + n, 'x');")
                                    << 0 << handful << true << "/p";
    // Exactly the allowance is still allowed: all of them arrive and the page isn't stopped. One
    // request more is what stops a page.
    QTest::newRow("a handful") << QByteArray()
                               << QByteArray("for (let n = 0; n < " + QByteArray::number(handful) +
                                             "; ++n) fetch('/poll?' + n);")
                               << 0 << handful << false << "/p";
    // What a page loads before it completes is its own.
    QTest::newRow("thirty images as it loads")
        << QByteArray(
               "<script>for (let n = 0; n < 30; ++n) document.write(`<img src='/poll?${n}'>`);</script>")
        << QByteArray() << 30 << 0 << false << "/p";
    // A document the page moves on to by itself brings a handful of its own.
    QTest::newRow("a page it moves on to, with a handful of images")
        << QByteArray() << QByteArray("location.href = '/next';") << 0 << 1 + handful << false << "/next";
}

// Loads the page, checks the count at completion, then runs the later script and watches how far
// the count rises and whether the page's script gets switched off.
void TestRequests::requestsBoundOnceComplete()
{
    QFETCH(QByteArray, parts);
    QFETCH(QByteArray, later);
    QFETCH(int, whileLoading);
    QFETCH(int, onceComplete);
    QFETCH(bool, stopped);
    QFETCH(QString, shownPath);
    server_->route("/p", Reply::page("<html><body><p>addresses</p>" + parts + "</body></html>"));
    // Gives /next as many images as the allowance holds, each with its own address.
    QByteArray images;
    for (int n = 0; n < RequestAllowance::afterCompletion; ++n)
        images += "<img src='/poll?next" + QByteArray::number(n) + "'>";
    server_->route("/next", Reply::page("<html><body><p>moved on</p>" + images + "</body></html>"));
    // One script serves both kinds of worker: the timer does the asking, and onconnect matters to
    // a shared worker alone.
    Reply worker = Reply::page("let n = 0; setInterval(() => fetch('/poll?' + ++n).catch(() => {}), 10);"
                               "onconnect = () => {};");
    // Replaces the page's headers, since a worker's script has to come with a JavaScript type.
    worker.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("text/javascript"))};
    server_->route("/worker.js", worker);

    QVERIFY(loadAndWait(server_->url(QStringLiteral("/p"))));
    QCOMPARE(completions_->size(), 1);
    // The document itself and its parts: 1 for most rows, 31 for the thirty images. It is taken
    // before the later script runs, so what follows can be told apart.
    QCOMPARE(server_->requests().size(), 1 + whileLoading);
    // Kept to check at the end that stopping didn't swap the page for another.
    QWebEnginePage *page = browser_->page();
    if (!later.isEmpty())
        evaluate(page, QString::fromUtf8(later + "; true"));
    // For the page that moves on this is 1 + 0 + (1 + handful): /p, then /next and its images.
    const int most = 1 + whileLoading + onceComplete;
    // Script being disabled in the page's settings is the visible sign that the page was stopped.
    const auto scriptOn = [page] {
        return page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
    };
    // A stopped page may fall short of the full count, so the wait is for the script to go off;
    // the other rows wait for the exact count.
    if (stopped)
        QTRY_COMPARE_WITH_TIMEOUT(scriptOn(), false, timeouts::script);
    else
        QTRY_COMPARE_WITH_TIMEOUT(server_->requests().size(), most, timeouts::script);
    // Ten times as long as the page asks at its pace.
    nothingMoreHappens();
    // Read once, so that the check and its message speak of the same number.
    const int made = int(server_->requests().size());
    if (stopped) {
        // Stopping the page cancels what was let go but not yet sent: a
        // frame's load among them.
        QVERIFY2(made > 1 + whileLoading && made <= most,
                 qPrintable(QStringLiteral("%1 requests, %2 at most").arg(made).arg(most)));
    } else {
        QCOMPARE(made, most);
    }
    // The page stays, stopped or not, and so does what its fetch came to.
    QCOMPARE(browser_->page(), page);
    QCOMPARE(page->url().path(), shownPath);
    QCOMPARE(scriptOn(), !stopped);
    // A page that moved on by itself may have added a completion; stopping must not have turned
    // one into a failure.
    for (const QList<QVariant> &completion : std::as_const(*completions_))
        QCOMPARE(completion.first().toBool(), true);
}

QTEST_MAIN(TestRequests)
#include "tst_requests.moc"
