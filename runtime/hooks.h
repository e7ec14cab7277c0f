// Program hooks: four functions that every program linking the library defines.
// The library reports faults through pspace/xspace and ends the process through
// usage/myexit; it relies on nothing else about them.
#pragma once

// Report a fault text (memory pools, hash tables, lists).
void pspace(const char *text);
// Report a fault text together with the upper-case key of the failing operation.
void xspace(const char *text, const char *key);
// Answer to "--help": ends the process with status 1.
[[noreturn]] void usage();
// Ends the process with the given status (servers also use it as signal handler).
[[noreturn]] void myexit(int status);
