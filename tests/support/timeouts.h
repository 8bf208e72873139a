#pragma once

#include <functional>

// How long the tests wait, by what they wait for. Every wait is for a
// condition and ends as soon as it holds; these are the limits past which
// it counts as not coming, generous so that a busy machine does not fail a
// sound program. In milliseconds, as QTRY_*_WITH_TIMEOUT take them.
namespace timeouts {

// What follows at once from an event of ours: a paint, a popup, a key that
// reaches a widget, a property the window manager sets, a renderer that ends.
constexpr int reaction = 5000;
// A page's script answers, or does what it was loaded to do.
constexpr int script = 10000;
// A page's script has taken memory past a limit: a heap filled, frames made
// by the thousand, each with the main process's help.
constexpr int memoryTaken = 20000;
// A request of a click or a navigation reaches the loopback server, the
// engine's start included.
constexpr int request = 15000;
// A navigation or a start page ends, the engine's start included.
constexpr int load = 20000;
// A navigation against a faulty server ends, its shortened limits included.
constexpr int faultyLoad = 30000;
// A built program shows its window, or ends once told to.
constexpr int program = 20000;
// A built program ends of a signal, and its engine's processes with it.
constexpr int signalledEnd = 1000;
// A tool the tests run ends: an X tool with steps of its own (xdotool,
// xprop), a screen reader's client.
constexpr int tool = 30000;
// The memory the pages freed as they ended is back with the system, and the
// resident size holds still.
constexpr int memoryAtRest = 10000;

// What an event may still set off after the test saw it handled: news from
// the engine's processes, a request of a page's own, a window, a hand-over to
// the desktop. A test that must show that nothing more happens waits this long.
constexpr int quiet = 300;
// The same after input to a page: what a click sets off in the page (a
// navigation, a window, a picker, a hand-over) comes from its renderer.
constexpr int quietAfterPageInput = 1000;
// The same for a built program driven from outside: what a click sets off
// passes the X server, and the opener is a process of its own.
constexpr int quietOfProgram = 500;
// The same after a press of a control that must fetch nothing: the request
// of a fetch it started would have reached the loopback server.
constexpr int quietAfterPress = 500;
// The same once a press's request has reached the server: a second request
// of that press, or a page's own navigation, would come about a second later.
constexpr int quietAfterRequest = 1500;

} // namespace timeouts

// Runs the event loop until `done` holds or `timeout` ms have passed; says
// whether it holds. Events are handled as they come: QTest::qWaitFor handles
// one batch per 10 ms sleep, which starves the web engine, whose work on
// this thread is many small events.
bool waitFor(const std::function<bool()> &done, int timeout);

// Shows an absence: runs the event loop for `ms`, so that whatever a fault
// would still set off arrives before the test looks. Each call costs its full
// time, so it is only for what no event can tell; the test program prints
// the calls and their time as it ends.
void nothingMoreHappens(int ms = timeouts::quiet);
