// The program's report hooks, in a file of their own so that a program with other
// report hooks (the test programs' recording ones) can still link the toolkit.
#include "guikit/gprf.h"
#include "runtime/hooks.h"
#include "runtime/log.h"

void (*xspace_observer)(const char *text, const char *key) = nullptr;

// The error dialog takes over once it exists and start-up has finished; until then
// every report goes to the log.
void xspace(const char *text, const char *key) {
  if (xspace_observer) xspace_observer(text, key);
  OKU_LOG(10, 857, 0, "%s", text ? text : "");
}

void pspace(const char *text) { xspace(text, "NOHLP"); }
