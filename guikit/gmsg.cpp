/*
 * Carries the toolkit's messages from a sender to the procedures of an object. A sent message
 * lives on the stack and is performed at once. A posted one is allocated, linked at the end of one
 * process-wide queue, and freed once dispatch_pending_msg has handed it to dispatch_msg.
 * perform_msg offers a message to its destination and then to each parent until one answers
 * non-zero, with the default procedure last. List elements travel as text: pelem_to_str writes it,
 * and str_to_pelem looks the element up again and frees the text. The remaining code names and
 * prints messages for the traces.
 */
#include "guikit/gmsg.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "guikit/gevent.h"
#include "guikit/gfunc.h"
#include "guikit/glist.h"
#include "guikit/greport.h"
#include "guikit/groute.h"
#include "runtime/hooks.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

static constexpr int MODULE = 851;
// First line of every element text; str_to_pelem refuses a text that does not start with it and a
// new-line.
static constexpr const char MAGIC_PELEM[] = "__MAGIC_PELEM__";

// Head of the queue, oldest message first. It is null exactly when msg_tail is null, and every
// routine that links or unlinks a message has to keep both in step.
gui_msg *msg_queue = nullptr;
static gui_msg *msg_tail = nullptr;  // last queued message, so that a post does not walk the queue
// One count shared by sent and posted messages, so the serials in a trace show the order in which
// they were made.
long msg_serial = 0;
int msg_debug = 0;
// While non-zero, post_msg performs the message at once instead of queueing it.
int gui_sync = 0;
// Optional callback naming the numbers from GM_USER_FIRST up; without it, or when it returns null,
// they show as GM_USER.
const char *(*pfn_usr_msgstr)(int, unsigned short, intptr_t) = nullptr;

// Names of the toolkit's messages; null for the numbers that have none.
static constexpr const char *low_names[] = {
    nullptr,
    "GM_ABORT", "GM_AFTER_INIT", "GM_BUTTON", "GM_CALL_MENU", "GM_CLOSE", "GM_CREATE", "GM_DSP_MESSAGE",
    "GM_GETZONES_DONE", "GM_INIT", "GM_INPUT", "GM_INPUT_ERR", "GM_JOURNAL_SELECT", "GM_OK", "GM_PROC_DONE",
    "GM_SCROLL", "GM_SELLIST_ACTIVATE", "GM_SELLIST_DONE", "GM_SELLIST_MOTION", "GM_SELLIST_SELECT",
    "GM_SELLIST_UPDATE", "GM_SPIN_MODIFIED", "GM_STATE_MODIFIED", "GM_STREE_BROWSE", "GM_STREE_CAN_DISPLAY",
    "GM_STREE_CAN_SELECT", "GM_STREE_DONE", "GM_STREE_TITLE", "GM_TIMER", "GM_WM_CLOSE", "GM_XZINLIST_BROWSE",
    "GM_XZINLIST_FOCUS_IN", "GM_XZINLIST_FOCUS_OUT", "GM_XZINLIST_MODIFIED", "GM_ZONE_VERIFY",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 35 to 40
    "GM_DND_INITIATE", "GM_DND_NOTIFY",
    nullptr, nullptr,  // 43, 44
};
// Indexed by number minus GM_ACCELERATOR, so the order here must be that of the constants.
static constexpr const char *internal_names[] = {
    "GM_ACCELERATOR", "GM_ACTIVATE_MENU", "GM_EXPOSE", "GM_FOCUS_IN", "GM_FOCUS_OUT", "GM_GEOM", "GM_HELP",
    "GM_ILL_BUTPRESS", "GM_IMAGE_NAME", "GM_INFO_BUTTON", "GM_INSENSITIVE", "GM_MENU_DONE", "GM_NEXT_BUTTON",
    "GM_NEXT_ZONE", "GM_PREVIOUS_BUTTON", "GM_PREVIOUS_ZONE", "GM_SENSITIVE", "GM_SHIFT_TAB", "GM_TAB",
    "GM_VALIDATE", "GM_XEVENT", "GM_YES_NO", "GM_ZONE_VALIDATE",
};
// Both tables are read by index without a further check. The asserts catch a missing or surplus
// entry but not two names that have changed places.
static_assert(sizeof low_names / sizeof *low_names == GM_IP_LINE + 1);
static_assert(sizeof internal_names / sizeof *internal_names == GM_ZONE_VALIDATE - GM_ACCELERATOR + 1);

// The messages whose lparam is an element text while queued.
static bool carries_element(int number) {
  // A number listed here obliges its senders to pass null or a text from pelem_to_str: perform_msg
  // gives any other lparam to str_to_pelem, which rejects a text without the marker and frees a
  // good one.
  switch (number) {
    case GM_JOURNAL_SELECT: case GM_SELLIST_ACTIVATE: case GM_SELLIST_DONE: case GM_SELLIST_MOTION:
    case GM_SELLIST_SELECT: case GM_SELLIST_UPDATE: case GM_SPIN_MODIFIED: case GM_STREE_BROWSE:
    case GM_STREE_DONE:
      return true;
    default:
      return false;
  }
}

// The messages whose lparam is a text (or null): the trace may read it. Any other
// lparam may be an integer, so it is only ever printed as a pointer.
static bool lparam_is_text(int number) {
  switch (number) {
    case GM_DSP_MESSAGE: case GM_MENU_DONE:
    // Widget notifications carry the sender's name.
    case GM_BUTTON: case GM_STATE_MODIFIED: case GM_INFO_BUTTON:
      return true;
    default:
      // True only until perform_msg has swapped the text for the element; code that prints a
      // message after that must not rely on this answer.
      return carries_element(number);
  }
}

// Fills every field, so the storage may be uninitialised. Kind 0 and serial -1 stand until
// send_msg (kind 1) or post_msg (kind 2) sets them. wparam keeps its low 16 bits: 65537 becomes 1
// and -1 becomes 65535.
void make_msg(gui_msg *m, int number, gui_object *src, gui_object *dest, int wparam, intptr_t lparam) {
  GUI_ASSERT(m);
  m->next = nullptr;
  m->kind = 0;
  m->serial = -1;
  m->number = number;
  m->src = src;
  m->dest = dest;
  m->wparam = static_cast<uint16_t>(wparam);
  m->lparam = lparam;
}

// For GM_XEVENT the lparam is read as a gui_xevent pointer, so it must be null or point to a live
// event.
std::string message_num_str(int number, unsigned short wparam, intptr_t lparam) {
  if (number == GM_XEVENT) {
    const auto *ev = reinterpret_cast<const gui_xevent *>(lparam);
    return std::string("GM_XEVENT(") + event_str(ev ? &ev->event : nullptr) + ")";
  }
  if (number >= GM_USER_FIRST) {
    const char *name = pfn_usr_msgstr ? pfn_usr_msgstr(number, wparam, lparam) : nullptr;
    return name ? name : "GM_USER";
  }
  const char *name = nullptr;
  if (number >= 1 && number <= GM_IP_LINE) name = low_names[number];
  if (number >= GM_ACCELERATOR && number <= GM_ZONE_VALIDATE) name = internal_names[number - GM_ACCELERATOR];
  return name ? name : "GM_INTERN_MSG";
}

// The trace's form of an lparam: "%p", or "%p (%s)" with up to 70 characters of
// the text it points to (spaces of any kind as blanks, cut at the first character
// that is not printable).
static std::string lparam_text(intptr_t lparam, bool as_text) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%p", reinterpret_cast<void *>(lparam));
  std::string out = buf;
  if (!as_text || !lparam) return out;
  const char *s = reinterpret_cast<const char *>(lparam);
  std::string text;
  // At most 70 bytes are read, so a long text need not be scanned to its end. "Save", a tab and
  // "As" gives "Save As".
  for (int i = 0; i < 70 && s[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) c = ' ';
    if (!std::isprint(c)) break;
    text += static_cast<char>(c);
  }
  return out + " (" + text + ")";
}

static std::string format_msg(int number, gui_object *src, gui_object *dest, unsigned short wparam,
                              intptr_t lparam, bool as_text) {
  std::string name = message_num_str(number, wparam, lparam);
  std::string lp = lparam_text(lparam, as_text);
  const char *sname = src ? src->name : "<No src>", *dname = dest ? dest->name : "<No dest>";
  // The first call only measures. The second may write size() + 1 bytes because a string keeps
  // room for its terminating null.
  int n = std::snprintf(nullptr, 0, "msg %s, src=%s, dest=%s, wparam=%d, lparam=%s", name.c_str(), sname, dname,
                        wparam, lp.c_str());
  std::string out(static_cast<std::size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, "msg %s, src=%s, dest=%s, wparam=%d, lparam=%s", name.c_str(), sname,
                dname, wparam, lp.c_str());
  return out;
}

std::string message_str(int number, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  return format_msg(number, src, dest, wparam, lparam, lparam_is_text(number));
}

// Returns the answer of the procedures, or 0 when there is no destination. The message is a local
// variable, so a procedure must not keep a pointer to it.
int send_msg(int number, gui_object *src, gui_object *dest, int wparam, intptr_t lparam) {
  gui_msg m;
  make_msg(&m, number, src, dest, wparam, lparam);
  m.kind = 1;
  m.serial = static_cast<int32_t>(++msg_serial);
  // These two go through dispatch_msg and are tested before the destination, since they may arrive
  // without one.
  if (number == GM_XEVENT || number == GM_EXPOSE) return dispatch_msg(&m);
  if (!dest) return 0;
  return perform_msg(&m);
}

static void trace_post(const gui_msg *m) {
  // A GM_XEVENT or GM_EXPOSE without an event falls through to the general form below, which copes
  // with a null lparam.
  if (m->number == GM_XEVENT && m->lparam) {
    const XEvent &ev = reinterpret_cast<const gui_xevent *>(m->lparam)->event;
    // The owner is looked up from the event's window, as the message's own destination is not used
    // for this line.
    gui_object *owner = dest_id2(ev.xany.window);
    std::fprintf(stderr, "Posting event (%ld): type=%s display=%p window=%x (%s)\n", static_cast<long>(m->serial),
                 event_str(&ev), static_cast<void *>(ev.xany.display), static_cast<unsigned>(ev.xany.window),
                 owner ? owner->name : "No dest");
  } else if (m->number == GM_EXPOSE && m->lparam) {
    const XEvent &ev = reinterpret_cast<const gui_xevent *>(m->lparam)->event;
    std::fprintf(stderr, "Posting expose (%ld): display=%p window=%x (%s)\n", static_cast<long>(m->serial),
                 static_cast<void *>(ev.xany.display), static_cast<unsigned>(ev.xany.window),
                 m->dest ? m->dest->name : "No dest");
  } else {
    std::fprintf(stderr, "Posting message (%ld): %s\n", static_cast<long>(m->serial),
                 message_str(m->number, m->src, m->dest, m->wparam, m->lparam).c_str());
  }
}

// Appends a message and returns the queued node, which is valid only until it is dispatched or
// picked. Just the value of lparam is stored, so whatever it points to must live until then.
gui_msg *post_msg(int number, gui_object *src, gui_object *dest, int wparam, intptr_t lparam) {
  // Null is also the result here, so a caller cannot take null alone as a failed post.
  if (gui_sync) {
    send_msg(number, src, dest, wparam, lparam);
    return nullptr;
  }
  auto *m = static_cast<gui_msg *>(oku_malloc(sizeof(gui_msg)));
  if (!m) {
    GUI_BAD_END(MODULE, "Can't allocate message.");
    return nullptr;
  }
  make_msg(m, number, src, dest, wparam, lparam);
  m->kind = 2;
  m->serial = static_cast<int32_t>(++msg_serial);
  // An empty queue has no tail to link from, so the new message becomes the head as well.
  if (msg_tail) {
    msg_tail->next = m;
  } else {
    msg_queue = m;
  }
  msg_tail = m;
  if (msg_debug) trace_post(m);
  return m;
}

// The source and destination named; false when a name is unknown or the
// destination is not named.
static bool objects_by_name(const char *src_name, const char *dest_name, gui_object *&src, gui_object *&dest) {
  src = dest = nullptr;
  if (!dest_name) return false;
  // A null source name is accepted and leaves the source null; a name that is given but unknown
  // fails the whole call.
  if (src_name && !(src = name_to_object(src_name, 1))) return false;
  // Equal names need only one lookup, and both ends are then the same object.
  dest = src_name && std::strcmp(src_name, dest_name) == 0 ? src : name_to_object(dest_name, 1);
  return dest != nullptr;
}

gui_msg *upost_msg(int number, const char *src_name, const char *dest_name, int wparam, intptr_t lparam) {
  gui_object *src, *dest;
  if (!objects_by_name(src_name, dest_name, src, dest)) return nullptr;
  return post_msg(number, src, dest, wparam, lparam);
}

int usend_msg(int number, const char *src_name, const char *dest_name, int wparam, intptr_t lparam) {
  gui_object *src, *dest;
  if (!objects_by_name(src_name, dest_name, src, dest)) return 0;
  return send_msg(number, src, dest, wparam, lparam);
}

// A windowless object has neither procedures nor parent.
static int offer(gui_object *obj, int number, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam) {
  if (!is_windowed(obj)) return 0;
  // The user procedure comes first, and its non-zero answer keeps the message from the class
  // procedure.
  if (obj->user_proc)
    if (int r = obj->user_proc(obj, number, src, dest, wparam, lparam)) return r;
  if (obj->class_proc)
    if (int r = obj->class_proc(obj, number, src, dest, wparam, lparam)) return r;
  return 0;
}

// Offers the message to the destination alone, with neither parents nor default procedure. Any
// non-zero answer is reduced to -1, and lparam is passed on as it stands, without the element
// conversion of perform_msg.
int send_msg_uniq_dest(int number, gui_object *src, gui_object *dest, int wparam, intptr_t lparam) {
  if (!dest) return 0;
  return offer(dest, number, src, dest, static_cast<uint16_t>(wparam), lparam) ? -1 : 0;
}

// Returns the first non-zero answer, else that of the default procedure. It may overwrite
// m->lparam, so an element-carrying message can be performed only once.
int perform_msg(gui_msg *m) {
  GUI_ASSERT(m, 0);
  if (!m->dest) return 0;
  // Traced before the conversion below, while an element text can still be read.
  if (msg_debug)
    std::fprintf(stderr, "%s message (%ld): %s\n", m->kind == 1 ? "Sending" : "Ex post", static_cast<long>(m->serial),
                 message_str(m->number, m->src, m->dest, m->wparam, m->lparam).c_str());
  // Remembered for the log line at the end, which must not read the converted lparam as text.
  const bool element = carries_element(m->number);
  if (element && m->lparam)
    m->lparam = reinterpret_cast<intptr_t>(str_to_pelem(reinterpret_cast<char *>(m->lparam)));
  // Procedures further up still receive the original destination, so a parent can tell which child
  // the message was for. A windowless object ends the walk.
  for (gui_object *obj = m->dest; obj; obj = is_windowed(obj) ? obj->parent : nullptr) {
    if (int r = offer(obj, m->number, m->src, m->dest, m->wparam, m->lparam)) return r;
    // An object that is its own parent would keep this loop running for ever.
    GUI_ASSERT(!is_windowed(obj) || obj->parent != obj, 0);
  }
  // Reached only when nobody on the parent chain answered.
  int r = def_msg_proc(nullptr, m->number, m->src, m->dest, m->wparam, m->lparam);
  // The element text is gone by now: its lparam is an element, shown as a pointer.
  if (r == 0 && nl_logon(20))
    OKU_LOG(20, MODULE, 0, "Forgot %s",
            format_msg(m->number, m->src, m->dest, m->wparam, m->lparam, !element && lparam_is_text(m->number))
                .c_str());
  return r;
}

void dispatch_pending_msg() {
  // The head is read anew on each turn, so messages posted by the procedures are handled in this
  // same run, after those already waiting.
  while (gui_msg *m = msg_queue) {
    // Unlinked before it is dispatched, so that a procedure may post, pick or dispatch again
    // without meeting this message in the queue.
    msg_queue = m->next;
    if (!msg_queue) msg_tail = nullptr;
    m->next = nullptr;
    dispatch_msg(m);
    xmfree(m);
  }
}

// Removes the first queued message that matches: number -1 accepts every number and a null pred
// every message. Returns -1 with a copy in out, if given, or 0 when none matches.
int pick_msg(gui_msg *out, int number, int (*pred)(gui_msg *m, void *data), void *data) {
  gui_msg *prev = nullptr;
  for (gui_msg *m = msg_queue; m; prev = m, m = m->next) {
    if (number != -1 && m->number != number) continue;
    if (pred && !pred(m, data)) continue;
    if (prev) {
      prev->next = m->next;
    } else {
      msg_queue = m->next;
    }
    // When the last message goes, its predecessor becomes the tail; with a single message that is
    // null, matching the emptied head.
    if (msg_tail == m) msg_tail = prev;
    if (out) {
      *out = *m;
      // The copy must not point back into the queue, whose nodes may be freed later.
      out->next = nullptr;
    }
    xmfree(m);
    return -1;
  }
  return 0;
}

// The number is cut to 16 bits as make_msg did with wparam; otherwise timer 65537, stored as 1,
// would never match.
int pick_win_pred(gui_msg *m, void *pair) {
  auto *p = static_cast<pick_win_pair *>(pair);
  return m->dest == p->obj && m->wparam == static_cast<uint16_t>(p->number) ? -1 : 0;
}

void remove_posted_timers(gui_object *obj, int number) {
  pick_win_pair pair{obj, number};
  gui_msg m;
  // Each call takes out one message, so the loop runs until no timer of this object and number is
  // left.
  while (pick_msg(&m, GM_TIMER, pick_win_pred, &pair))
    OKU_LOG(80, MODULE, 0, "Got %s", message_str(m.number, m.src, m.dest, m.wparam, m.lparam).c_str());
}

// A copy of the pieces joined by new-lines, from the pools.
static char *join_lines(std::initializer_list<const char *> pieces) {
  std::size_t len = 0;
  // The extra byte per piece pays for the new-lines and the final null: "ab" and "cd" need 3 + 3 =
  // 6 bytes.
  for (const char *p : pieces) len += std::strlen(p) + 1;
  char *out = static_cast<char *>(oku_malloc(static_cast<unsigned>(len)));
  if (!out) return nullptr;
  char *w = out;
  for (const char *p : pieces) {
    // The separator is left out only while nothing has been written, so the first piece must not
    // be empty; both callers start with the marker.
    if (w != out) *w++ = '\n';
    std::size_t n = std::strlen(p);
    std::memcpy(w, p, n);
    w += n;
  }
  *w = '\0';
  return out;
}

// Builds marker, value, property and list name, one per line, in a block that str_to_pelem later
// frees. The reader splits at the first new-lines, so value and property must not contain one.
char *pelem_to_str(plist_elem *elem, const char *prop, plist *list) {
  GUI_ASSERT(elem && prop && list, nullptr);
  const char *list_name = list->name ? list->name : "";
  char **value = xgetprop(elem, prop);
  if (value && *value) return join_lines({MAGIC_PELEM, *value, prop, list_name});
  // A missing value gives a two-line text that is readable in a trace; str_to_pelem finds no
  // property line in it and returns null.
  int n = std::snprintf(nullptr, 0, "<No val for prop %s in list %s>", prop, list_name);
  std::string missing(static_cast<std::size_t>(n), '\0');
  std::snprintf(missing.data(), missing.size() + 1, "<No val for prop %s in list %s>", prop, list_name);
  return join_lines({MAGIC_PELEM, missing.c_str()});
}

// Takes over the text: it is cut up in place and freed, so it must be writable, from the pools and
// not used afterwards. Null comes back for null, for a list that is gone, or when no element
// matches.
plist_elem *str_to_pelem(char *text) {
  if (!text) return nullptr;
  const std::size_t magic = sizeof MAGIC_PELEM - 1;
  if (std::strncmp(text, MAGIC_PELEM, magic) != 0 || text[magic] != '\n') {
    // A message of the element-carrying numbers posted without its element text.
    xspace("Got a message with a bad pelem str", "BAD_PELEM_STR");
    myexit(-1);
  }
  char *value = text + magic + 1;
  char *prop = std::strchr(value, '\n');
  char *list_name = prop ? std::strchr(prop + 1, '\n') : nullptr;
  plist_elem *elem = nullptr;
  // After the marker, "RED", "NAME" and "colours" on three lines look up the element of list
  // colours whose NAME is RED.
  if (list_name) {
    *prop++ = '\0';
    *list_name++ = '\0';
    if (plist *list = get_list_struct(list_name, 0)) elem = xlefind(list, value, prop);
  }
  // Freed only after the lookup, because value, prop and list_name all point into it.
  xmfree(text);
  return elem;
}

// An object named "ok" gets the function registered as "ok_proc"; when there is none, its present
// user procedure stays.
void set_defuserproc(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj));
  std::string name = std::string(obj->name) + "_proc";
  if (xfunc f = get_func_ptr(name.c_str(), 0)) obj->user_proc = reinterpret_cast<gui_proc>(f);
}

// Hands r back unchanged, so a procedure can log and return its answer in one statement.
int log_proc_answer(int module, int r, int number, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  // A display message's text belongs to its receiver, which may have freed it by
  // now: the answer's line shows the pointer alone.
  if (nl_logon(80))
    OKU_LOG(80, module, 0, r ? "%s. Return(OUI)" : "%s. Return(NON)",
            format_msg(number, src, dest, wparam, lparam, number != GM_DSP_MESSAGE && lparam_is_text(number)).c_str());
  return r;
}

int init_msg() {
  // The variable only has to exist; its value is not looked at.
  msg_debug = mygetenv("GUI_MSG_DEBUG") ? -1 : 0;
  return -1;
}
