// The program's report hooks, in a file of their own so that a program with other
// report hooks (the test programs' recording ones) can still link the toolkit.
#include "guikit/gerr_dial.h"
#include "guikit/gprf.h"
#include "runtime/hooks.h"
#include "runtime/log.h"

void (*xspace_observer)(const char *text, const char *key) = nullptr;

// Every failure is logged; once start-up has finished the operator also sees it in
// the error dialog, which clears the switch while it is up so that a failure
// raised meanwhile is only logged.
void xspace(const char *text, const char *key) {
  if (xspace_observer) xspace_observer(text, key);
  OKU_LOG(10, 857, 0, "%s", text ? text : "");
  if (can_display_errors) error_dial(text, key);
}

void pspace(const char *text) { xspace(text, "NOHLP"); }
