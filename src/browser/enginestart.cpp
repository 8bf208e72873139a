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

// A home with something in it but no lock file was made by an older version,
// which took none. It is taken as left behind once it is a day old: an older
// version may still be running.
constexpr qint64 unlockedHomeAge = qint64(24) * 60 * 60;
// Homes made before one keeps its lock.
constexpr int homeAttempts = 3;

// An open lock file, so that nobody else can take the home for one left
// behind: the system lets go of it however the program ends.
std::unique_ptr<platform::HeldLock> holdHome(const QString &home)
{
    return platform::HeldLock::tryHold(home + QLatin1Char('/') + lockName);
}

// Removes `path` and what is below it; what is gone already, removed by
// another copy at the same time, counts as removed.
bool removeTree(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!info.isDir() || info.isSymLink())
        return QFile::remove(path) || !QFileInfo(path).exists();
    bool removed = true;
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext())
        removed = removeTree(entries.next()) && removed;
    return (QDir().rmdir(path) || !QFileInfo::exists(path)) && removed;
}

// Removes a home whose lock `lock` holds, the lock file last: cut short at
// any point (killed, or its end cut by the signal watchdog), the home keeps
// the lock file by which the next start knows it for one left behind.
void removeHome(const QString &home, std::unique_ptr<platform::HeldLock> lock)
{
    const QString lockFile = home + QLatin1Char('/') + lockName;
    QDirIterator entries(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QString entry = entries.next();
        if (entry != lockFile)
            removeTree(entry);
    }
    lock.reset();
    QFile::remove(lockFile);
    QDir().rmdir(home);
}

// Homes of programs that could not remove their own (killed with SIGKILL, or
// by a crash): every home nobody holds goes, and every empty one, which a
// copy killed as it made its home or as it removed it leaves.
void removeLeftHomes()
{
    QDirIterator homes(QDir::tempPath(), {homePattern}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (homes.hasNext()) {
        const QString home = homes.next();
        if (QFileInfo::exists(home + QLatin1Char('/') + lockName)) {
            if (std::unique_ptr<platform::HeldLock> lock = holdHome(home))
                removeHome(home, std::move(lock));
        } else if (homes.fileInfo().lastModified().secsTo(QDateTime::currentDateTime()) >= unlockedHomeAge) {
            removeTree(home);
        } else {
            // Only if empty: a home being made has its lock within microseconds.
            QDir().rmdir(home);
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

EngineStart &EngineStart::operator=(EngineStart &&other) noexcept
{
    if (this != &other) {
        removeOwnHome();
        home_ = std::move(other.home_);
        lock_ = std::move(other.lock_);
        startEnvironment_ = std::move(other.startEnvironment_);
        error_ = std::move(other.error_);
    }
    return *this;
}

EngineStart::~EngineStart()
{
    removeOwnHome();
}

void EngineStart::removeOwnHome()
{
    if (home_ && home_->isValid() && lock_)
        removeHome(home_->path(), std::move(lock_));
    home_.reset();
}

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
    // Another copy's start may remove a home so new that it is still empty;
    // a home made again then takes its lock.
    for (int attempt = 0; attempt < homeAttempts && !start.lock_; ++attempt) {
        start.home_ =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mirrorboard-engine-XXXXXX"));
        if (!start.home_->isValid()) {
            start.error_ = QStringLiteral("cannot make the web engine's home in %1: %2")
                               .arg(QDir::tempPath(), start.home_->errorString());
            std::fprintf(stderr, "%s\n", qPrintable(start.error_));
            start.home_.reset();
            return start;
        }
        // Removed in its own order, the lock last.
        start.home_->setAutoRemove(false);
        start.lock_ = holdHome(start.home_->path());
        if (!start.lock_)
            QDir().rmdir(start.home_->path());
    }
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
    // Once, should a process prepare the engine again: ours would stand before itself.
    if (changed(QStringLiteral("QT_XCB_GL_INTEGRATION")) && !handlerAfterOurs)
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
