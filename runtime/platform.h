// Platform layer: the few places where this system needs the operating system to
// behave differently from the C library's defaults, kept in one spot so that the
// runtime, the transport and the programs all get the same behaviour.
#pragma once
#include <csignal>

// A signal handler as signal() takes it.
using oku_sighandler = void (*)(int);

// Installs handler for sig as a persistent action that does NOT restart interrupted
// system calls (sigaction with an empty mask and no flags). Returns the previous
// handler, or SIG_ERR when the signal cannot be caught (errno set), as signal() does.
oku_sighandler oku_signal(int sig, oku_sighandler handler);

// Replaceable hooks through which the library sets signal handlers and alarms
// (helpers, log, transport time-outs). A program may point them elsewhere.
// pfn_signal defaults to oku_signal, not to the C library's signal(): glibc's
// signal() gives BSD semantics (SA_RESTART), so an alarm would never interrupt a
// blocked connect, accept or read and every time-out built on it would hang.
// pfn_alarm defaults to alarm().
extern oku_sighandler (*pfn_signal)(int, oku_sighandler);
extern unsigned int (*pfn_alarm)(unsigned int);
