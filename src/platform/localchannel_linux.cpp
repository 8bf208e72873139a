#include "platform/localchannel.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::localchannel {

namespace {

// The socket address of `name`, if the path fits in one.
std::optional<sockaddr_un> addressOf(const QString &name)
{
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

const sockaddr *asAddress(const sockaddr_un &address)
{
    return reinterpret_cast<const sockaddr *>(&address);
}

// A socket for the channel of `name` and its address, or none when the name
// fits no address or the system gives no socket.
struct ChannelSocket
{
    sockaddr_un address;
    int socket;
};

std::optional<ChannelSocket> channelSocket(const QString &name)
{
    const std::optional<sockaddr_un> address = addressOf(name);
    if (!address)
        return std::nullopt;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return std::nullopt;
    return ChannelSocket{*address, socket};
}

// Waits until `socket` is ready for `events` or `deadline` passes.
bool waitFor(int socket, short events, QDeadlineTimer deadline)
{
    for (;;) {
        pollfd ready{socket, events, 0};
        const qint64 left = deadline.remainingTime();
        const int result = ::poll(&ready, 1, left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX)));
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

bool wouldWait()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

// What a read of a non-blocking socket gave: bytes, nothing more for now, or
// the end of the connection (closed by the peer, or failed).
enum class Read { Bytes, Waiting, Ended };

Read readInto(int socket, QByteArray &received)
{
    char buffer[256];
    const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
    if (got > 0) {
        received.append(buffer, qsizetype(got));
        return Read::Bytes;
    }
    if (got < 0 && errno == EINTR)
        return Read::Bytes;
    if (got < 0 && wouldWait())
        return Read::Waiting;
    return Read::Ended;
}

QByteArray firstLine(const QByteArray &received)
{
    return received.left(received.indexOf('\n') + 1);
}

// A connection a listener took, and what came on it so far; closed with it.
class Peer final : public QSocketNotifier
{
public:
    Peer(int socket, QObject *listening) : QSocketNotifier(socket, QSocketNotifier::Read, listening) {}
    ~Peer() override
    {
        setEnabled(false);
        ::close(int(socket()));
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    QByteArray received;
};

} // namespace

struct Listener::Listening
{
    Listening(const QByteArray &path, int socket, Answer answer)
        : path_(path), socket_(socket), answer_(std::move(answer)), incoming_(socket, QSocketNotifier::Read)
    {
        QObject::connect(&incoming_, &QSocketNotifier::activated, &incoming_, [this] { acceptAll(); });
    }

    ~Listening()
    {
        // The connections, children of the notifier, close their own.
        incoming_.setEnabled(false);
        ::close(socket_);
        ::unlink(path_.constData());
    }

    Listening(const Listening &) = delete;
    Listening &operator=(const Listening &) = delete;

private:
    void acceptAll()
    {
        for (;;) {
            const int peer = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (peer < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            auto *connection = new Peer(peer, &incoming_);
            QObject::connect(connection, &QSocketNotifier::activated, connection,
                             [this, connection] { readFrom(connection); });
        }
    }

    void readFrom(Peer *peer)
    {
        Read read = Read::Bytes;
        while (read == Read::Bytes)
            read = readInto(int(peer->socket()), peer->received);
        const bool asked = peer->received.contains('\n');
        if (!asked && read == Read::Waiting)
            return;
        if (asked) {
            // A line fits in the socket's buffer: the answer is sent whole
            // or, to an asker gone already, not at all.
            const QByteArray reply = answer_(firstLine(peer->received));
            ::send(int(peer->socket()), reply.constData(), size_t(reply.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        // Not deleted here: its own signal is running.
        peer->setEnabled(false);
        peer->deleteLater();
    }

    const QByteArray path_;
    const int socket_;
    const Answer answer_;
    QSocketNotifier incoming_;
};

Listener::Listener(std::unique_ptr<Listening> listening) : listening_(std::move(listening)) {}

Listener::~Listener() = default;

std::unique_ptr<Listener> Listener::listen(const QString &name, Answer answer)
{
    const std::optional<ChannelSocket> channel = channelSocket(name);
    if (!channel)
        return nullptr;
    const auto &[address, socket] = *channel;
    ::unlink(address.sun_path);
    // Nobody can connect before it listens, and by then only this user may.
    if (::bind(socket, asAddress(address), sizeof address) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(socket, SOMAXCONN) != 0) {
        ::close(socket);
        ::unlink(address.sun_path);
        return nullptr;
    }
    return std::unique_ptr<Listener>(
        new Listener(std::make_unique<Listening>(QByteArray(address.sun_path), socket, std::move(answer))));
}

std::unique_ptr<Connection> Connection::to(const QString &name)
{
    const std::optional<ChannelSocket> channel = channelSocket(name);
    if (!channel)
        return nullptr;
    const auto &[address, socket] = *channel;
    // Refused at once when nobody listens, or when the listener has more
    // connections waiting than it takes.
    if (::connect(socket, asAddress(address), sizeof address) != 0) {
        ::close(socket);
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(socket));
}

QByteArray Connection::ask(const QByteArray &request, QDeadlineTimer deadline)
{
    const int socket = int(handle_);
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t wrote =
            ::send(socket, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (wrote > 0) {
            sent += qsizetype(wrote);
            continue;
        }
        if (wrote == 0 || (errno != EINTR && !(wouldWait() && waitFor(socket, POLLOUT, deadline))))
            return QByteArray();
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        const Read read = readInto(socket, answer);
        if (read == Read::Ended || (read == Read::Waiting && !waitFor(socket, POLLIN, deadline)))
            break;
    }
    return answer.contains('\n') ? firstLine(answer) : answer;
}

Connection::~Connection()
{
    ::close(int(handle_));
}

} // namespace platform::localchannel
