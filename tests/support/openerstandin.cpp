/*
 * Writes an executable shell script named xdg-open into a temporary folder and reads back the
 * calls it logged. It takes effect once that folder is on the path of the process that opens an
 * address, which the session functions arrange while removing the variables that would select
 * another opener.
 */
#include "tests/support/openerstandin.h"

#include <QFile>
#include <QTest>

namespace {

const char *const sessionVariables[] = {"BROWSER",         "DEFAULT_BROWSER",  "XDG_CURRENT_DESKTOP",
                                        "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"};

QString recordOf(const QTemporaryDir &dir)
{
    // Must match the "$0.calls" that the script appends to.
    return dir.filePath(QStringLiteral("xdg-open.calls"));
}

} // namespace

OpenerStandIn::OpenerStandIn(Outcome outcome)
{
    QFile opener(dir_.filePath(QStringLiteral("xdg-open")));
    if (!dir_.isValid() || !opener.open(QIODevice::WriteOnly)) {
        QTest::qFail("cannot make the stand-in for xdg-open", __FILE__, __LINE__);
        return;
    }
    opener.write("#!/bin/sh\n{ printf '%s' \"$#\"; printf ' %s' \"$@\"; printf '\\n'; } >>\"$0.calls\"\n");
    opener.write(outcome == Outcome::Fails ? "exit 1\n" : "exit 0\n");
    // Closed before use, which flushes the text; the system refuses to execute a file still open
    // for writing.
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QStringList OpenerStandIn::calls() const
{
    QFile record(recordOf(dir_));
    // The record first appears with the first call, so a file that cannot be opened reads as no
    // calls.
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void OpenerStandIn::clear()
{
    QFile::remove(recordOf(dir_));
}

void leaveDesktopSession(QProcessEnvironment &environment, const QString &path)
{
    for (const char *name : sessionVariables)
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("PATH"), path);
}

void leaveDesktopSession(const QString &path)
{
    for (const char *name : sessionVariables)
        qunsetenv(name);
    qputenv("PATH", QFile::encodeName(path));
}
