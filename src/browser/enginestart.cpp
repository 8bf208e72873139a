#include "browser/enginestart.h"

#include "platform/heldlock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <cstdio>
#include <optional>
#include <utility>

namespace browser {

namespace {

// The user's folders are reached from the engine's home through links: the
// fonts and icons of the user's data folder from the engine's data folder,
// and fonts kept in the older place under HOME.
void linkUserFolders(const QProcessEnvironment &start, const QString &home)
{
    const QString userHome = start.value(QStringLiteral("HOME"));
    QString userData = start.value(QStringLiteral("XDG_DATA_HOME"));
    if (userData.isEmpty() && !userHome.isEmpty())
        userData = userHome + QStringLiteral("/.local/share");
    const QString data = home + QStringLiteral("/data");
    QDir().mkpath(data);
    if (!userData.isEmpty()) {
        for (const QString &shared : {QStringLiteral("fonts"), QStringLiteral("icons")})
            QFile::link(userData + QLatin1Char('/') + shared, data + QLatin1Char('/') + shared);
    }
    if (!userHome.isEmpty())
        QFile::link(userHome + QStringLiteral("/.fonts"), home + QStringLiteral("/.fonts"));
}

const QString homePattern = QStringLiteral("mirrorboard-engine-*");
const QString lockName = QStringLiteral("in-use");

// A home without a lock file was made by an older version, which took none,
// or by a copy killed before it took its lock. It is taken as left behind
// once it is a day old: an older version may still be running.
constexpr qint64 unlockedHomeAge = qint64(24) * 60 * 60;

// An open lock file, so that nobody else can take the home for one left
// behind: the system lets go of it however the program ends.
std::unique_ptr<platform::HeldLock> holdHome(const QString &home)
{
    return platform::HeldLock::tryHold(home + QLatin1Char('/') + lockName);
}

// Homes of programs that could not remove their own (killed with SIGKILL, or
// by a crash): every home nobody holds goes.
void removeLeftHomes()
{
    QDirIterator homes(QDir::tempPath(), {homePattern}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (homes.hasNext()) {
        const QString home = homes.next();
        if (QFileInfo::exists(home + QLatin1Char('/') + lockName)) {
            if (const std::unique_ptr<platform::HeldLock> lock = holdHome(home))
                QDir(home).removeRecursively();
        } else if (homes.fileInfo().lastModified().secsTo(QDateTime::currentDateTime()) >= unlockedHomeAge) {
            QDir(home).removeRecursively();
        }
    }
}

// The engine's notes that it found no OpenGL, when the program chose none.
bool isNoteOfNoOpenGl(const QString &message)
{
    const QString note = message.trimmed();
    return note == QLatin1String("QXcbIntegration: Cannot create platform OpenGL context, "
                                 "neither GLX nor EGL are enabled") ||
           note == QLatin1String("No suitable graphics backend found");
}

// Qt's message handler is a plain function: the one ours stands before can
// only be kept here.
QtMessageHandler handlerAfterOurs = nullptr;

void dropNotesOfNoOpenGl(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && isNoteOfNoOpenGl(message))
        return;
    handlerAfterOurs(type, context, message);
}

// The value `change` gives its variable, or nothing where it leaves it as it is.
std::optional<QString> changedValue(const EnvironmentChange &change, const QProcessEnvironment &start,
                                    const QString &home, Composition composition)
{
    if (change.softwareOnly && composition != Composition::Software)
        return std::nullopt;
    const QString users = start.value(QLatin1String(change.variable));
    if (change.users == EnvironmentChange::Users::Kept && !users.isEmpty())
        return std::nullopt;
    QString value = QLatin1String(change.value);
    const QString userHome = start.value(QStringLiteral("HOME"));
    const QString user = QStringLiteral("{user}");
    if (value.contains(user)) {
        if (userHome.isEmpty())
            return std::nullopt;
        value.replace(user, userHome);
    }
    value.replace(QStringLiteral("{home}"), home);
    if (change.users == EnvironmentChange::Users::Appended && !users.trimmed().isEmpty())
        value += QLatin1Char(' ') + users.trimmed();
    return value;
}

} // namespace

Composition builtInComposition()
{
#ifdef MIRRORBOARD_OPENGL_COMPOSITION
    return Composition::OpenGL;
#else
    return Composition::Software;
#endif
}

QProcessEnvironment engineEnvironment(const QProcessEnvironment &start, const QString &home,
                                      Composition composition)
{
    QProcessEnvironment environment = start;
    for (const EnvironmentChange &change : environmentChanges) {
        if (const std::optional<QString> value = changedValue(change, start, home, composition))
            environment.insert(QLatin1String(change.variable), *value);
    }
    return environment;
}

EngineStart::EngineStart() = default;
EngineStart::EngineStart(EngineStart &&) noexcept = default;
EngineStart &EngineStart::operator=(EngineStart &&) noexcept = default;
EngineStart::~EngineStart() = default;

bool EngineStart::isValid() const
{
    return home_ && home_->isValid();
}

QString EngineStart::home() const
{
    return isValid() ? home_->path() : QString();
}

EngineStart prepareEngine(Composition composition)
{
    EngineStart start;
    start.startEnvironment_ = QProcessEnvironment::systemEnvironment();
    removeLeftHomes();
    start.home_ =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mirrorboard-engine-XXXXXX"));
    if (!start.home_->isValid()) {
        start.error_ = QStringLiteral("cannot make the web engine's home in %1: %2")
                           .arg(QDir::tempPath(), start.home_->errorString());
        std::fprintf(stderr, "%s\n", qPrintable(start.error_));
        return start;
    }
    start.lock_ = holdHome(start.home_->path());
    if (!start.lock_) {
        start.error_ =
            QStringLiteral("cannot mark the web engine's home %1 as in use").arg(start.home_->path());
        std::fprintf(stderr, "%s\n", qPrintable(start.error_));
        start.home_.reset();
        return start;
    }
    linkUserFolders(start.startEnvironment_, start.home());
    const QProcessEnvironment &before = start.startEnvironment_;
    const QProcessEnvironment after = engineEnvironment(before, start.home(), composition);
    const auto changed = [&](const QString &name) { return after.value(name) != before.value(name); };
    for (const EnvironmentChange &change : environmentChanges) {
        if (const QString name = QLatin1String(change.variable); changed(name))
            qputenv(change.variable, after.value(name).toLocal8Bit());
    }
    if (changed(QStringLiteral("QT_XCB_GL_INTEGRATION")))
        handlerAfterOurs = qInstallMessageHandler(dropNotesOfNoOpenGl);

    // The engine reports its set-up at every start, and pages their script
    // errors (the start pages' old handlers among them): neither is an error
    // of the program's. QT_LOGGING_RULES of the user's own still turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\njs=false"));
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    if (composition == Composition::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return start;
}

void collectGarbage(QWebEnginePage *page)
{
    page->runJavaScript(QStringLiteral("typeof gc === 'function' && gc()"), QWebEngineScript::MainWorld);
}

} // namespace browser
