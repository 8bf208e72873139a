#include "browser/webbrowser.h"
#include "editions/repainthold.h"
#include "editions/startpage.h"

#include "tests/browser/browserfixture.h"
#include "tests/support/paintlog.h"
#include "tests/support/timeouts.h"

#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;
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
};

void TestRequests::requestCarriesHeadersAndBypassesCache()
{
    Reply cacheable = Reply::page(plainPage);
    cacheable.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("public, max-age=3600")));
    cacheable.headers.append(qMakePair(QByteArray("Expires"), QByteArray("Thu, 01 Jan 2099 00:00:00 GMT")));
    server_->route("/p", cacheable);
    const QString url = server_->url(QStringLiteral("/p?a=1&b=2"));
    const QString headers = QStringLiteral("User-Agent: Agent/1.0 (test; x)\r\nX-Extra: yes");

    QVERIFY(loadAndWait(url, headers));
    QVERIFY(loadAndWait(url, headers));
    nothingMoreHappens();

    const QList<RecordedRequest> requests = server_->requests();
    QCOMPARE(requests.size(), 2);
    for (const RecordedRequest &request : requests) {
        QCOMPARE(request.method, "GET");
        QCOMPARE(request.target, "/p?a=1&b=2");
        QCOMPARE(request.values("User-Agent"), QList<QByteArray>{"Agent/1.0 (test; x)"});
        QCOMPARE(request.values("X-Extra"), QList<QByteArray>{"yes"});
    }
    QCOMPARE(server_->requestsFor("/favicon.ico").size(), 0);
}

void TestRequests::requestSentOncePerNavigation_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("events");

    const QStringList sent{"sent", "download", "document"};
    QTest::newRow("page") << "navigate" << Reply::page(plainPage) << sent;
    QTest::newRow("redirect to a page") << "navigate" << Reply::redirect("/target") << sent;
    QTest::newRow("redirect to a redirect") << "navigate" << Reply::redirect("/again") << sent;
    QTest::newRow("HTTP 500") << "navigate" << Reply::page("<h1>broken</h1>", 500) << sent;
    QTest::newRow("no answer") << "navigate" << Reply::of(Reply::Kind::NoAnswer) << sent;
    // The request is handed on before the connection is tried.
    QTest::newRow("connection refused") << "refused" << Reply() << sent;
    QTest::newRow("a scheme not shown") << "scheme" << Reply() << QStringList{"download", "document"};
    QTest::newRow("written document") << "write" << Reply() << QStringList{"download", "document"};
    QTest::newRow("page with a frame and an image")
        << "navigate"
        << Reply::page("<html><body><iframe src='/target'></iframe><img src='/target'></body></html>")
        << sent;
}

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
    QTRY_VERIFY_WITH_TIMEOUT(seen.contains("document"), timeouts::load);
    nothingMoreHappens();
    QCOMPARE(seen, events);
}

void TestRequests::heldRepaintLetsGoWithoutARequest_data()
{
    QTest::addColumn<QString>("navigation");
    QTest::newRow("nothing loads") << QString();
    QTest::newRow("a scheme not shown") << "mirrorboard-test://run";
}

void TestRequests::heldRepaintLetsGoWithoutARequest()
{
    QFETCH(QString, navigation);
    auto *caption = new QLabel(QStringLiteral("before"), browser_);
    caption->setObjectName("caption");
    caption->show();
    PaintLog painted;
    painted.watch(caption, [caption] { return caption->text(); });
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(caption), QStringLiteral("before"), timeouts::reaction);
    editions::RepaintHold hold(*browser_, *browser_);
    QSignalSpy sent(browser_, &WebBrowser::requestSent);

    hold.holdUntilSent();
    caption->setText(QStringLiteral("after"));
    if (!navigation.isEmpty())
        browser_->navigate(navigation);
    QTRY_COMPARE_WITH_TIMEOUT(painted.lastLookOf(caption), QStringLiteral("after"), timeouts::reaction);
    QCOMPARE(sent.size(), 0);
    QCOMPARE(painted.looksOf(caption), (QStringList{"before", "after"}));
}

QTEST_MAIN(TestRequests)
#include "tst_requests.moc"
