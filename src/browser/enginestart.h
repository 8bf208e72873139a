#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <memory>

class QFile;
class QTemporaryDir;
class QWebEnginePage;

namespace browser {

// How a window holding a web view is composed on screen: Qt Quick's software
// scene graph, or OpenGL (in software too where there is no GPU).
enum class Composition { Software, OpenGL };

// The one chosen when building (MIRRORBOARD_COMPOSITION).
Composition builtInComposition();

// What start-up changed for the engine, held for the program's life: the
// engine's home, removed when this goes, and the environment the program was
// started with, for what the program starts itself (the user's browser).
class EngineStart final
{
public:
    EngineStart(EngineStart &&) noexcept;
    EngineStart &operator=(EngineStart &&) noexcept;
    ~EngineStart();

    // False when the engine's home could not be made; errorString() says why.
    bool isValid() const;
    QString errorString() const { return error_; }

    const QProcessEnvironment &startEnvironment() const { return startEnvironment_; }

private:
    friend EngineStart prepareEngine(Composition composition);
    EngineStart();

    QProcessEnvironment startEnvironment_;
    std::unique_ptr<QTemporaryDir> home_;
    // Declared after the home, so that it lets go of it before it is removed.
    std::unique_ptr<QFile> lock_;
    QString error_;
};

// To be called before the application object exists, and kept until the
// program ends. Keeps the engine and the GL driver off disk, gives the engine
// a home of its own (see engineHome()), marked in use by a lock held while the
// program runs, and first removes the homes nobody holds, left by programs
// that were killed. Picks the composition path (under the software one, with
// no GL driver loaded into the program), sizes V8 for memory rather than
// speed and lets the application start V8's full collection (see
// collectGarbage), adding these flags to the user's QTWEBENGINE_CHROMIUM_FLAGS;
// keeps the engine's start-up report off standard error. Says on standard
// error when the home cannot be made; the program should end then.
EngineStart prepareEngine(Composition composition = builtInComposition());

// The home prepareEngine() made, or an empty text before it ran.
QString engineHome();

// Asks the page's renderer for a full collection. Documents a navigation left
// behind otherwise stay until V8 decides on one, which a run of small pages
// seldom brings about. Asked in the page's own world: a world of ours, once
// used in a page, is made anew for each document after it, at a cost to every
// navigation; a page that hides gc() keeps only its own garbage.
// Does nothing unless prepareEngine() ran.
void collectGarbage(QWebEnginePage *page);

} // namespace browser
