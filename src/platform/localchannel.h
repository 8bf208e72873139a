#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// A meeting point of the processes of one user on this machine, by name: one
// listens there, another connects, asks a line and reads the line it answers.
// On Linux a Unix domain socket, the name its path.
namespace localchannel {

// Listens at a name in the event loop of the thread that made it, until it
// goes.
class Listener final
{
public:
    // Given a request, its line break included, the line to answer.
    using Answer = std::function<QByteArray(const QByteArray &request)>;

    // Listens at `name`, which only this user can reach, and answers each
    // request with `answer`. What a listener that ended left at the name is
    // replaced. Null if it cannot listen there.
    static std::unique_ptr<Listener> listen(const QString &name, Answer answer);

    // Stops listening, ends the connections still open and frees the name.
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

private:
    struct Listening;
    explicit Listener(std::unique_ptr<Listening> listening);

    std::unique_ptr<Listening> listening_;
};

// A connection to a listener, for its caller's thread to wait on.
class Connection final
{
public:
    // Connected to whoever listens at `name`, or null when nobody does yet.
    static std::unique_ptr<Connection> to(const QString &name);

    // Sends `request` and returns the line that comes back, its line break
    // included; or what came before the listener closed or `deadline`
    // passed. A listener whose thread does not run its event loop takes the
    // request and never answers.
    QByteArray ask(const QByteArray &request, QDeadlineTimer deadline);

    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

private:
    explicit Connection(qintptr handle) : handle_(handle) {}

    // The system's handle of the connection.
    qintptr handle_;
};

} // namespace localchannel

} // namespace platform
