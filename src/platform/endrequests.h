#pragma once

namespace platform {

// Requests from outside that the program end: on Linux the signals of a
// logout (SIGTERM), of Ctrl+C (SIGINT) and of its terminal gone (SIGHUP).
// A request is a small number above 0, the signal's on Linux. One process
// catches them once; what catches them may run on any thread, so they are
// handed on to one that waits for them.
namespace endrequests {

// Catches them from now on, all but those the starter made the program
// ignore (nohup, a shell's background job). False if they cannot be caught.
bool catchAll();

// Blocks the calling thread until a request is caught and returns it, or 0
// once stopWaiting() was called.
int waitForOne();

// Ends the wait of waitForOne(), from any thread.
void stopWaiting();

// Ends the process at once as `request` would have ended it uncaught: on
// Linux it dies of that signal, and whoever started it sees so in its status.
[[noreturn]] void endAsRequested(int request);

} // namespace endrequests

} // namespace platform
