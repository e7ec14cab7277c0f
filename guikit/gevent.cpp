/*
 * Turns X events, due timers and readable descriptors into queued messages and runs the loop that
 * dispatches them. i_guimainloop alternates between dispatching what is pending and wait_for_msg,
 * which collects timers and X events and sleeps in select when there are none. X events travel as
 * gui_xevent records whose address is the message's lparam, after runs of exposures, motions and
 * resizes have been merged. The timer queue is kept sorted by due time, and both the posting of
 * timers and the select timeout rely on its head being the earliest.
 */
#include "guikit/gevent.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "guikit/gio.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/groute.h"
#include "runtime/memory.h"

static constexpr int MODULE = 880;
// Dispatching can lead back into flush_all_guimsg; eleven nested calls do their work and a twelfth
// returns at once.
static constexpr int MAX_FLUSH_RECURS = 11;

gui_timer *timer_queue = nullptr;
gui_input *input_queue = nullptr;
gui_fd_sets gui_fds;
// Regions given back are kept here for get_region to reuse.
region_node *free_region_queue = nullptr;
// An empty region, made at the first reuse; intersecting with it empties a recycled region.
Region null_region = nullptr;
// How many calls of wait_for_msg are active, nested ones included.
int guiloop_recurs_count = 0;
gui_object *Grootwin = nullptr;
int flush_recurs = 0;

// Used when memory is short; never released.
static gui_xevent spare_xevent;
static bool spare_in_use = false;

// Names of the core event types, indexed by type.
static constexpr const char *event_names[LASTEvent] = {
    nullptr,          nullptr,         "KeyPress",        "KeyRelease",       "ButtonPress",
    "ButtonRelease",  "MotionNotify",  "EnterNotify",     "LeaveNotify",      "FocusIn",
    "FocusOut",       "KeymapNotify",  "Expose",          "GraphicsExpose",   "NoExpose",
    "VisibilityNotify", "CreateNotify", "DestroyNotify",  "UnmapNotify",      "MapNotify",
    "MapRequest",     "ReparentNotify", "ConfigureNotify", "ConfigureRequest", "GravityNotify",
    "ResizeRequest",  "CirculateNotify", "CirculateRequest", "PropertyNotify", "SelectionClear",
    "SelectionRequest", "SelectionNotify", "ColormapNotify", "ClientMessage",  "MappingNotify",
};

const char *event_str(const XEvent *event) {
  // The upper bound also keeps out index 35, which lies inside the table (LASTEvent is 36) but has
  // no name.
  if (!event || event->type < KeyPress || event->type > MappingNotify) return "Unknown event";
  return event_names[event->type];
}

// Returns a zeroed record. When allocation fails, the one static spare is lent instead, and until
// it is given back a further failure yields null.
gui_xevent *alloc_xevent() {
  auto *ev = static_cast<gui_xevent *>(oku_malloc(sizeof(gui_xevent)));
  if (!ev) {
    if (spare_in_use) return nullptr;
    spare_in_use = true;
    ev = &spare_xevent;
  }
  std::memset(ev, 0, sizeof *ev);
  return ev;
}

// Records must be released here rather than with xmfree, because the static spare was not
// allocated and has to be marked free again.
void free_xevent(gui_xevent *ev) {
  if (!ev) return;
  if (ev == &spare_xevent) {
    spare_in_use = false;
    return;
  }
  xmfree(ev);
}

Region get_region() {
  if (region_node *n = free_region_queue) {
    free_region_queue = n->next;
    Region r = n->region;
    xmfree(n);
    if (!null_region) null_region = XCreateRegion();
    // A recycled region still holds its old rectangles; without this they would be added to the
    // new exposure.
    if (null_region) XIntersectRegion(null_region, r, r);
    return r;
  }
  return XCreateRegion();
}

// Takes over the region, so the caller must not use it afterwards. It is destroyed only when no
// list node can be allocated for it.
void give_back_region(Region r) {
  if (!r) return;
  auto *n = static_cast<region_node *>(oku_malloc(sizeof(region_node)));
  if (!n) {
    XDestroyRegion(r);
    return;
  }
  n->region = r;
  n->next = free_region_queue;
  free_region_queue = n;
}

static void post_event(gui_xevent *rec, int number, gui_object *dest) {
  post_msg(number, nullptr, dest, 0, reinterpret_cast<intptr_t>(rec));
}

// Merges the queued Expose events of one window into the first record. Boxes (0,0,10,10) and
// (20,5,10,10) give the bounding box 0,0,30,15, while the region keeps the two separate
// rectangles. The record is consumed either way: posted with its region, or released when the
// window has no owner.
static void compress_exposure(Display *dpy, gui_xevent *rec) {
  Region r = get_region();
  const Window w = rec->event.xany.window;
  do {
    if (rec->event.type != NoExpose) {
      const XExposeEvent &e = rec->event.xexpose;
      XRectangle box{static_cast<short>(e.x), static_cast<short>(e.y), static_cast<unsigned short>(e.width),
                     static_cast<unsigned short>(e.height)};
      XUnionRectWithRegion(&box, r, r);
      OKU_LOG(80, MODULE, 0, "Next box: %d, %d, %d, %d, count = %d\n", e.x, e.y, e.width, e.height, e.count);
    }
  } while (XCheckTypedWindowEvent(dpy, w, Expose, &rec->event));
  XRectangle box;
  XClipBox(r, &box);
  rec->box_x = box.x;
  rec->box_y = box.y;
  rec->box_width = static_cast<int16_t>(box.width);
  rec->box_height = static_cast<int16_t>(box.height);
  if (rec->event.type == Expose || rec->event.type == GraphicsExpose) {
    // The two records share the layout of these fields.
    rec->event.xexpose.x = box.x;
    rec->event.xexpose.y = box.y;
    rec->event.xexpose.width = box.width;
    rec->event.xexpose.height = box.height;
  }
  OKU_LOG(80, MODULE, 0, "Got expose box: %d, %d, %d, %d\n", box.x, box.y, box.width, box.height);
  if (gui_object *owner = dest_id(&rec->event)) {
    rec->region = r;
    post_event(rec, GM_EXPOSE, owner);
  } else {
    give_back_region(r);
    free_xevent(rec);
  }
}

// Only x and y follow the later motions; the time, the button state and the root coordinates stay
// those of the first event.
static void compress_motion(Display *dpy, gui_xevent *rec) {
  XEvent next;
  while (XCheckTypedWindowEvent(dpy, rec->event.xany.window, MotionNotify, &next)) {
    rec->event.xmotion.x = next.xmotion.x;
    rec->event.xmotion.y = next.xmotion.y;
  }
  post_event(rec, GM_XEVENT, nullptr);
}

// Leaves one message with the final geometry: queued sizes 100x80, 120x90 and 150x100 are posted
// as a single 150x100.
static void compress_configure(Display *dpy, gui_xevent *rec) {
  XEvent next;
  while (XCheckWindowEvent(dpy, rec->event.xany.window, StructureNotifyMask, &next)) {
    if (next.type != ConfigureNotify) continue;
    rec->event.xconfigure.x = next.xconfigure.x;
    rec->event.xconfigure.y = next.xconfigure.y;
    rec->event.xconfigure.width = next.xconfigure.width;
    rec->event.xconfigure.height = next.xconfigure.height;
  }
  post_event(rec, GM_XEVENT, nullptr);
}

// An enter directly followed by its leave (both inferior or neither) is nothing.
static void compress_enter(Display *dpy, gui_xevent *rec) {
  // QueuedAfterFlush sends pending requests and reads what has arrived without waiting, so a leave
  // that has just come in is found too. With nothing queued, or no record to be had, the enter is
  // posted alone.
  gui_xevent *leave = XEventsQueued(dpy, QueuedAfterFlush) > 0 ? alloc_xevent() : nullptr;
  if (!leave || !XCheckTypedWindowEvent(dpy, rec->event.xany.window, LeaveNotify, &leave->event)) {
    free_xevent(leave);
    post_event(rec, GM_XEVENT, nullptr);
    return;
  }
  // Details of the same kind cancel each other and both records are released; a mixed pair is
  // posted.
  if ((rec->event.xcrossing.detail == NotifyInferior) == (leave->event.xcrossing.detail == NotifyInferior)) {
    free_xevent(leave);
    free_xevent(rec);
    return;
  }
  post_event(leave, GM_XEVENT, nullptr);
  post_event(rec, GM_XEVENT, nullptr);
}

// Returns how many events were taken off the queue, not how many messages were posted: an enter
// cancelled by its leave counts as 1 and posts nothing. Events merged into another one are not
// counted.
static int pending_xevents(Display *dpy) {
  if (!dpy || gui_display_gone) return 0;
  int count = 0;
  gui_xevent *rec = nullptr;  // kept over a NoExpose
  // From cheap to dear: what Xlib has already queued, then what can be read from the connection,
  // then what arrives after a flush.
  for (int mode : {QueuedAlready, QueuedAfterReading, QueuedAfterFlush}) {
    // XNextEvent blocks on an empty queue, hence the test before each call.
    while (XEventsQueued(dpy, mode) > 0) {
      // Without a record the event stays in Xlib's queue for a later call.
      if (!rec && !(rec = alloc_xevent())) return count;
      XNextEvent(dpy, &rec->event);
      if (rec->event.type == NoExpose) continue;
      ++count;
      switch (rec->event.type) {
        case MotionNotify: compress_motion(dpy, rec); break;
        case EnterNotify: compress_enter(dpy, rec); break;
        case Expose: case GraphicsExpose: compress_exposure(dpy, rec); break;
        case ConfigureNotify: compress_configure(dpy, rec); break;
        default: post_event(rec, GM_XEVENT, nullptr); break;
      }
      // The record now belongs to the message or has been released; keeping the pointer would
      // overwrite it with the next event.
      rec = nullptr;
    }
  }
  free_xevent(rec);
  return count;
}

int get_pending_xevents(gui_object *root) {
  GUI_ASSERT(root, 0);
  return pending_xevents(root->display);
}

// Asks again after each dispatch, so matching messages posted by the handlers are taken as well.
static void dispatch_queued(int number, int (*pred)(gui_msg *, void *), void *data) {
  gui_msg m;
  while (pick_msg(&m, number, pred, data)) dispatch_msg(&m);
}

// Reads lparam as an event record, so it fits only messages that carry one, such as GM_EXPOSE.
static int same_window(gui_msg *m, void *obj) {
  const auto *ev = reinterpret_cast<const gui_xevent *>(m->lparam);
  return ev && ev->event.xany.window == static_cast<gui_object *>(obj)->window ? -1 : 0;
}

static void exposures(gui_object *obj, bool own_only) {
  GUI_ASSERT(obj && is_windowed(obj));
  // The second pass catches exposures that came in while the first was dispatching. Timers and
  // other events are merely posted here and wait for a general dispatch.
  for (int pass = 0; pass < 2; ++pass) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    get_pending_timers(&now);
    pending_xevents(obj->display);
    dispatch_queued(GM_EXPOSE, own_only ? same_window : nullptr, obj);
  }
}

void perform_all_exposure(gui_object *obj) { exposures(obj, false); }
void perform_exposure(gui_object *obj) { exposures(obj, true); }

void get_all_pending_msg(gui_object *root, struct timeval *now) {
  get_pending_timers(now);
  get_pending_xevents(root);
}

// Messages already queued are dispatched before new timers and events are collected, then the new
// ones follow.
void dispatch_all_gui_msg(gui_object *root, struct timeval *now) {
  dispatch_pending_msg();
  get_pending_timers(now);
  get_pending_xevents(root);
  dispatch_pending_msg();
}

void flush_all_guimsg() {
  if (flush_recurs >= MAX_FLUSH_RECURS || !global_rootid) return;
  ++flush_recurs;
  struct timeval now;
  gettimeofday(&now, nullptr);
  dispatch_all_gui_msg(global_rootid, &now);
  --flush_recurs;
}

void flush_xevents() {
  if (!global_rootid) return;
  // Unlike flush_all_guimsg this collects no timers, and it dispatches only when X events came in.
  for (int pass = 0; pass < 2; ++pass)
    if (get_pending_xevents(global_rootid)) dispatch_pending_msg();
}

[[noreturn]] void i_guimainloop(gui_object *root) {
  Grootwin = root;
  for (;;) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    dispatch_all_gui_msg(root, &now);
    // The handlers took time, so the clock is read again; an older value would make the wait for
    // the next timer too long.
    gettimeofday(&now, nullptr);
    wait_for_msg(root, &now);
  }
}

// Comes back, with 0, only when no object has that name.
int guimainloop(const char *name) {
  GUI_ASSERT(name, 0);
  if (gui_object *root = name_to_object(name, 1)) i_guimainloop(root);
  return 0;
}

// Clears the area and has the object repaint it at once through send_msg instead of waiting for
// the server. A -1 stands for the origin or the full size: four of them on a 200x100 object give
// 0,0,200,100. Returns 0 without a visible window, else the answer to GM_EXPOSE.
int redraw(gui_object *obj, int x, int y, int width, int height) {
  GUI_ASSERT(obj, 0);
  if (!is_windowed(obj) || !obj->display || !obj->window || !is_visible(obj)) return 0;
  if (x == -1) x = 0;
  if (y == -1) y = 0;
  if (width == -1) width = obj->width;
  if (height == -1) height = obj->height;
  XClearArea(obj->display, obj->window, x, y, static_cast<unsigned>(width > 0 ? width : 0),
             static_cast<unsigned>(height > 0 ? height : 0), False);
  gui_xevent *rec = alloc_xevent();
  if (!rec) return 0;
  XExposeEvent &e = rec->event.xexpose;
  e.type = Expose;
  e.display = obj->display;
  e.window = obj->window;
  e.x = x;
  e.y = y;
  e.width = width;
  e.height = height;
  e.count = 0;
  rec->box_x = static_cast<int16_t>(x);
  rec->box_y = static_cast<int16_t>(y);
  rec->box_width = static_cast<int16_t>(width);
  rec->box_height = static_cast<int16_t>(height);
  rec->region = get_region();
  if (rec->region) {
    XRectangle box{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
                   static_cast<unsigned short>(height)};
    XUnionRectWithRegion(&box, rec->region, rec->region);
  }
  return send_msg(GM_EXPOSE, nullptr, obj, 0, reinterpret_cast<intptr_t>(rec));
}

// Discards events by mask alone: XCheckMaskEvent looks at the whole connection, not just at this
// object's window. Messages already posted from earlier events stay.
void forget_events(gui_object *obj, long event_mask) {
  GUI_ASSERT(obj && is_windowed(obj));
  if (!obj->display) return;
  XEvent ev;
  while (XCheckMaskEvent(obj->display, event_mask, &ev)) {
  }
}

// Timers.

static bool due_before(const gui_timer *t, long sec, long usec) {
  // A timer due exactly at the given time counts as due.
  return t->sec < sec || (t->sec == sec && t->usec <= usec);
}

// Takes the timer into the sorted queue. With timers at 10.5 s and 10.7 s, a new one for 10.7 s
// goes between them.
void queue_timer(gui_timer *t) {
  GUI_ASSERT(t);
  gui_timer **link = &timer_queue;
  // Before the first timer due at the same time or later: the newest of equal
  // times fires first.
  while (*link && !((*link)->sec > t->sec || ((*link)->sec == t->sec && (*link)->usec >= t->usec)))
    link = &(*link)->next;
  t->next = *link;
  *link = t;
}

// Arms a timer that fires once, after delay milliseconds. The returned pointer holds only until
// the timer fires or is removed, since both free it.
gui_timer *add_timer(gui_object *obj, int number, int delay, intptr_t data) {
  GUI_ASSERT(obj, nullptr);
  // Keeps one timer per object and number; the old one is gone even if the allocation below fails.
  remove_timer(obj, number);
  auto *t = static_cast<gui_timer *>(oku_malloc(sizeof(gui_timer)));
  if (!t) {
    GUI_BAD_END(MODULE, "Can't allocate timer.");
    return nullptr;
  }
  if (delay < 0) delay = 0;
  struct timeval now;
  gettimeofday(&now, nullptr);
  long sec = now.tv_sec + delay / 1000, usec = now.tv_usec + (delay % 1000) * 1000L;
  // One carry is enough, as both parts are below a million. From 5 s 800000 us, a delay of 2500
  // gives 7 s 1300000 us and so 8 s 300000 us.
  if (usec > 999999) {
    ++sec;
    usec -= 1000000;
  }
  t->next = nullptr;
  t->obj = obj;
  t->number = number;
  t->sec = sec;
  t->usec = static_cast<int32_t>(usec);
  t->data = data;
  queue_timer(t);
  return t;
}

// Also withdraws an expiry already posted, which would otherwise still reach the object. The
// search can stop at the first match because add_timer leaves no duplicates.
void remove_timer(gui_object *obj, int number) {
  remove_posted_timers(obj, number);
  for (gui_timer **link = &timer_queue; *link; link = &(*link)->next) {
    gui_timer *t = *link;
    if (t->obj != obj || t->number != number) continue;
    *link = t->next;
    xmfree(t);
    OKU_LOG(80, MODULE, 0, "Timer %d removed for %s", number, obj ? obj->name : "");
    return;
  }
}

// A timer that has expired and been posted no longer counts as armed.
int timer_armed(gui_object *obj, int number) {
  for (gui_timer *t = timer_queue; t; t = t->next)
    if (t->obj == obj && t->number == number) return -1;
  return 0;
}

int get_pending_timers(struct timeval *now) {
  GUI_ASSERT(now, 0);
  int posted = 0;
  while (gui_timer *t = timer_queue) {
    if (!due_before(t, now->tv_sec, now->tv_usec)) break;
    timer_queue = t->next;
    OKU_LOG(80, MODULE, 0, "Timer %d reached for %s", t->number, t->obj->name);
    // The fields are copied and the timer freed before the post, so a handler can arm the same
    // number again without meeting the old entry.
    gui_object *obj = t->obj;
    int number = t->number;
    intptr_t data = t->data;
    xmfree(t);
    post_msg(GM_TIMER, nullptr, obj, number, data);
    ++posted;
  }
  return posted;
}

// Input watches.

gui_input *add_input(gui_object *obj, int fd, intptr_t data) {
  GUI_ASSERT(obj, nullptr);
  // The fd_set macros are defined only for descriptors from 0 to FD_SETSIZE - 1.
  if (fd < 0 || fd >= FD_SETSIZE) {
    OKU_LOG(10, MODULE, 0, "Bad end: Descriptor %d can't be watched (limit %d)", fd, FD_SETSIZE);
    return nullptr;
  }
  // Only the same pair of object and descriptor is refused; different objects may watch one
  // descriptor and each gets its own message.
  for (gui_input *w = input_queue; w; w = w->next)
    if (w->obj == obj && w->fd == fd) {
      OKU_LOG(10, MODULE, 0, "Input %d already added for obj '%s'\n", fd, obj->name);
      return nullptr;
    }
  auto *w = static_cast<gui_input *>(oku_malloc(sizeof(gui_input)));
  if (!w) {
    GUI_BAD_END(MODULE, "Can't allocate input.");
    return nullptr;
  }
  w->obj = obj;
  w->fd = fd;
  w->data = data;
  w->next = input_queue;
  input_queue = w;
  return w;
}

static void unlink_input(gui_input *gone) {
  for (gui_input **link = &input_queue; *link; link = &(*link)->next)
    if (*link == gone) {
      *link = gone->next;
      xmfree(gone);
      return;
    }
}

// Removes one watch per call, the most recently added on that descriptor, since add_input inserts
// at the head.
void remove_input(int fd) {
  for (gui_input *w = input_queue; w; w = w->next)
    if (w->fd == fd) {
      OKU_LOG(80, MODULE, 0, "Input %d removed for %s", fd, w->obj->name);
      unlink_input(w);
      return;
    }
}

int init_events() {
  FD_ZERO(&gui_fds.read);
  FD_ZERO(&gui_fds.write);
  FD_ZERO(&gui_fds.except);
  gui_fds.nfds = 0;
  return -1;
}

// The wait.

static void watch_fd(int fd) {
  FD_SET(fd, &gui_fds.read);
  FD_SET(fd, &gui_fds.except);
  // select wants the highest descriptor plus one. The value is not lowered between waits; a larger
  // one only makes select look at cleared bits.
  if (fd + 1 > gui_fds.nfds) gui_fds.nfds = fd + 1;
}

static bool is_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// select failed with EBADF: only the watches whose descriptor is really closed
// hear of it. True when one was found.
static bool report_closed(int err) {
  // The gio descriptor is tested first and alone; closed watches are then found when the next
  // select fails.
  int gio = gioget_fd();
  if (gio >= 0 && is_closed(gio)) {
    OKU_LOG(80, MODULE, 0, "Got an input error for gioget fd");
    gioget_select_failed(err);
    return true;
  }
  // Collected before acting, because unlink_input changes the list being walked.
  std::vector<gui_input *> failed;
  for (gui_input *w = input_queue; w; w = w->next)
    if (is_closed(w->fd)) failed.push_back(w);
  for (gui_input *w : failed) {
    OKU_LOG(80, MODULE, 0, "Got an input error for %s", w->obj->name);
    gui_object *obj = w->obj;
    intptr_t data = w->data;
    // Unlinked before the post, or the next select would fail on the same descriptor. The object
    // and data were copied because this frees the watch.
    unlink_input(w);
    post_msg(GM_INPUT_ERR, nullptr, obj, err, data);
  }
  return !failed.empty();
}

// Compares addresses without reading through w, which may already be freed.
static bool still_watched(const gui_input *w) {
  for (gui_input *v = input_queue; v; v = v->next)
    if (v == w) return true;
  return false;
}

static void report_ready(const fd_set &readable) {
  std::vector<gui_input *> ready;
  for (gui_input *w = input_queue; w; w = w->next)
    if (FD_ISSET(w->fd, &readable)) ready.push_back(w);
  for (gui_input *w : ready) {
    // A synchronous delivery may have removed a watch meanwhile.
    if (!still_watched(w)) continue;
    OKU_LOG(80, MODULE, 0, "Got an input for %s", w->obj->name);
    post_msg(GM_INPUT, nullptr, w->obj, 0, w->data);
  }
}

// Time left from now until the first timer; false when none is armed.
static bool time_to_first_timer(const struct timeval &now, struct timeval &left) {
  if (!timer_queue) return false;
  long usec = static_cast<long>(timer_queue->sec - now.tv_sec) * 1000000L + (timer_queue->usec - now.tv_usec);
  // An overdue timer gives a zero timeout, so select just polls. A timer at 12 s 100000 us seen
  // from 10 s 900000 us leaves 1 s 200000 us.
  if (usec < 0) usec = 0;
  left.tv_sec = usec / 1000000;
  left.tv_usec = usec % 1000000;
  return true;
}

static long usec_between(const struct timeval &a, const struct timeval &b) {
  return (b.tv_sec - a.tv_sec) * 1000000L + (b.tv_usec - a.tv_usec);
}

namespace {
// Counts down on each of wait_for_msg's many returns.
struct WaitDepth {
  WaitDepth() { ++guiloop_recurs_count; }
  ~WaitDepth() { --guiloop_recurs_count; }
};
}  // namespace

// Returns 0 whatever ended the wait; the caller then dispatches and calls again. The outer loop
// collects timers and X events, the inner one sleeps, and *now is moved on as time passes.
int wait_for_msg(gui_object *root, struct timeval *now) {
  GUI_ASSERT(root && now, 0);
  WaitDepth depth;
  // A lost connection is neither flushed nor watched.
  Display *dpy = gui_display_gone ? nullptr : root->display;
  const int xfd = dpy ? ConnectionNumber(dpy) : -1;
  for (;;) {
    if (get_pending_timers(now) > 0) return 0;
    // Requests still in Xlib's buffer must go out before sleeping, or the replies and events they
    // cause would not come.
    if (dpy) XFlush(dpy);
    // Events already read into Xlib's queue no longer make the socket readable, so they are
    // drained before select.
    if (get_pending_xevents(root) > 0) return 0;
    for (;;) {
      struct timeval left, asked;
      const bool timed = time_to_first_timer(*now, left);
      asked = left;
      FD_ZERO(&gui_fds.read);
      FD_ZERO(&gui_fds.write);
      FD_ZERO(&gui_fds.except);
      if (xfd >= 0) watch_fd(xfd);
      for (gui_input *w = input_queue; w; w = w->next) watch_fd(w->fd);
      const int gio = gioget_fd();
      if (gio >= 0 && gio < FD_SETSIZE) {
        watch_fd(gio);
        OKU_LOG(80, MODULE, 0, "Adding io_data.fd (%d) to select ==> nfds = %d", gio, gui_fds.nfds);
      }
      // select overwrites what it is given.
      fd_set rd = gui_fds.read, wr = gui_fds.write, ex = gui_fds.except;
      OKU_LOG(80, MODULE, 0, "Entering select (nfds=%d) for %lds %ldns", gui_fds.nfds,
              timed ? static_cast<long>(left.tv_sec) : -1L, timed ? static_cast<long>(left.tv_usec) : -1L);
      const int found = select(gui_fds.nfds, &rd, &wr, &ex, timed ? &left : nullptr);
      // Saved at once, since the calls that follow may change errno.
      const int err = errno;
      if (found >= 0)
        OKU_LOG(80, MODULE, 0, "Select Done: nfound = %d, X(%d, %d), io_data(%d, %d)\n", found,
                xfd >= 0 && FD_ISSET(xfd, &rd) ? 1 : 0, xfd >= 0 && FD_ISSET(xfd, &ex) ? 1 : 0,
                gio >= 0 && FD_ISSET(gio, &rd) ? 1 : 0, gio >= 0 && FD_ISSET(gio, &ex) ? 1 : 0);
      if (found < 0) {
        if (dpy && XEventsQueued(dpy, QueuedAfterReading) > 0) return 0;
        if (err == EBADF && report_closed(err)) return 0;
        // Interrupted (a child ended): wait again for what is left of the time.
        gettimeofday(now, nullptr);
        // EBADF also ends here when no closed descriptor was found. The three tolerated errors
        // lead to another select with the remaining time.
        if (err != EINTR && err != EAGAIN && err != ENOMEM) {
          OKU_LOG(10, MODULE, 0, "Bad end: select failed (%d)", err);
          return 0;
        }
        continue;
      }
      if (found > 0) {
        // Readiness of the X connection needs no step here: the caller's next collection reads it.
        if (gio >= 0 && FD_ISSET(gio, &rd)) gioget_input_something(guiloop_recurs_count);
        report_ready(rd);
        return 0;
      }
      struct timeval before = *now;
      gettimeofday(now, nullptr);
      // Tells an early wake-up from a real timeout: of 250000 us asked, 249000 elapsed means
      // another select for the last 1000, while 250000 leads back to the outer loop, which posts
      // the timer.
      if (usec_between(before, *now) < asked.tv_sec * 1000000L + asked.tv_usec) continue;
      OKU_LOG(80, MODULE, 0, "Perhaps timers expired. Waiting again");
      break;
    }
  }
}
