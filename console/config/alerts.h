// The alert screens: the categories chosen in the main window, the alert list, the
// raised alerts with their messages, the one-alert editor, and the check that the
// server runs on demand. The pure parts (rows, raised texts, the apply rules) are
// exposed so that they can be checked without a display.
#pragma once
#include <cstdint>
#include <string>

struct gui_object;
struct plist;
struct plist_elem;

int alert_init();
int alert_check();
int alertmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
int alert_list_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                        intptr_t lparam);
int alert_raised_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam);
int alert_modify_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam);

// The rows of the alert list: one per alert with NAME, its NAME "%s\t%s\t%s" (name,
// the state text, type), in the reverse order of the answer. Null when an alert
// lacks ENABLE or TYPE (the shown rows stay) or memory runs out.
plist *alert_rows(plist *alerts, const char *enabled_text, const char *disabled_text);
// The NAME that a raised message shows: "%s (%s)" with its date "%y/%m/%d %H:%M"
// (local time), MSG alone without RAISED_DATE; false for a message not raised (its
// NAME stays).
bool alert_raised_name(plist_elem *message, std::string &name);

// What the editor's controls hold when OK is pressed.
struct alert_editor_view {
  int enabled;      // toggle state: 1 on, 2 off
  int sendemail;
  const char *email;  // zone contents, null when empty
  const char *user;
  const char *percent;
  const char *tape;
};
enum alert_apply_result { ALERT_APPLY_STOP, ALERT_APPLY_UNCHANGED, ALERT_APPLY_CHANGED };
// Compares the view with the edited alert and writes each difference into changed,
// which starts as a copy of the alert; the alert itself is not touched.
alert_apply_result alert_apply(const alert_editor_view &view, plist *alert, plist *changed);

// The edited alert (a copy of the last alert filled into the editor; empty after a
// fill that stopped).
extern plist *s_current_modify_list;
