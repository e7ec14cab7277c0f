#include <cstdint>
#include <ctime>

#include "demo/demo.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guiwidgets/gcal.h"
#include "guiwidgets/gip.h"
#include "guiwidgets/gsellist.h"
#include "runtime/plist.h"

// The screen of data widgets: its procedure fills the list of files (three columns
// cut by a tab-stop rule, under a header whose buttons sort them), writes the three
// lines of the panel's message area, and shows the current month in the calendar
// (within the years of its list). It traces the list's motions and activations and
// the calendar's clicks.
namespace {
constexpr const char *FILES[] = {"README\t1204\t2026-11-02", "build.log\t88311\t2026-12-12",
                                 "notes.txt\t512\t2026-10-30", "archive.tar\t4194304\t2026-09-01",
                                 "image.rgb\t2048\t2026-12-01"};

void fill_files() {
  plist *list = get_list_struct("demo_files_lst", 0);
  if (!list || list->elems) return;
  xlmodprop(list, "FORMAT_RULE", ".......T.....T.......T");
  xlmodprop(list, "HEADER_TITLE", "Name\tSize\tDate");
  plist_elem *last = nullptr;
  for (const char *row : FILES) {
    last = xpielem(last, list);
    xmodaddprop(last, "NAME", row);
  }
}
}  // namespace

int data_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam) {
  demo_trace_msg(obj, msg, src, dest, wparam, lparam);
  switch (msg) {
    case GM_CREATE:
      if (dest != obj) return 0;
      fill_files();
      // Opened again, the list lays out its header with the rule it has now.
      open_sellist("demo_files", obj->name, "demo_files_lst", "demo_files_a", "demo_files_b", -1);
      return 0;
    case GM_AFTER_INIT: {
      ip_scroll_text("demo_info", "Tape 000012 is write-protected", 'E');
      ip_scroll_text("demo_info", "Drive 2 needs cleaning", 'W');
      ip_scroll_text("demo_info", "Backup of host alpha done", 'I');
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      int first = 0, last = 0, year = local.tm_year + 1900;
      if (cal_get_range("demo_days", &first, &last) && (year < first || year > last)) year = first;
      cal_set_datei("demo_days", local.tm_mon + 1, year);
      cal_redraw("demo_days");
      return 0;
    }
    case GM_SELLIST_MOTION: case GM_SELLIST_ACTIVATE:
      if (plist_elem *e = reinterpret_cast<plist_elem *>(lparam)) {
        char **name = xgetprop(e, "NAME");
        demo_trace("%s %s", msg == GM_SELLIST_MOTION ? "motion" : "activate", name && *name ? *name : "");
      }
      return -1;
    case GM_CAL_SELECT: case GM_CAL_UNSELECT:
      demo_trace("day %s %ld", msg == GM_CAL_SELECT ? "select" : "unselect", static_cast<long>(lparam));
      return -1;
    default:
      return 0;
  }
}
