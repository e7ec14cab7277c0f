/*
 * Leads the operator through a table of step screens inside one frame screen. assist picks the
 * table by name and opens the frame, whose initialisation shows step 0; after that, button and
 * zone messages reach assist_win_proc, which turns them into moves. A move asks the current step's
 * after hook for a target, closes the screen, asks the target's before hook and shows whichever
 * step is then current. cur_table, cur_step and initialised hold the state of the single run, and
 * setup_assist has to set them before the frame opens.
 */
#include "guikit/gassist.h"

#include <algorithm>
#include <string>
#include <vector>

#include "guikit/console_hooks.h"
#include "guikit/g_geom.h"
#include "guikit/gask_dial.h"
#include "guikit/gbutton.h"
#include "guikit/gfunc.h"
#include "guikit/gimbox.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gsleep.h"
#include "guikit/gzone.h"
#include "guikit/widget_hooks.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"

static constexpr int MODULE = 887;

static constexpr const char *WIN = "assist_win", *WIN2 = "assist2_win";
static constexpr const char *HISTO = "assist_histo", *HISTO_LIST = "assist_histolst";

// One assistant runs at a time.
static assist_step *cur_table = nullptr;
static int cur_step = 0;
// Indexed like cur_table; a non-zero entry means that the step's ASSIST_FIRST_INIT call has been
// made.
static std::vector<char> initialised;  // per step, for this run
// Shared by every assistant: those of the last add_assist.
static std::string title_base;
static gui_proc window_proc = nullptr;

assist_step *current_assist() { return cur_table; }
int current_assist_step() { return cur_step; }

// The closing entry with the null screen is not counted, and a null table counts as 0.
static int step_count(const assist_step *table) {
  int n = 0;
  while (table && table[n].screen) ++n;
  return n;
}

// Reads the entry after index, so index must be a real step: with three steps, index 2 looks at
// entry 3, the closing one.
static bool is_last(int index) { return cur_table && !cur_table[index + 1].screen; }

// The step's screen, or null when it does not exist or is no screen.
static gui_object *step_screen(int index) {
  if (!cur_table || index < 0 || index >= step_count(cur_table)) return nullptr;
  gui_object *screen = name_to_object(cur_table[index].screen, 0);
  return as_screen(screen) ? screen : nullptr;
}

static gui_object *object_named(const char *name) { return name_to_object(name, 0); }

int add_assist(const char *name, assist_step *table, const char *base, gui_proc proc) {
  title_base = base ? base : "";
  window_proc = proc;
  // Only the table's address is passed on, cast to a function pointer, and get_assist_data casts
  // it back. The steps are read from the caller's own array during the whole run, so that array
  // has to stay alive.
  return xaddmfunc(reinterpret_cast<xfunc>(table), name);
}

assist_step *get_assist_data(const char *name) { return reinterpret_cast<assist_step *>(xgetmfunc(name)); }

int setup_assist(const char *name) {
  assist_step *table = get_assist_data(name);
  if (!table) {
    OKU_LOG(10, MODULE, 0, "Bad end for screen : %s", name ? name : "");
    return 0;
  }
  cur_table = table;
  cur_step = 0;
  // assign also overwrites the old marks, so starting the same assistant again repeats the
  // first-initialisation hooks.
  initialised.assign(static_cast<size_t>(step_count(table)), 0);
  return -1;
}

// ---- showing a step ------------------------------------------------------------------

// The smaller of the size and the box's, centred in the box.
static void fit_in(int32_t &x, int32_t &y, int32_t &width, int32_t &height, int bx, int by, int bw, int bh) {
  // The size is cut before the centring; otherwise bw - width could be negative and the screen
  // would start left of the box. In a box at 100 of width 200, a width of 300 becomes 200 at x
  // 100, and a width of 100 stays and goes to x 150.
  width = std::min(width, static_cast<int32_t>(bw));
  height = std::min(height, static_cast<int32_t>(bh));
  x = bx + (bw - width) / 2;
  y = by + (bh - height) / 2;
}

// A step screen without window yet takes its place between the points assist_p3 and
// assist_p4: its initial geometry by their second positions, its current one by
// their first.
static void fit_step(gui_object *screen) {
  int x = 0, y = 0, w = 0, h = 0;
  if (screen->orig_width >= 0 && get_box2(WIN, "assist_p3", "assist_p4", &x, &y, &w, &h, 1))
    fit_in(screen->orig_x, screen->orig_y, screen->orig_width, screen->orig_height, x, y, w, h);
  if (get_box2(WIN, "assist_p3", "assist_p4", &x, &y, &w, &h, 0))
    fit_in(screen->x, screen->y, screen->width, screen->height, x, y, w, h);
}

void set_ast_screen() {
  if (!cur_table) return;
  const assist_step &st = cur_table[cur_step];
  gui_object *screen = step_screen(cur_step);
  if (!screen) {
    OKU_LOG(10, MODULE, 0, "Bad end for %s", st.screen ? st.screen : "");
    return;
  }
  gui_object *win = object_named(WIN);
  // A screen that already has a display is not fitted again, so coming back to a step leaves its
  // geometry alone.
  if (!screen->display) fit_step(screen);
  const assist_step *table = cur_table;
  const int index = cur_step;
  i_open_screen(screen, win, 1);
  // The opening lets the interface run: a move made meanwhile (the operator was
  // quick) has shown its own step.
  if (cur_table != table || cur_step != index || !(screen->flags & OBJ_SHOWN)) return;
  if (window_proc) screen->user_proc = window_proc;
  if (win) i_set_screen_title(win, (title_base + (st.title ? st.title : "")).c_str());
  if (st.image) set_image("assist_image", st.image);
  // ast_sensitive_buttons bars assist_b1 on the last step too, so the settle_buttons call that
  // follows a move does not undo this.
  if (is_last(cur_step)) {
    change_buttonlabel("assist_b2", "Finish");
    insensitive("assist_b1");
  } else {
    change_buttonlabel("assist_b2", "Next >");
  }
  getzones(st.screen);
}

// ---- button states and moves ---------------------------------------------------------

void ast_sensitive_buttons(int first) {
  // assist_b1 is usable only on a step that is neither first nor last: with four steps, on indexes
  // 1 and 2. The other two buttons are enabled regardless.
  const bool back = !first && !is_last(cur_step);
  for (const char *b : {"assist_b1", "assist_b2", "assist_b3"}) {
    if (!object_named(b)) continue;
    if (back || std::string_view(b) != "assist_b1") {
      sensitive(b);
    } else {
      insensitive(b);
    }
  }
}

void ast_insensitive_buttons() {
  for (const char *b : {"assist_b1", "assist_b2", "assist_b3"})
    if (object_named(b)) insensitive(b);
}

static void settle_buttons() { ast_sensitive_buttons(cur_step == 0); }

// The after hook of the current step in that mode; a step without one answers the
// fallback.
static int call_after(int mode, int fallback) {
  // Dereferences cur_table without a test, so callers check it first. A negative answer means that
  // the step refuses to be left, in whatever mode.
  const assist_step &st = cur_table[cur_step];
  return st.after ? st.after(cur_table, cur_step, mode) : fallback;
}

// After the current step's screen was closed: the target's before hook decides
// whether it becomes current; when it refuses (or the target is no step), the
// current step is shown again.
static void enter(int target, int mode) {
  // With three steps a target of 3 is unknown and the step stays. cur_step changes only after the
  // before hook has agreed, so during that hook current_assist_step still gives the step being
  // left.
  const int count = step_count(cur_table);
  const bool known = target >= 0 && target < count;
  const assist_step *t = known ? &cur_table[target] : nullptr;
  if (!known || (t->before && t->before(cur_table, target, mode) < 0)) {
    OKU_LOG(10, MODULE, 0, "Stay in the same screen: %s", cur_table[cur_step].screen);
  } else {
    cur_step = target;
  }
  set_ast_screen();
}

void ast_next_or_finish() {
  if (!cur_table) return;
  gui_object *screen = step_screen(cur_step);
  // Invalid zones stop the move before the buttons are disabled or the after hook is asked.
  if (!screen || !zones_are_valid(screen)) return;
  // Kept in a variable so that the mode given to the hook and the branch taken after the closing
  // rest on the same answer.
  const bool last = is_last(cur_step);
  ast_insensitive_buttons();
  const int target = call_after(last ? ASSIST_FINISH : ASSIST_NEXT, 0);
  if (target < 0) {
    OKU_LOG(10, MODULE, 0, "after_fn function return -1 =>Stay in the same screen");
    settle_buttons();
    return;
  }
  i_close_screen(screen);
  if (last) {
    // On finishing, only the sign of the hook's answer counts and the target is not used. When the
    // frame is the top screen of the program, the program ends with the assistant.
    gui_object *win = object_named(WIN);
    assist_end();
    if (win && win == global_topscreen) myexit(0);
    return;
  }
  enter(target, ASSIST_NEXT);
  settle_buttons();
}

// Unlike the forward move, this one does not ask zones_are_valid, so a step can be left backwards
// with its zones half filled.
void ast_back() {
  if (!cur_table || cur_step == 0) return;
  ast_insensitive_buttons();
  const int target = call_after(ASSIST_BACK, 0);
  if (target < 0) {
    OKU_LOG(10, MODULE, 0, "after_fn function return -1 =>Stay in the same screen");
    settle_buttons();
    return;
  }
  if (gui_object *screen = step_screen(cur_step)) i_close_screen(screen);
  enter(target, ASSIST_BACK);
  settle_buttons();
}

void ast_cancel() {
  if (!cur_table) return;
  ast_insensitive_buttons();
  // Zones are not checked here either, and a non-negative answer simply lets the assistant end.
  if (call_after(ASSIST_CANCEL, 0) < 0) {
    OKU_LOG(10, MODULE, 0, "after_fn function return -1 =>Stay in the same screen");
    settle_buttons();
    return;
  }
  if (gui_object *screen = step_screen(cur_step)) i_close_screen(screen);
  assist_end();
}

// assist_end needs these tests: ast_cancel and ast_next_or_finish close the step's screen
// themselves before they call it, and either frame may not be open.
static void close_if_open(gui_object *screen) {
  if (as_screen(screen) && screen->display && (screen->flags & OBJ_SHOWN)) i_close_screen(screen);
}

void assist_end() {
  // The step's screen goes before the frames that hold it. cur_table and cur_step keep their
  // values, so current_assist still answers after the end, until the next setup_assist.
  close_if_open(step_screen(cur_step));
  close_if_open(object_named(WIN));
  close_if_open(object_named(WIN2));
}

// ---- history -------------------------------------------------------------------------

void reset_assist_histo() {
  gui_razlist(HISTO_LIST);
  // The refresh goes through a hook pointer that may be null and needs the list object to exist;
  // the history itself is emptied in either case.
  if (pfn_sellist_update && object_named(HISTO)) pfn_sellist_update(HISTO, nullptr);
}

// Takes over the text: without a frame it is freed here, otherwise assist_win_proc frees it once
// GM_DSP_MESSAGE has put it into the history. The caller must not use the pointer after the call.
void send_dsp_msg(char *text) {
  gui_object *win = object_named(WIN);
  if (!win) {
    xmfree(text);
    return;
  }
  post_msg(GM_DSP_MESSAGE, win, win, 0, reinterpret_cast<intptr_t>(text));
  dosleep(50, 0);
}

// ---- the item function and the screens' procedures -----------------------------------

int assist(gui_object *, const char *, int count, char **words) {
  if (count < 2 || !words || !words[1]) {
    xspace("ASSIST USAGE: assist <assist_name>", "ASSIST ERROR");
    return 0;
  }
  gui_object *win = object_named(WIN);
  // Tested before setup_assist, which would reset table, step and marks under the running
  // assistant.
  if (win && win->display && (win->flags & OBJ_SHOWN)) {
    xspace("Sorry an assitant is already running.\nPlease finish it before", "ASSIST ERROR");
    return 0;
  }
  if (!setup_assist(words[1])) return 0;
  return open_screen(WIN, global_rootid ? global_rootid->name : nullptr, 1) ? -1 : 0;
}

// Cancel, or Escape: inside "assist2_win" the operator confirms, and the program
// ends with the assistant.
static void cancel_or_quit(gui_object *win) {
  gui_object *frame = object_named(WIN2);
  // The parent tells the two ways of starting apart: assist2_win_proc opens the frame under
  // itself, while assist opens it under the root. A declined question changes nothing.
  if (frame && win->parent == frame) {
    if (gui_askok("Do you really want to quit assistant ?", "QUIT_ASSIST")) {
      ast_cancel();
      myexit(0);
    }
    return;
  }
  ast_cancel();
}

// The frame's own initialisation: the picture box, then the first step unless its
// before hook refuses the start.
static void start_frame(gui_object *win) {
  // The picture box has to exist before the first step is shown, because set_ast_screen puts the
  // step's image into it.
  open_imbox("assist_image", win->name, "assist_image_lst", "assist_p1", "assist_p2", 0);
  if (!cur_table) return;
  const assist_step &st = cur_table[cur_step];
  if (st.before && st.before(cur_table, cur_step, ASSIST_START) < 0) return;
  set_ast_screen();
  settle_buttons();
}

// The first initialisation of a step's screen in this run.
static void first_init(gui_object *screen) {
  const int count = step_count(cur_table);
  for (int i = 0; i < count; ++i) {
    // The loop goes on after a match, since one screen may serve several steps and each of them
    // gets its own call. The mark is set before the hook runs, so another initialisation message
    // arriving during the hook does not call it twice. The hook's result is ignored in this mode.
    if (screen != step_screen(i) || initialised[static_cast<size_t>(i)]) continue;
    initialised[static_cast<size_t>(i)] = 1;
    if (cur_table[i].before) cur_table[i].before(cur_table, i, ASSIST_FIRST_INIT);
  }
}

int assist_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *, unsigned short wparam,
                    intptr_t lparam) {
  switch (msg) {
    case GM_INIT:
      // The frame receives the initialisation of the step screens as well as its own; the source
      // tells which one it is.
      if (src == obj) {
        start_frame(obj);
        return 0;
      }
      if (!as_screen(src)) return 0;
      first_init(src);
      return -1;
    case GM_BUTTON: {
      // A button message without bit 32 in wparam is answered but moves nothing.
      if (!(wparam & 32) || !src) return -1;
      const std::string_view from = src->name;
      if (from == "assist_b1") {
        ast_back();
      } else if (from == "assist_b2") {
        ast_next_or_finish();
      } else if (from == "assist_b3") {
        cancel_or_quit(obj);
      }
      return -1;
    }
    case GM_ABORT:
      cancel_or_quit(obj);
      return -1;
    // Both messages act like assist_b2, with the same zone check and the same hooks.
    case GM_OK: case GM_GETZONES_DONE:
      ast_next_or_finish();
      return -1;
    case GM_DSP_MESSAGE: {
      auto *text = reinterpret_cast<char *>(lparam);
      o3ui_addhist(nullptr, HISTO, HISTO_LIST, text);
      xmfree(text);
      return -1;
    }
    default:
      return 0;
  }
}

int assist2_win_proc(gui_object *obj, int msg, gui_object *, gui_object *dest, unsigned short, intptr_t) {
  switch (msg) {
    case GM_AFTER_INIT:
      // Opening assist_win with this screen's own name makes this screen the parent that
      // cancel_or_quit looks for. The table must have been set up before, since start_frame shows
      // no step without one.
      if (dest == obj) open_screen(WIN, obj->name, 1);
      return 0;
    case GM_INIT: case GM_CLOSE:
      return -1;
    default:
      return 0;
  }
}

int init_assist() {
  // Registration stops at the first failure; names registered before it stay registered.
  if (!add_func("assist_win_proc", assist_win_proc) || !add_func("assist2_win_proc", assist2_win_proc) ||
      !add_func("assist", assist))
    return 0;
  return -1;
}
