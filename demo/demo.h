// The toolkit's demo program: its table of screens with their user procedures, and
// its trace on standard output, one flushed line per event a test waits for.
// A screen is added by a row in demo_screens (demo_screens.cpp) and, when it reacts
// to messages, a procedure that calls demo_trace_msg first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "guikit/glib.h"

// A screen of the demo: its name in the resource file and its user procedure,
// registered under "<name>_proc".
struct demo_screen {
  const char *proc_name;  // "<screen>_proc"
  gui_proc proc;
};
extern const demo_screen demo_screens[];

// Non-zero when the trace is on ("-trace").
extern int demo_trace_on;

// One trace line: the words given, then a new line, written at once.
void demo_trace(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "object <name> <kind> 0x<window>" for an object that came into being.
void demo_trace_object(const gui_object *obj);
// The trace of a message reaching the user procedure of `owner`:
// "message <owner> <message> <source> <destination> <wparam>", preceded, for
// GM_CREATE at a screen, by the object line of what was created (the destination,
// or the source when a shell announces itself to its screen). After the start the
// application's shell traces the messages that reach it too.
void demo_trace_msg(gui_object *owner, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
// A user procedure that only traces: the message goes on to the class procedure.
int demo_trace_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);

// The screen of menus (demo_menus.cpp), and the item function that traces
// "item <object> <item>: <words>".
int menu_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
int demo_params(gui_object *obj, const char *item, int count, char **words);

// The screen of labels and buttons (demo_widgets.cpp): it traces, and makes its
// labels when it is created.
int widgets_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);

// The form (demo_form.cpp): its zones get the focus once it is shown, it refuses a
// count of 0, and it traces the values it reads back by name after the last zone.
int demo_form_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam);
// "<word> <name>=<value> ..." for the named zones, read back by name ("-" for an
// empty zone).
void demo_trace_zones(const char *word, const char *const *names, size_t count);
// The screen of spin and drop-down zones (demo_choice.cpp): it gives the numeric
// spin its range, the list spin its first value and the first zone the focus, and
// traces the values it reads back by name after the last zone.
int choice_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
// The command run for the first screen ("-command"), the drag content published
// on "p" ("-dnd") and the descriptor read by line ("-gioget"; -1 for none).
extern const char *demo_command;
extern const char *demo_dnd_text;
extern int demo_gio_fd;
// The first screen's procedure: traces, and runs the command with "proc line <text>"
// and "proc done".
int demo_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
// The application shell's procedure: traces, and on the keys "p" and "r" publishes
// ("dnd published <result>") and reads ("dnd read <result> len=<length> <first 64
// bytes>") drag contents.
int demo_shell_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
// With "-gioget": reads lines of the descriptor ("gioget <result> <line>") until
// it ends or fails.
void demo_line_input();

// The screen of special objects (demo_specobj.cpp): its step button moves the
// progress bars ("progress <fraction>"), its scroll bar sets their fraction
// ("scroll <value>").
// The screen of data widgets: fills its list of files, the panel's message lines
// and the calendar's month, and traces the list's and the calendar's messages.
int data_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
int specobj_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
// The demo's assistant "demo_assist" (demo_assist.cpp): its three steps, traced by
// its hooks, registered; the registration's result.
int demo_add_assist();

// The screen of dialogs (demo_dialogs.cpp): its buttons ask a question ("askok
// <answer>"), report a failure ("error acknowledged"), show a notice and let it go,
// ask for a value ("value <result> <text>", its check traced) and for a login and
// a password ("password <result> login=<login> length=<length>").
int dialogs_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
