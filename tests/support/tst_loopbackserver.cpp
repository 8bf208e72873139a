/*
 * Checks the scripted server from a client's side: a real network request must reach its route and
 * be recorded, and a port already taken must be reported with its number.
 */
#include "tests/support/loopbackserver.h"
#include "tests/support/timeouts.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>

#include <memory>

// The peer every test of a page load talks to.
class TestLoopbackServer : public QObject
{
    Q_OBJECT
private slots:
    void urlReachesTheRoute_data();
    void urlReachesTheRoute();
    void takenPortFailsNamingIt();
};

void TestLoopbackServer::urlReachesTheRoute_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain path") << "/redir.php";
    // The route is registered without a query, so this row shows that the lookup ignores it.
    QTest::newRow("with a query") << "/redir.php?v=2.10&lite=false&cache=20110806.3600";
}

void TestLoopbackServer::urlReachesTheRoute()
{
    QFETCH(QString, path);
    LoopbackServer server;
    server.route("/redir.php", Reply::page("<p>latest</p>"));

    QNetworkAccessManager network;
    // Keeps a proxy configured on the machine from taking the loopback request.
    network.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(server.url(path)))));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), timeouts::request);

    QCOMPARE(reply->readAll(), QByteArray("<p>latest</p>"));
    QCOMPARE(server.requests().size(), 1);
    // The record keeps the target as sent, query included, although the route matched on the path
    // alone.
    QCOMPARE(server.requests().first().target, path.toUtf8());
}

void TestLoopbackServer::takenPortFailsNamingIt()
{
    // Stays in scope to the end of the test, so the port is still held when the server tries it.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 port = holder.serverPort();

    // Has to come before the constructor, which reports the failure itself. The expectation is
    // used up by that one failure, and Continue lets the test go on to the ordinary comparison
    // below.
    QEXPECT_FAIL("", "the port is held by another listener", Continue);
    const LoopbackServer server(port);
    QCOMPARE(
        server.errorString(),
        QStringLiteral("loopback server: cannot listen on 127.0.0.1:%1: The bound address is already in use")
            .arg(port));
}

// Needs an event loop for the sockets but no display, hence the main without a GUI.
QTEST_GUILESS_MAIN(TestLoopbackServer)
#include "tst_loopbackserver.moc"
