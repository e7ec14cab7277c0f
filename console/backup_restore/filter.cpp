// The file-name filter wizard. The expression and the recipient's name keep their
// whole length (no 1023-character buffers).
#include "console/backup_restore/filter.h"

#include <cstring>

#include "console/backup_restore/runjob.h"
#include "guikit/gfunc.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/greport.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/xregex.h"

static constexpr int LOG_MODULE = 1425;
static constexpr const char *WIN = "filter_win";

static std::string theregexp;
static std::string recipient;

std::string regexp_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    // strchr also finds the terminating NUL of its set, so a NUL inside the text is tested for
    // first; without that it would get a backslash too.
    if (c && std::strchr("$().[]^", c)) out += '\\';
    out += c;
  }
  return out;
}

void regexp_join(std::string &expr, const std::string &piece) {
  if (expr.empty()) {
    expr = piece;
    return;
  }
  // A leading "(" is taken to mean that the expression is already joined. Pieces a, b, c grow as
  // "a", "(a)|(b)", "(a)|(b)|(c)". The wizard's own pieces cannot start with "(", since
  // regexp_escape puts a backslash before it.
  if (expr[0] != '(') expr = "(" + expr + ")";
  expr += "|(" + piece + ")";
}

namespace {
struct condition_row {
  const char *button, *zone, *before, *after;
};
// Rows follow the order of filter_kind, because the texts are matched to them by index. The
// "[^/]*$" tail keeps a match inside the last component: contains "log" gives "/[^/]*log[^/]*$",
// which matches /var/catalog.txt but not /log/a.
constexpr condition_row CONDITIONS[FILTER_KINDS] = {
    {"filter_bexact", "filter_zexact", "/", "$"},
    {"filter_bcontain", "filter_zcontain", "/[^/]*", "[^/]*$"},
    {"filter_bfinish", "filter_zfinish", "", "$"},
    {"filter_bstart", "filter_zstart", "/", "[^/]*$"},
};
}  // namespace

std::string filter_expression(const char *const texts[FILTER_KINDS]) {
  std::string expr;
  for (int k = 0; k < FILTER_KINDS; ++k)
    if (texts[k] && *texts[k])
      regexp_join(expr, CONDITIONS[k].before + regexp_escape(texts[k]) + CONDITIONS[k].after);
  return expr;
}

std::string set_regexp() {
  const char *texts[FILTER_KINDS] = {};
  // A zone counts only while its button is in state 1; the others stay null and are skipped by
  // filter_expression.
  for (int k = 0; k < FILTER_KINDS; ++k)
    if (get_state(CONDITIONS[k].button) == 1) texts[k] = get_zonecont(CONDITIONS[k].zone);
  theregexp = filter_expression(texts);
  set_zonecont("filter_sresult", theregexp.c_str());
  return theregexp;
}

int filter_ok() {
  const std::string expr = set_regexp();
  // Compiled only to check the syntax, then freed. A bad expression leaves the window open and the
  // recipient untouched, while an empty one skips the check and empties the recipient zone.
  xregexp *compiled = nullptr;
  if (!expr.empty()) {
    compiled = xregcmp(expr.c_str());
    if (!compiled) {
      xspacef("INVALID", "Invalid regular expression `%s'", expr.c_str());
      return 0;
    }
  }
  set_zonecont(recipient.c_str(), expr.c_str());
  xmfree(compiled);
  close_screen(WIN);
  return -1;
}

int filter_wizard(const char *zone) {
  // Kept as a copy, because filter_ok needs the name long after this call has returned.
  recipient = zone ? zone : "";
  return open_screen(WIN, nullptr, 1);
}

int filter_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!self) break;
      for (const condition_row &c : CONDITIONS) {
        set_state(c.button, 2);
        set_zonecont(c.zone, "");
      }
      set_zonecont("filter_sresult", "");
      break;
    case GM_AFTER_INIT:
      if (self) focus_in_screen(obj);
      break;
    case GM_STATE_MODIFIED:
    case GM_ZONE_VERIFY:
      set_regexp();
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      filter_ok();
      break;
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
    case GM_CREATE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int filter_init() {
  add_func("filter_win_proc", filter_win_proc);
  return -1;
}
