// Assistants: a frame screen "assist_win" that leads the operator through the step
// screens of a table registered by name, with before and after hooks of the
// application that may refuse a move or choose the next step, and a history.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct assist_step;

// A hook: (table, step index, mode) → negative refuses; an after hook's other
// results are the index of the step to go to.
using assist_hook = int (*)(assist_step *table, int index, int mode);

// One step of an assistant table (six words); the table ends with a step whose
// screen name is null.
struct assist_step {
  const char *screen;    // the step's GUI_SCREEN
  const char *title;     // appended to the title base in the title of "assist_win"
  assist_hook before;    // or null
  assist_hook after;     // or null
  const char *image;     // shown in "assist_image", or null
  void *user;            // the application's
};

// The hooks' modes.
constexpr int ASSIST_BACK = 1, ASSIST_START = 2, ASSIST_CANCEL = 3, ASSIST_FINISH = 4, ASSIST_FIRST_INIT = 5,
              ASSIST_NEXT = 6;

// Registers the table under the name (which must live as long as the process) and
// makes the title base and the window procedure (the user procedure of every step
// screen shown; null for none) those of every assistant. The registration's result.
int add_assist(const char *name, assist_step *table, const char *title_base, gui_proc window_proc);
// The table registered under the name, or null.
assist_step *get_assist_data(const char *name);
// Makes the named table current: step 0, no step initialised. 0 (logged) when no
// table has the name, else -1.
int setup_assist(const char *name);
// The item function "assist": words[1] names the assistant, which opens in
// "assist_win" over the root. -1 when the screen opened, else 0.
int assist(gui_object *obj, const char *item, int count, char **words);
// Closes the current step's screen, "assist_win" and "assist2_win".
void assist_end();
// Empties the history list "assist_histolst" and refreshes its selection list.
void reset_assist_histo();
// Posts the text (handed over: an oku_malloc block, e.g. from pool_copy) to
// "assist_win" as GM_DSP_MESSAGE for its history and lets the interface run 50 ms.
void send_dsp_msg(char *text);

// The moves and the button states.
void ast_back();
void ast_next_or_finish();
void ast_cancel();
void ast_sensitive_buttons(int first);
void ast_insensitive_buttons();
// Shows the current step in "assist_win".
void set_ast_screen();

// The current table and step (null and 0 when none is set up).
assist_step *current_assist();
int current_assist_step();

int assist_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int assist2_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);

// Registers "assist_win_proc", "assist2_win_proc" and "assist"; -1, or 0.
int init_assist();
