#include "browser/enginestart.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <cstdio>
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
// still finds them.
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
    qputenv("HOME", QFile::encodeName(home));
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

QString EngineStart::home() const
{
    return isValid() ? home_->path() : QString();
}

EngineStart prepareEngine(Composition composition)
{
    EngineStart start;
    start.startEnvironment_ = QProcessEnvironment::systemEnvironment();
    start.home_ =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mirrorboard-engine-XXXXXX"));
    if (!start.home_->isValid()) {
        start.error_ = QStringLiteral("cannot make the web engine's home in %1: %2")
                           .arg(QDir::tempPath(), start.home_->errorString());
        std::fprintf(stderr, "%s\n", qPrintable(start.error_));
        return start;
    }
    moveHome(start.home_->path());
    madeHome() = start.home_->path();

    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    if (composition == Composition::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The programs take no command line, so these are all the engine's flags.
    // V8 sized for memory rather than speed: over hundreds of fetches its heap
    // then creeps up half as much, and the pages shown need no fast script.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--expose-gc,--optimize-for-size");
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
