#include <string>

#include "demo/demo.h"
#include "guikit/gassist.h"
#include "guikit/gmsg.h"
#include "runtime/strutil.h"

// The demo's assistant: three steps whose hooks trace "assist before <step>
// <mode>" and "assist after <step> <mode>" and accept every move (an after hook goes
// to the next step); the first initialisation of a step also writes "Step <n>" into
// the assistant's history.
static int demo_before(assist_step *, int index, int mode) {
  demo_trace("assist before %d %d", index, mode);
  if (mode == ASSIST_FIRST_INIT) {
    const std::string text = "Step " + std::to_string(index + 1);
    send_dsp_msg(pool_copy(text.c_str(), text.size()));
  }
  return 0;
}

static int demo_after(assist_step *, int index, int mode) {
  demo_trace("assist after %d %d", index, mode);
  return index + 1;
}

static assist_step demo_steps[] = {
    {"demo_step1", "Name", demo_before, demo_after, nullptr, nullptr},
    {"demo_step2", "Count", demo_before, demo_after, nullptr, nullptr},
    {"demo_step3", "Done", demo_before, demo_after, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The steps' window procedure: it traces, and sends OK and Escape of a step to the
// assistant's frame, which moves.
static int demo_step_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam) {
  demo_trace_msg(obj, msg, src, dest, wparam, lparam);
  if (msg == GM_OK || msg == GM_ABORT) {
    post_msg(msg, obj, name_to_object("assist_win", 0), 0, 0);
    return -1;
  }
  return 0;
}

int demo_add_assist() { return add_assist("demo_assist", demo_steps, "Demo assistant - ", demo_step_proc); }
