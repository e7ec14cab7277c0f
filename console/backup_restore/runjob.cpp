/*
 * Common ground for the job monitors: it opens their screens, builds and posts their requests, and
 * unpacks the answers. A monitor calls send_job_request with a shape; that fills a request value
 * by value through the job_arg functions and hands it to the router. Answers are then read with
 * answer_status and take_answer_list, and their elements with the property helpers. The job ids
 * and ports are plain globals shared with the screens that start jobs, so they must be set before
 * a monitor opens.
 */
#include "console/backup_restore/runjob.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1412;
static constexpr int CONSOLE_MESSAGES = 30;

std::int32_t bksid = 0, tcp_port = 0;
std::int32_t rstid = 0, rst_port = 0, rst_is_verify = 0;
char *rst_tpid = nullptr, *rst_drvid = nullptr;
std::int32_t dupid = 0, dup_port = 0;
std::int32_t cur_flow = 0;

// Both rows keep the same order, so an index means the same statistic in either mode. Within a row
// the groups differ: BK has AVG before INS, while DRV and FLOW have INS before AVG.
const char StatProp[2][STAT_NAMES][STAT_NAME_MAX] = {
    {"BK_PHY_AVG", "BK_PHY_INS", "BK_PHY_SIZ", "DRV_PHY_INS", "DRV_PHY_AVG", "DRV_PHY_SIZ", "FLOW_PHY_INS",
     "FLOW_PHY_AVG", "FLOW_PHY_SIZ"},
    {"BK_DSK_AVG", "BK_DSK_INS", "BK_DSK_SIZ", "DRV_DSK_INS", "DRV_DSK_AVG", "DRV_DSK_SIZ", "FLOW_DSK_INS",
     "FLOW_DSK_AVG", "FLOW_DSK_SIZ"}};

static int open_monitor(const char *screen) {
  OKU_LOG(40, LOG_MODULE, 1, "Entering");
  // In a shell of its own, as a menu opens a screen: without a parent the monitor
  // would open inside the first window and be cut to its size.
  if (!open_screen(screen, global_rootid ? global_rootid->name : nullptr, 1)) {
    OKU_LOG(10, LOG_MODULE, 2, "Bad end: %s", screen);
    return 0;
  }
  OKU_LOG(40, LOG_MODULE, 3, "Normal end");
  return -1;
}

int start_bkp(gui_object *, const char *, int, char **) { return open_monitor("bkp_bkpwin"); }
int start_rst(gui_object *, const char *, int, char **) { return open_monitor("rst_rstwin"); }
int start_dup(gui_object *, const char *, int, char **) { return open_monitor("dup_win"); }

int runjob_init() {
  add_func("start_bkp", start_bkp);
  add_func("start_rst", start_rst);
  return -1;
}

// The type is written only together with a value. A failed copy therefore leaves the slot as it
// was, which the cleanup in send_job_request counts on.
static bool put(tsa *request, int i, void *value, int type) {
  if (!value) return false;
  request->argv[i] = value;
  request->types[i] = type;
  return true;
}

// Sixteen characters hold the eight digits a 32-bit id can need; 255 is sent as "ff".
bool job_arg_hex(tsa *request, int i, std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", id);
  return job_arg_text(request, i, text);
}

bool job_arg_int(tsa *request, int i, std::int32_t value) {
  auto *v = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
  if (v) *v = value;
  return put(request, i, v, DTS_INT4);
}

// A null text is sent as an empty string, so it still fills its place in the request.
bool job_arg_text(tsa *request, int i, const char *text) {
  return put(request, i, merge_str(text ? text : "", nullptr), DTS_ASCIIZ);
}

// Numbers and texts are counted separately: with the shape "xti", x takes numbers[0], t takes
// texts[0] and i takes numbers[1]. Any letter other than x or i counts as a text.
int send_job_request(const char *screen, int module, screen_request &kind, const char *shape,
                     const std::int32_t *numbers, const char *const *texts, bool wait) {
  if (kind.pending) return -1;  // one of the kind at a time: nothing more to do
  const int argc = static_cast<int>(std::strlen(shape));
  tsa *request = o3ui_new_request(screen, module, 10, kind, argc);
  if (!request) return 0;
  bool ok = true;
  for (int i = 0, n = 0, t = 0; ok && i < argc; ++i) {
    switch (shape[i]) {
      case 'x': ok = job_arg_hex(request, i, static_cast<std::uint32_t>(numbers[n++])); break;
      case 'i': ok = job_arg_int(request, i, numbers[n++]); break;
      default: ok = job_arg_text(request, i, texts[t++]); break;
    }
  }
  // One value could not be copied: the values already made are released first, then the record.
  if (!ok) {
    for (int i = 0; i < argc; ++i)
      if (request->types[i] != DTS_NOT_AN_ARG) xmfree(request->argv[i]);
    tsa_free(request);
    return 0;
  }
  if (wait) {
    o3ui_post_request(screen, kind, request);
  } else {
    // Marked pending before posting, so that a second call for the same kind is turned away at the
    // top.
    kind.pending = request;
    upost_msg(GM_TSA_INIT, screen, "router_win", 0, reinterpret_cast<std::intptr_t>(request));
  }
  return -1;
}

// A first value of another type also gives -1, so a caller that tests for 0 takes it as no
// success.
int answer_status(const tsa *answer) {
  if (!answer || answer->argc < 1 || answer->types[0] != DTS_INT4 || !answer->argv[0]) return -1;
  return *static_cast<const std::int32_t *>(answer->argv[0]);
}

// The slot is blanked as the list leaves, so freeing the answer later does not reach the list the
// caller now owns.
plist *take_answer_list(tsa *answer, int i) {
  if (!answer || i >= answer->argc || answer->types[i] != DTS_LIST) return nullptr;
  auto *l = static_cast<plist *>(answer->argv[i]);
  answer->argv[i] = nullptr;
  answer->types[i] = DTS_NOT_AN_ARG;
  return l;
}

const char *elem_prop(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v ? *v : nullptr;
}

const char *list_prop(plist *l, const char *name) {
  char **v = l ? xlgetprop(l, name) : nullptr;
  return v ? *v : nullptr;
}

// The first match wins. The value goes through atoi, so "007" matches 7, and a text without digits
// matches 0.
plist_elem *find_numbered(plist *l, const char *name, int number) {
  for (plist_elem *e = l ? l->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *v = elem_prop(e, name);
    if (v && std::atoi(v) == number) return e;
  }
  return nullptr;
}

int monitor_return(int module, int handled, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   std::intptr_t lparam) {
  OKU_LOG(80, module, 99, handled ? "%s. Return(OUI)" : "%s. Return(NON)",
          message_str(msg, src, dest, wparam, lparam).c_str());
  return handled;
}

void console_text(char *out, int code, const char *arg) {
  if (!err_msg(out, nullptr, code, CONSOLE_MESSAGES, arg ? arg : "")) std::snprintf(out, DSP_MSG_TEXT_MAX, "%s", arg ? arg : "");
}
