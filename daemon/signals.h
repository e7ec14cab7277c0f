// Signals of the daemon. A caught signal only sets the library's exit flag and writes
// its number into a pipe (async-signal-safe work only); the main loop and every long
// wait of the daemon watch that pipe and apply the signal there: SIGUSR1 asks for a
// restart, SIGTERM ends the daemon at once, any other signal ends it after the request
// in hand, and a second signal of any kind ends it at once.
#pragma once

// -1 after SIGUSR1: the exit path restarts the daemon instead of only ending it.
extern int sighup;
// -1 until the first signal has been applied, then 0.
extern int firstsig;

// Makes the signal pipe (once) and installs the catching action for SIGPIPE, SIGUSR1,
// SIGINT, SIGTERM and SIGSEGV. -1, or 0 when the pipe cannot be made.
int okumend_signals_init();
// Read end of the signal pipe (-1 before okumend_signals_init): readable while a
// caught signal waits to be applied.
int okumend_signal_fd();
// The catching action: sets exitsig and writes the signal number into the pipe.
// SIGSEGV ends the process at once with status 2 (returning would fault again).
void okumend_catch(int sig);
// Applies every signal waiting in the pipe, as the header says; SIGTERM or a second
// signal takes the exit path and does not return.
void okumend_handle_signals();
// Waits up to ms milliseconds (0: only looks), or until a signal is caught, applying
// any signal that came. Returns at once when the pipe does not exist.
void okumend_pause(int ms);
