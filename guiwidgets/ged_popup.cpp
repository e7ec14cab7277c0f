#include "guiwidgets/ged_popup.h"

#include "runtime/log.h"

static constexpr int MODULE = 1065;

// The toolkit has no information pop-up nor question dialog yet: the texts go to
// the log, and a question is answered no, which loses nothing.
void ed_popup(const char *text) { OKU_LOG(40, MODULE, 0, "Information: %s", text); }
void ed_popup_hide() {}
bool ed_askok(const char *question, const char *key) {
  OKU_LOG(10, MODULE, 0, "Warning: no dialog to ask '%s' (%s)", question, key);
  return false;
}
