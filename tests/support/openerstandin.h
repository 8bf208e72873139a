#pragma once

#include <QMetaType>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Stands in for the desktop's opener, xdg-open, in a folder of its own: each
// call adds a line to its record, the argument count and then the arguments,
// and ends with the status given, as xdg-open does: 0 once the browser has
// the address, 3 when it finds none to hand it to, 4 when the one it found
// failed.
class OpenerStandIn
{
public:
    enum class Outcome { Succeeds, Fails };
    // Held, a call waits after its record until release(), as xdg-open does
    // while it runs a browser; it gives up once the stand-in is gone.
    enum class Hold { No, UntilReleased };

    // A folder or script that cannot be made fails the running test.
    explicit OpenerStandIn(Outcome outcome);
    explicit OpenerStandIn(int status, Hold hold = Hold::No);

    QString folder() const { return dir_.path(); }
    QStringList calls() const;
    // How many calls have ended, or are about to: each notes it right before it exits.
    int ended() const;
    // A variable as the last call had it in its environment, or empty.
    QString variableOfLastCall(const QString &name) const;
    void clear();
    // Lets every held call, running or to come, end.
    void release();

    // The line of one call with one address.
    static QString call(const QString &address) { return QStringLiteral("1 ") + address; }

private:
    QTemporaryDir dir_;
};
Q_DECLARE_METATYPE(OpenerStandIn::Hold)

// Takes the desktop session out of an environment: with no session and no
// browser of the user's own named, xdg-open and Qt hand an address to the
// first opener on the path, and the path becomes `path`.
void leaveDesktopSession(QProcessEnvironment &environment, const QString &path);
// The same for this process.
void leaveDesktopSession(const QString &path);
// Both: leaves the session for this process and returns its environment, so
// that the process and what it starts find the opener on `path` alone.
QProcessEnvironment leaveDesktopSessionWithPath(const QString &path);
