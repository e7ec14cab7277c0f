#include "guikit/demo/demo.h"

// The demo's screens (declared in guidemo.rsc) and their user procedures; the
// table ends with a null name.
const demo_screen demo_screens[] = {
    {"demo_win_proc", demo_trace_proc},
    {"widgets_win_proc", widgets_win_proc},
    {nullptr, nullptr},
};
