// Line input with time-outs: the nested loop of gioget, the reads the wait loop
// asks for, the line taken from the buffer and the two timers of "gui_gioget".
#include "guikit/gio.h"

#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "guikit/gevent.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"

static constexpr int MODULE = 843;
static constexpr int LINE_TIMER = 1, NOCHAR_TIMER = 2;
// Consecutive empty reads after which the input counts as ended.
static constexpr int MAX_EMPTY_READS = 100;
static constexpr int END_OF_INPUT = 19, REFUSED = 9;

gio_data io_data = {};
int is_in_gioget = 0;

static gui_object *gioget_object() { return name_to_object("gui_gioget", 0); }

static gui_object *make_gioget_object() {
  if (gui_object *o = gioget_object()) return o;
  gui_object *o = alloc_xobject(GUI_GIOGET, "gui_gioget", sizeof(gui_object));
  if (o) o->class_proc = gioget_proc;
  return o;
}

static bool room_for_a_read(const gio_data &r) { return r.count + GIO_READSIZE <= r.capacity; }

// One read of up to 1024 bytes behind the buffered ones. Nothing, or an error,
// counts as an empty read; the input ends after too many of them, or at once on EIO.
static void read_more(gio_data &r) {
  if (!room_for_a_read(r)) return;
  ssize_t n;
  do n = read(r.fd, r.buf + r.count, GIO_READSIZE);
  while (n < 0 && errno == EINTR);
  if (n > 0) {
    r.count += static_cast<int>(n);
    r.buf[r.count] = 0;
    r.empty_reads = 0;
    return;
  }
  const bool io_error = n < 0 && errno == EIO;
  if (++r.empty_reads > MAX_EMPTY_READS || io_error) {
    OKU_LOG(40, MODULE, 0, "End of input on fd=%d", r.fd);
    r.active = 0;
    r.status = END_OF_INPUT;
  }
}

static int call_handler(gio_data &r, int mode) { return r.handler ? r.handler(&r, mode) : 0; }

static bool read_done(const gio_data &r) { return r.status != 0 || r.line_complete; }

int gioget(gio_handler handler, int fd, char *line, int size, int line_timeout, int nochar_timeout) {
  if (is_in_gioget) {
    OKU_LOG(10, MODULE, 0, "Already in gioget. Would like to perform for fd=%d", fd);
    return REFUSED;
  }
  GUI_ASSERT(line && size > 0 && global_rootid, REFUSED);
  is_in_gioget = 1;
  gui_object *obj = make_gioget_object();
  if (!obj) {
    is_in_gioget = 0;
    GUI_BAD_END(MODULE, "Can't create gui_gioget");
    return REFUSED;
  }
  gio_data &r = io_data;
  r.handler = handler;
  r.fd = fd;
  r.line = line;
  r.line_size = size;
  r.capacity = GIO_BUFSIZE;
  r.active = -1;
  r.level = guiloop_recurs_count + 1;
  r.line_timeout = line_timeout > 0 ? line_timeout : 0;
  r.handler_sum = r.status = r.empty_reads = r.line_complete = 0;
  line[0] = 0;
  if (nochar_timeout > 0) add_timer(obj, NOCHAR_TIMER, nochar_timeout, 0);
  gui_object *root = global_rootid;
  for (;;) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    dispatch_all_gui_msg(root, &now);
    if (r.count > 0) call_handler(r, 0);
    if (read_done(r)) break;
    dispatch_all_gui_msg(root, &now);
    if (read_done(r)) break;
    wait_for_msg(root, &now);
    if (read_done(r)) break;
  }
  is_in_gioget = 0;
  r.fd = 0;
  r.active = 0;
  remove_timer(obj, LINE_TIMER);
  remove_timer(obj, NOCHAR_TIMER);
  return r.status;
}

int giogetline(gio_data *rec, int read_first) {
  GUI_ASSERT(rec, 0);
  gio_data &r = *rec;
  r.buf[r.count] = 0;
  gui_object *obj = gioget_object();
  if (!obj) {
    GUI_BAD_END(MODULE, "no gui_gioget");
    return 0;
  }
  // Input has arrived: the no-character time-out no longer applies.
  remove_timer(obj, NOCHAR_TIMER);
  if (read_first) read_more(r);
  r.line_complete = 0;
  char *line = r.line;
  int n = 0, i = 0;
  for (; i < r.count; ++i) {
    const char c = r.buf[i];
    if (c == '\r') continue;
    if (c == '\n') {
      r.line_complete = -1;
      break;
    }
    if (n >= r.line_size - 1) break;  // longer than the line: never complete
    line[n++] = c;
  }
  line[n] = 0;
  if (r.line_complete) {
    remove_timer(obj, LINE_TIMER);
    const int rest = r.count - (i + 1);
    std::memmove(r.buf, r.buf + i + 1, static_cast<size_t>(rest));
    r.count = rest;
  } else {
    OKU_LOG(80, MODULE, 0, "Got not complete line (%s)", line);
    if (r.line_timeout > 0 && !timer_armed(obj, LINE_TIMER)) add_timer(obj, LINE_TIMER, r.line_timeout, 0);
  }
  r.buf[r.count] = 0;
  return 1;
}

void gioget_input_something(int level) {
  gio_data &r = io_data;
  if (!r.active) return;
  if (level == r.level) {
    r.handler_sum += call_handler(r, -1);
    return;
  }
  // A deeper wait (a dialog opened meanwhile): keep the bytes for the read's own
  // loop, so that the descriptor stops waking select.
  read_more(r);
}

int gioget_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t) {
  if (msg != GM_TIMER) return 0;
  gio_data &r = io_data;
  if (!is_in_gioget) return -1;
  if (wparam == LINE_TIMER) {
    OKU_LOG(40, MODULE, 0, "<line_max_time> timer as reached");
    if (r.count < r.capacity) r.buf[r.count++] = '\n';
    r.buf[r.count] = 0;
    call_handler(r, 0);
    r.status = 1;
  } else if (wparam == NOCHAR_TIMER) {
    OKU_LOG(40, MODULE, 0, "<no_char_max_time> timer as reached");
    if (r.count > 0)
      call_handler(r, 0);
    else
      r.status = 2;
  }
  return -1;
}

int gioflush(int fd) {
  char scrap[GIO_READSIZE];
  ssize_t n = 0;
  for (;;) {
    // Only what is there now: a read of a pipe whose writer is still open would wait.
    struct pollfd pf = {fd, POLLIN, 0};
    if (poll(&pf, 1, 0) <= 0) break;
    n = read(fd, scrap, sizeof scrap);
    if (n <= 0) break;
  }
  init_gio();
  return static_cast<int>(n);
}

int gioget_fd() {
  const gio_data &r = io_data;
  if (!r.active) return -1;
  // In a deeper wait a full buffer takes nothing: select would wake at every pass.
  if (guiloop_recurs_count != r.level && !room_for_a_read(r)) return -1;
  return r.fd;
}

void gioget_select_failed(int err) {
  gio_data &r = io_data;
  if (!r.active) return;
  OKU_LOG(10, MODULE, 0, "select failed on fd=%d (%d)", r.fd, err);
  r.active = 0;
  r.status = err + 10;
}

int init_gio() {
  io_data.capacity = GIO_BUFSIZE;
  io_data.count = 0;
  io_data.active = 0;
  io_data.buf[0] = 0;
  return -1;
}
