// The report hooks of test programs: everything reported goes to the recording.
#include "runtime/hooks.h"
#include "testsupport/test_hooks.h"

void pspace(const char *text) { testhooks::record(text, nullptr); }

void xspace(const char *text, const char *key) { testhooks::record(text, key); }
