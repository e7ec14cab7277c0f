// The console's two hooks that the toolkit calls, as the demo defines them: the
// rights check refuses the screens that the setting GUIDEMO_REFUSED names (separated
// by spaces or commas), and the history appends to the named GUI list.
#include <cstring>
#include <string_view>

#include "guikit/console_hooks.h"
#include "demo/demo.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/prefs.h"
#include "runtime/strutil.h"

static constexpr int MODULE_HOOKS = 53;

int gui_validate_screen(const char *window_name, int notify) {
  OKU_LOG_FUNCTION();
  const char *refused = getpref("GUIDEMO_REFUSED");
  if (!refused || !window_name) return -1;
  std::string_view rest = refused;
  while (!rest.empty()) {
    const size_t end = rest.find_first_of(" ,");
    const std::string_view word = rest.substr(0, end);
    if (!word.empty() && word == window_name) {
      if (notify) OKU_LOG(20, MODULE_HOOKS, 0, "Screen %s refused", window_name);
      demo_trace("refused %s", window_name);
      return 0;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return -1;
}

int o3ui_addhist(const char *, const char *sellist_name, const char *list_name, const char *text) {
  plist *list = list_name ? get_list_struct(list_name, 0) : nullptr;
  if (!list || !text) return 0;
  char *value = pool_copy(text, std::strlen(text));
  if (!value) return 0;
  // After the last element (before an end marker, which closes the list).
  plist_elem *last = list->elems && !plist_is_end_marker(list->elems) ? list->elems : nullptr;
  while (last && last->next && !plist_is_end_marker(last->next)) last = last->next;
  plist_elem *elem = xpielem(last, list);
  if (!elem || !xputprop(elem, "NAME", value)) {
    xmfree(value);
    return 0;
  }
  if (sellist_name && name_to_object(sellist_name, 0)) sellist_update(sellist_name, elem);
  return -1;
}
