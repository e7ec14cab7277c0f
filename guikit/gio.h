// Line input from a descriptor in a modal wait with time-outs: a nested loop keeps
// the toolkit running while a line of another program's pipe or terminal arrives,
// until the line is whole, the input ends, or a time-out expires.
#pragma once
#include "guikit/glib.h"

constexpr int GIO_BUFSIZE = 102400;
constexpr int GIO_READSIZE = 1024;

struct gio_data;
// The caller's line handler: mode -1 when input waits on the descriptor, 0 when
// bytes are already buffered; it calls giogetline. Its results are summed.
using gio_handler = int (*)(gio_data *rec, int mode);

// The line-input record, one for the process.
struct gio_data {
  gio_handler handler;
  int fd;              // the descriptor read; 0 when no read runs
  char *line;          // the caller's line
  int line_size;
  char buf[GIO_BUFSIZE + 1];  // read and not yet taken, terminated
  int capacity;        // GIO_BUFSIZE
  int count;           // bytes in buf
  int active;          // -1 while gioget runs: the wait loop watches fd only then
  int level;           // guiloop_recurs_count of this read's own waits
  int handler_sum;
  int status;          // 0 while running, then gioget's result
  int empty_reads;     // consecutive reads that gave nothing
  int line_complete;   // -1 once a whole line was taken
  int line_timeout;    // milliseconds, 0 for none
};
extern gio_data io_data;
extern int is_in_gioget;

// Reads one line of the descriptor into line (size bytes). 0 a whole line, 1 the
// line time-out with what came of the line, 2 the no-character time-out (line
// empty), 19 end of input or a read error, errno + 10 when select failed on the
// descriptor, 9 a read already running ("Already in gioget. Would like to perform
// for fd=%d") or no "gui_gioget". Time-outs in milliseconds, 0 for none.
int gioget(gio_handler handler, int fd, char *line, int size, int line_timeout, int nochar_timeout);
// For a line handler: reads first when asked, then takes one line of the buffer
// (carriage returns dropped) into the caller's line; an incomplete one is left
// and arms the line time-out. 1, or 0 when "gui_gioget" does not exist.
int giogetline(gio_data *rec, int read_first);
// The wait loop saw the descriptor readable in a wait of that nesting level: the
// handler at the read's own level, a buffered read in deeper waits.
void gioget_input_something(int level);
// Class procedure of "gui_gioget": its line (1) and no-character (2) timers.
int gioget_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
// Reads what the descriptor holds now and drops it with the buffer; the record is
// reset. The last read's result (0 when nothing was waiting).
int gioflush(int fd);
// The descriptor the wait loop watches next to its own: -1 when no read runs, and
// in waits deeper than the read's own while the buffer has no room for a read.
int gioget_fd();
// select failed on the descriptor: the read ends with errno + 10.
void gioget_select_failed(int err);
// -1.
int init_gio();
