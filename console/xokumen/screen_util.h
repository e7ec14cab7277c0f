// What the console's own windows share beyond the framework's screen pattern: the
// hand-over of an answer's display message to a window.
#pragma once
#include <cstdint>

struct gui_object;
struct tsa;

// Posts the display message of the answer's slot i from src to dest as
// GM_DSP_MESSAGE and clears the slot (the receiver frees the text); nothing when
// the slot holds none.
void pass_answer_message(tsa *answer, int i, const char *src, const char *dest);
// The console's history windows: the framework's history procedure that also
// accepts GM_CLOSE, GM_CREATE and GM_GETZONES_DONE.
int console_hst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                         intptr_t lparam);
