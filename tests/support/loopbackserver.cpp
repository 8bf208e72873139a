/*
 * Listens on the loopback address, records the head of each request and answers it from the reply
 * stored for its path. A socket's bytes gather until a blank line ends a head; the parsed request
 * is then stored, announced by signal and answered, at once or after the reply's delay. Each
 * connection keeps its unfinished bytes on its own socket, while routes, records and the clock are
 * shared by all connections. Everything is driven by the event loop, so a test must keep that
 * running while it waits for a reply.
 */
#include "tests/support/loopbackserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>

Reply Reply::page(const QByteArray &body, int status)
{
    Reply reply;
    reply.body = body;
    reply.status = status;
    return reply;
}

Reply Reply::attachment(const QByteArray &body, const QByteArray &contentType, const QByteArray &fileName)
{
    Reply reply = page(body);
    // Replaces the default header list, since appending would leave two Content-Type headers.
    reply.headers = {qMakePair(QByteArray("Content-Type"), contentType),
                     qMakePair(QByteArray("Content-Disposition"), "attachment; filename=" + fileName)};
    return reply;
}

Reply Reply::redirect(const QByteArray &location)
{
    Reply reply;
    reply.status = 302;
    reply.headers.append({"Location", location});
    return reply;
}

Reply Reply::of(Kind kind, const QByteArray &body)
{
    Reply reply;
    reply.kind = kind;
    reply.body = body;
    return reply;
}

QList<QByteArray> RecordedRequest::values(const QByteArray &name) const
{
    QList<QByteArray> found;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            found.append(value);
    }
    return found;
}

LoopbackServer::LoopbackServer(quint16 port) : server_(new QTcpServer(this))
{
    // Started before listening, so that arrival times count from the server's construction.
    clock_.start();
    if (!server_->listen(QHostAddress::LocalHost, port)) {
        error_ = QStringLiteral("loopback server: cannot listen on 127.0.0.1:%1: %2")
                     .arg(port)
                     .arg(server_->errorString());
        QTest::qFail(qPrintable(error_), __FILE__, __LINE__);
    }
    connect(server_, &QTcpServer::newConnection, this, &LoopbackServer::onConnection);
}

LoopbackServer::~LoopbackServer() = default;

quint16 LoopbackServer::port() const
{
    return server_->serverPort();
}

QString LoopbackServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString LoopbackServer::url(const QString &path) const
{
    return QStringLiteral("http://") + host() + path;
}

QList<RecordedRequest> LoopbackServer::requestsFor(const QByteArray &path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : requests_) {
        if (request.path() == path)
            found.append(request);
    }
    return found;
}

void LoopbackServer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained until it
    // returns null.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackServer::onReadable(QTcpSocket *socket)
{
    // A head may arrive in pieces: what earlier reads left over is put in front of the new bytes,
    // and one read may also complete several heads.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // The 4 is the length of the blank-line mark, so the rest starts at the next head.
        buffer.remove(0, end + 4);
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        RecordedRequest request;
        // value() gives an empty array for a missing word, where at() would assert on a malformed
        // request line.
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        request.arrivedMsecs = clock_.elapsed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // Recorded before the signal and the answer, so a slot, or a client that already has its
        // reply, finds the request in the list.
        requests_.append(request);
        emit requestArrived(request);
        answer(socket, request);
    }
    socket->setProperty("buffer", buffer);
}

void LoopbackServer::answer(QTcpSocket *socket, const RecordedRequest &request)
{
    // Looked up without the query: "/redir.php?v=2.10" finds the route "/redir.php". An unknown
    // path gets a 404 page.
    const auto route = routes_.constFind(request.path());
    // A copy, so a delayed answer stays as it was scripted when the request arrived, even if the
    // route is replaced meanwhile.
    const Reply reply =
        route != routes_.constEnd() ? *route : Reply::page("<html><body>not found</body></html>", 404);
    if (reply.delay.count() > 0)
        QTimer::singleShot(reply.delay, socket, [socket, reply] { send(socket, reply); });
    else
        send(socket, reply);
}

void LoopbackServer::send(QTcpSocket *socket, const Reply &reply)
{
    // A zero linger turns a close into a reset.
    const auto reset = [socket] {
        const linger zero{1, 0};
        setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &zero, sizeof zero);
        socket->abort();
    };
    // The kinds handled here send no bytes at all; the others fall through to the head below.
    switch (reply.kind) {
    case Reply::Kind::NoAnswer:
        return;
    case Reply::Kind::Close:
        socket->disconnectFromHost();
        return;
    case Reply::Kind::Reset:
        reset();
        return;
    default:
        break;
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // States the full body size for every kind, so a client can tell that a body cut off halfway
    // is incomplete.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);

    switch (reply.kind) {
    case Reply::Kind::ResetMidBody: {
        // Integer division: a body of 5 bytes sends 2, and one of 0 or 1 byte sends none before
        // the reset.
        socket->write(reply.body.left(reply.body.size() / 2));
        // Hands the bytes to the system first, because abort() discards what is still in the
        // socket's write buffer.
        socket->flush();
        reset();
        return;
    }
    case Reply::Kind::Trickle: {
        // Owned by the socket, so the ticking ends when the connection is deleted.
        auto *timer = new QTimer(socket);
        timer->setInterval(reply.interval);
        // The closure keeps its own position in the body. With 3 bytes, ticks one to three send
        // one each and the third also closes; an empty body closes on the first tick.
        connect(timer, &QTimer::timeout, socket, [socket, body = reply.body, sent = qsizetype(0)]() mutable {
            if (sent < body.size())
                socket->write(body.mid(sent++, 1));
            if (sent >= body.size())
                socket->disconnectFromHost();
        });
        timer->start();
        return;
    }
    default:
        socket->write(reply.body);
        // Closes only after the pending bytes are written, unlike abort().
        socket->disconnectFromHost();
    }
}
