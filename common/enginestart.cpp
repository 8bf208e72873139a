#include "common/enginestart.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace common {

void keepEngineOffDisk()
{
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}

Composition builtInComposition()
{
#ifdef MIRRORBOARD_OPENGL_COMPOSITION
    return Composition::OpenGL;
#else
    return Composition::Software;
#endif
}

void prepareEngine(Composition composition)
{
    if (composition == Composition::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The programs take no command line, so these are all the engine's flags.
    // V8 sized for memory rather than speed: over hundreds of fetches its heap
    // then creeps up half as much, and the pages shown need no fast script.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--expose-gc,--optimize-for-size");
}

void collectGarbage(QWebEnginePage *page)
{
    page->runJavaScript(QStringLiteral("typeof gc === 'function' && gc()"), QWebEngineScript::MainWorld);
}

} // namespace common
