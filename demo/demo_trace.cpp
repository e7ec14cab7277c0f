/*
 * Turns toolkit events into text lines on standard output. The message tracer prints an object
 * line first when a creation reaches a screen, then the message line; both end in demo_trace,
 * which drops everything while the flag is zero.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "demo/demo.h"
#include "guikit/gmsg.h"

int demo_trace_on = 0;

void demo_trace(const char *format, ...) {
  if (!demo_trace_on) return;
  std::va_list ap;
  va_start(ap, format);
  std::vprintf(format, ap);
  va_end(ap);
  std::putchar('\n');
  // A test waits for the line: it must not sit in a buffer.
  std::fflush(stdout);
}

// The object must not be null. A kind left empty prints as "?", and an object without a window as
// 0x0.
void demo_trace_object(const gui_object *obj) {
  char kind[64] = "";
  get_object_type(obj, kind, nullptr);
  demo_trace("object %s %s 0x%lx", obj->name, kind[0] ? kind : "?",
             is_windowed(obj) ? static_cast<unsigned long>(obj->window) : 0UL);
}

// Stands in "-" for a missing object or name, since %s must not get a null pointer.
static const char *name_of(const gui_object *obj) { return obj && obj->name ? obj->name : "-"; }

void demo_trace_msg(gui_object *owner, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  // demo_trace would drop the lines anyway; returning here also spares building the message name.
  if (!demo_trace_on) return;
  // The creation once, where it reaches a screen (a shell sees it again after it).
  if (msg == GM_CREATE && owner && owner->type != GUI_SHELL) {
    if (src && src != dest && src->type == GUI_SHELL)
      demo_trace_object(src);
    else if (dest)
      demo_trace_object(dest);
  }
  const std::string name = message_num_str(msg, wparam, lparam);
  demo_trace("message %s %s %s %s %u", name_of(owner), name.c_str(), name_of(src), name_of(dest), wparam);
}

int demo_trace_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  demo_trace_msg(obj, msg, src, dest, wparam, lparam);
  return 0;
}
