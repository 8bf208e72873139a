#include "browser/enginestart.h"

#include <QByteArray>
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
#include <sys/file.h>
#include <utility>

namespace browser {

namespace {

QString &madeHome()
{
    static QString home;
    return home;
}

// The engine keeps its certificate store in $HOME/.pki/nssdb, made on the
// first HTTPS page, and has no setting to move it; and an off-the-record
// profile still makes folders for the storage APIs of pages. Both go to a
// private folder that is removed with the program. The XDG variables are set
// first to where HOME put the user's own folders, so that what reads them
// still finds them; all but the data folder, in which the engine makes (and
// at once removes) a file for every download it is asked for, declined ones
// included, whatever its download path. The engine's data folder is in its
// home, and the user's fonts and icons are reached from there through links.
void moveHome(const QString &home)
{
    const QByteArray userHome = qgetenv("HOME");
    const std::pair<const char *, const char *> folders[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                             {"XDG_DATA_HOME", "/.local/share"},
                                                             {"XDG_CACHE_HOME", "/.cache"},
                                                             {"XDG_STATE_HOME", "/.local/state"}};
    for (const auto &[name, underHome] : folders) {
        if (qEnvironmentVariableIsEmpty(name) && !userHome.isEmpty())
            qputenv(name, userHome + underHome);
    }
    const QString userData = qEnvironmentVariable("XDG_DATA_HOME");
    const QString data = home + QStringLiteral("/data");
    QDir().mkpath(data);
    if (!userData.isEmpty()) {
        for (const QString &shared : {QStringLiteral("fonts"), QStringLiteral("icons")})
            QFile::link(userData + QLatin1Char('/') + shared, data + QLatin1Char('/') + shared);
    }
    // Fonts the user keeps in the older place, under HOME.
    if (!userHome.isEmpty())
        QFile::link(QFile::decodeName(userHome) + QStringLiteral("/.fonts"),
                    home + QStringLiteral("/.fonts"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("HOME", QFile::encodeName(home));
}

const QString homePattern = QStringLiteral("mirrorboard-engine-*");
const QString lockName = QStringLiteral("in-use");

// A home without a lock file was made by an older version, which took none,
// or by a copy killed before it took its lock. It is taken as left behind
// once it is a day old: an older version may still be running.
constexpr qint64 unlockedHomeAge = qint64(24) * 60 * 60;

// An open lock file, so that nobody else can take the home for one left
// behind: the system lets go of it however the program ends.
std::unique_ptr<QFile> holdHome(const QString &home)
{
    auto lock = std::make_unique<QFile>(home + QLatin1Char('/') + lockName);
    if (!lock->open(QIODevice::ReadWrite) || ::flock(lock->handle(), LOCK_EX | LOCK_NB) != 0)
        return nullptr;
    return lock;
}

// Homes of programs that could not remove their own (killed with SIGKILL, or
// by a crash): every home nobody holds goes.
void removeLeftHomes()
{
    QDirIterator homes(QDir::tempPath(), {homePattern}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (homes.hasNext()) {
        const QString home = homes.next();
        if (QFileInfo::exists(home + QLatin1Char('/') + lockName)) {
            if (const std::unique_ptr<QFile> lock = holdHome(home))
                QDir(home).removeRecursively();
        } else if (homes.fileInfo().lastModified().secsTo(QDateTime::currentDateTime()) >= unlockedHomeAge) {
            QDir(home).removeRecursively();
        }
    }
}

// The programs' own flags, then the user's, which come last and so win
// where both name the same one.
QByteArray engineFlags()
{
    // V8 sized for memory rather than speed: over hundreds of fetches its heap
    // then creeps up half as much, and the pages shown need no fast script.
    QByteArray flags = QByteArrayLiteral("--js-flags=--expose-gc,--optimize-for-size");
    const QByteArray users = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
    if (!users.isEmpty())
        flags += ' ' + users;
    return flags;
}

// The engine's notes that it found no OpenGL, when the program chose none.
bool isNoteOfNoOpenGl(const QString &message)
{
    const QString note = message.trimmed();
    return note == QLatin1String("QXcbIntegration: Cannot create platform OpenGL context, "
                                 "neither GLX nor EGL are enabled") ||
           note == QLatin1String("No suitable graphics backend found");
}

QtMessageHandler &handlerAfterOurs()
{
    static QtMessageHandler next = nullptr;
    return next;
}

void dropNotesOfNoOpenGl(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && isNoteOfNoOpenGl(message))
        return;
    handlerAfterOurs()(type, context, message);
}

// The software scene graph draws nothing with OpenGL, yet the engine makes an
// OpenGL context as the application starts, and that loads the system's GL
// driver into the program: with Mesa's llvmpipe, some 50 MB resident that
// nothing uses. Without the X11 platform's GL integration no driver is
// loaded. A user's own choice of integration stands.
void leaveGlDriverUnloaded()
{
    if (!qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        return;
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    handlerAfterOurs() = qInstallMessageHandler(dropNotesOfNoOpenGl);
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

EngineStart::EngineStart() = default;
EngineStart::EngineStart(EngineStart &&) noexcept = default;
EngineStart &EngineStart::operator=(EngineStart &&) noexcept = default;
EngineStart::~EngineStart() = default;

bool EngineStart::isValid() const
{
    return home_ && home_->isValid();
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
    moveHome(start.home_->path());
    madeHome() = start.home_->path();

    // The engine reports its set-up at every start, and pages their script
    // errors (the start pages' old handlers among them): neither is an error
    // of the program's. QT_LOGGING_RULES of the user's own still turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\njs=false"));

    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    if (composition == Composition::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        leaveGlDriverUnloaded();
    }
    // The programs take no command line: these and the user's own are all
    // the engine's flags.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", engineFlags());
    // Without this the engine never builds a page's tree on Linux, whatever
    // Qt says; with it, only while Qt's accessibility is on, which the screen
    // reader watch holds to a running screen reader.
    qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    return start;
}

QString engineHome()
{
    return madeHome();
}

void collectGarbage(QWebEnginePage *page)
{
    page->runJavaScript(QStringLiteral("typeof gc === 'function' && gc()"), QWebEngineScript::MainWorld);
}

} // namespace browser
