#include "demo/demo.h"

// The demo's screens (declared in guidemo.rsc) and their user procedures, and the
// zones' that trace; the table ends with a null name.
const demo_screen demo_screens[] = {
    {"demo_win_proc", demo_win_proc},
    {"widgets_win_proc", widgets_win_proc},
    {"demo_form_proc", demo_form_proc},
    {"menu_win_proc", menu_win_proc},
    {"specobj_win_proc", specobj_win_proc},
    {"data_win_proc", data_win_proc},
    {"form_first_proc", demo_trace_proc},
    {"form_count_proc", demo_trace_proc},
    {"form_alfa_proc", demo_trace_proc},
    {"form_secret_proc", demo_trace_proc},
    {"form_num_proc", demo_trace_proc},
    {"choice_win_proc", choice_win_proc},
    {"spin_colour_proc", demo_trace_proc},
    {"spin_count_proc", demo_trace_proc},
    {"pick_exact_proc", demo_trace_proc},
    {"pick_free_proc", demo_trace_proc},
    {"demo_step1_proc", demo_trace_proc},
    {"demo_step2_proc", demo_trace_proc},
    {"demo_step3_proc", demo_trace_proc},
    {"dialogs_win_proc", dialogs_win_proc},
    {"askval_zone_proc", demo_trace_proc},
    {"asklogin_zone_proc", demo_trace_proc},
    {"askpswd_zone_proc", demo_trace_proc},
    {nullptr, nullptr},
};
