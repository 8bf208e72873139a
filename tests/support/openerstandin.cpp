/*
 * Writes a shell script named xdg-open into a temporary folder; script and methods share only the
 * files beside it. Each call appends to the calls file, overwrites the environment file, waits for
 * the release file if held, then appends to the ends file. The free functions clear the variables
 * that name a session or browser and replace PATH.
 */
#include "tests/support/openerstandin.h"

#include <QFile>
#include <QTest>

namespace {

const char *const sessionVariables[] = {"BROWSER",         "DEFAULT_BROWSER",  "XDG_CURRENT_DESKTOP",
                                        "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"};

// A file the stand-in keeps beside itself.
QString recordOf(const QTemporaryDir &dir, const char *record)
{
    // Has to match the names the script builds from $0, its own path.
    return dir.filePath(QStringLiteral("xdg-open.") + QLatin1String(record));
}

QByteArray contentOf(const QTemporaryDir &dir, const char *record)
{
    QFile file(recordOf(dir, record));
    // A missing file reads as empty, so before the first call calls() is empty and ended() is 0.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

OpenerStandIn::OpenerStandIn(Outcome outcome) : OpenerStandIn(outcome == Outcome::Succeeds ? 0 : 3) {}

// A held call looks for the release file every 0.05 seconds, up to 600 times, so it gives up after
// about 30 seconds.
OpenerStandIn::OpenerStandIn(int status, Hold hold)
{
    QFile opener(dir_.filePath(QStringLiteral("xdg-open")));
    if (!dir_.isValid() || !opener.open(QIODevice::WriteOnly)) {
        QTest::qFail("cannot make the stand-in for xdg-open", __FILE__, __LINE__);
        return;
    }
    // printf repeats ' %s' for each argument: one address A gives the line "1 A", the form call()
    // builds.
    opener.write("#!/bin/sh\n{ printf '%s' \"$#\"; printf ' %s' \"$@\"; printf '\\n'; } >>\"$0.calls\"\n"
                 "export -p >\"$0.environment\"\n");
    // Sleeping by its full path, as the path may hold nothing but the
    // stand-in; never for good, so that a program that waits for its opener
    // fails the test instead of hanging it.
    if (hold == Hold::UntilReleased)
        opener.write("i=0\nwhile [ ! -e \"$0.release\" ] && [ -e \"$0\" ] && [ $i -lt 600 ]; do\n"
                     "  /bin/sleep 0.05; i=$((i + 1))\ndone\n");
    opener.write("printf '\\n' >>\"$0.ends\"\nexit " + QByteArray::number(status) + '\n');
    opener.close();
    // Without the execute bit a search of the path would pass the script over.
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QStringList OpenerStandIn::calls() const
{
    return QString::fromUtf8(contentOf(dir_, "calls")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int OpenerStandIn::ended() const
{
    return int(contentOf(dir_, "ends").count('\n'));
}

QString OpenerStandIn::variableOfLastCall(const QString &name) const
{
    // As the shell lists them: export NAME='value'.
    const QByteArray start = "export " + QFile::encodeName(name) + "='";
    for (const QByteArray &line : contentOf(dir_, "environment").split('\n')) {
        if (line.startsWith(start) && line.endsWith('\''))
            return QFile::decodeName(line.mid(start.size(), line.size() - start.size() - 1));
    }
    return {};
}

void OpenerStandIn::clear()
{
    // The release file stays, so later calls are not held again.
    for (const char *record : {"calls", "ends", "environment"})
        QFile::remove(recordOf(dir_, record));
}

void OpenerStandIn::release()
{
    QFile released(recordOf(dir_, "release"));
    if (!released.open(QIODevice::WriteOnly))
        QTest::qFail("cannot release the stand-in for xdg-open", __FILE__, __LINE__);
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

QProcessEnvironment leaveDesktopSessionWithPath(const QString &path)
{
    leaveDesktopSession(path);
    // Read after this process has left the session, so the copy already has the new PATH.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    leaveDesktopSession(environment, path);
    return environment;
}
