#pragma once

class QWebEnginePage;

namespace common {

// How a window holding a web view is composed on screen: Qt Quick's software
// scene graph, or OpenGL (in software too where there is no GPU).
enum class Composition { Software, OpenGL };

// The one chosen when building (MIRRORBOARD_COMPOSITION).
Composition builtInComposition();

// To be called before the application object exists: the engine and the GL
// driver otherwise keep shader caches in the user's cache folder.
void keepEngineOffDisk();

// To be called before the application object exists, like keepEngineOffDisk():
// picks the composition path, sizes V8 for memory rather than speed, and lets
// the application start V8's full collection (see collectGarbage).
void prepareEngine(Composition composition = builtInComposition());

// Asks the page's renderer for a full collection. Documents a navigation left
// behind otherwise stay until V8 decides on one, which a run of small pages
// seldom brings about. Asked in the page's own world: a world of ours, once
// used in a page, is made anew for each document after it, at a cost to every
// navigation; a page that hides gc() keeps only its own garbage.
// Does nothing unless prepareEngine() ran.
void collectGarbage(QWebEnginePage *page);

} // namespace common
