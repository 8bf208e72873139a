#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>

#include <chrono>

class QTcpServer;
class QTcpSocket;

// What the server does with a request for one path.
struct Reply
{
    enum class Kind {
        Page,         // status line, headers and body at once
        NoAnswer,     // keeps the connection open and says nothing
        Close,        // closes the connection without a word
        ResetMidBody, // half the body, then a reset
        Trickle,      // headers, then the body one byte at a time
        Reset,        // a reset before any byte
    };

    Kind kind = Kind::Page;
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "text/html; charset=utf-8"}};
    std::chrono::milliseconds interval{1000};
    // How long the server waits before it answers.
    std::chrono::milliseconds delay{0};

    static Reply page(const QByteArray &body, int status = 200);
    static Reply redirect(const QByteArray &location);
    // A file to be saved, not shown.
    static Reply attachment(const QByteArray &body, const QByteArray &contentType,
                            const QByteArray &fileName);
    static Reply of(Kind kind, const QByteArray &body = QByteArray());
};

struct RecordedRequest
{
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 arrivedMsecs = 0;

    QByteArray path() const { return target.contains('?') ? target.left(target.indexOf('?')) : target; }
    // Every value of a header, in order; names compare case-insensitively.
    QList<QByteArray> values(const QByteArray &name) const;
};

// An HTTP/1.1 server on 127.0.0.1 and a free port that records every request
// and answers it from a script of replies by path.
class LoopbackServer final : public QObject
{
    Q_OBJECT
public:
    // Port 0 picks a free one. A port it cannot take fails the running test
    // with a message that names the port; callers of a fixed port return on
    // QTest::currentTestFailed().
    explicit LoopbackServer(quint16 port = 0);
    ~LoopbackServer() override;

    quint16 port() const;
    QString host() const;
    // The clock that arrival times are read from.
    qint64 elapsed() const { return clock_.elapsed(); }
    // "http://" + host() + path; path starts with "/".
    QString url(const QString &path) const;
    // Why the port could not be taken; empty while listening.
    QString errorString() const { return error_; }

    void route(const QByteArray &path, const Reply &reply) { routes_.insert(path, reply); }
    QList<RecordedRequest> requests() const { return requests_; }
    QList<RecordedRequest> requestsFor(const QByteArray &path) const;
    void clear() { requests_.clear(); }

signals:
    void requestArrived(const RecordedRequest &request);

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const RecordedRequest &request);
    static void send(QTcpSocket *socket, const Reply &reply);

    QTcpServer *server_;
    QHash<QByteArray, Reply> routes_;
    QList<RecordedRequest> requests_;
    QElapsedTimer clock_;
    QString error_;
};
Q_DECLARE_METATYPE(Reply)
