#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Stands in for the desktop's opener, xdg-open, in a folder of its own: each
// call adds a line to its record, the argument count and then the arguments.
class OpenerStandIn
{
public:
    enum class Outcome { Succeeds, Fails };

    // A folder or script that cannot be made fails the running test.
    explicit OpenerStandIn(Outcome outcome);

    QString folder() const { return dir_.path(); }
    QStringList calls() const;
    void clear();

    // The line of one call with one address.
    static QString call(const QString &address) { return QStringLiteral("1 ") + address; }

private:
    QTemporaryDir dir_;
};

// Takes the desktop session out of an environment: with no session and no
// browser of the user's own named, xdg-open and Qt hand an address to the
// first opener on the path, and the path becomes `path`.
void leaveDesktopSession(QProcessEnvironment &environment, const QString &path);
// The same for this process.
void leaveDesktopSession(const QString &path);
