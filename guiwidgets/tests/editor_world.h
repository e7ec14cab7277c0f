// The text editor under Xvfb: an editor "ed" on the lines of a GUI list (NAME),
// its files in the test's private tree, keys typed through XTest and waited for
// by a marker key the editor ignores, the bell counted in the log, and the
// editor's text, cursor and flags read back.
#pragma once
#include "guiwidgets/tests/widget_world.h"
#include "guikit/tests/gui_dialogs.h"

#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guikit/gask_dial.h"
#include "guikit/gcursor.h"
#include "guikit/gfocus.h"
#include "guikit/glabel.h"
#include "guiwidgets/ged.h"
#include "runtime/plist.h"
#include "testsupport/x_input.h"

namespace edtest {
using guitest::Call;
using guitest::calls;

class Editor : public widgettest::Widgets {
 protected:
  gui_editmain *frame = nullptr;
  gui_edit *w = nullptr;

  void SetUp() override {
    Widgets::SetUp();
    xlog_setlevel(40);  // the bell's line
    // What the toolkit's dialogs look up: the question and the information pop-up.
    for (const char *section : {"TEXT", "BUTTON"}) {
      add_section(section);
      ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#ffffff", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2),
                0);
    }
    ASSERT_NO_FATAL_FAILURE(guitest::declare_dialog_looks());
    make_main(400, 300);
    testhooks::clear();
    tab_error_disp = 0;
    ed_write_fn = ::write;
    ed_close_fn = ::close;
  }
  void TearDown() override {
    ed_write_fn = ::write;
    ed_close_fn = ::close;
    Widgets::TearDown();
  }

  // Opens "ed" over the list "edlist" holding these lines (made when new) in a
  // box of that size, optionally on a file; false when the opening failed.
  bool open(const std::vector<std::string> &lines, int mode, const char *file = nullptr, int width = 300,
            int height = 200) {
    plist *list = get_list_struct("edlist", 0);
    if (!list) list = create_list("edlist");
    razlist(list);
    plist_elem *last = nullptr;
    for (const std::string &l : lines) {
      last = xpielem(last, list);
      xmodaddprop(last, "NAME", l.c_str());
    }
    frame = i_open_edit("ed", list, file, "NAME", mode, 10, 10, width, height, main_screen, 0, 0, nullptr);
    if (!frame) return false;
    w = frame->text;
    i_edit_show(frame);
    w->header.user_proc = guitest::user_proc;  // the key events seen, for settle()
    setfocus(&w->header, 1);  // keys go to the focus
    flush();
    return true;
  }

  // Delivers what the server holds for the toolkit, a few passes.
  void flush() {
    for (int i = 0; i < 3; ++i) {
      XSync(dpy, False);
      struct timeval now;
      gettimeofday(&now, nullptr);
      dispatch_all_gui_msg(root, &now);
    }
  }

  // Types the keys into the text window (the pointer in it) and waits until
  // they were handled: F12, which the editor passes on, comes back last.
  bool type(const std::vector<KeySym> &keys, KeySym modifier = 0) {
    xtest::move_into(input, w->header.window, 2, 2);
    if (modifier) xtest::key(input, modifier, true);
    for (KeySym k : keys) xtest::tap(input, k);
    if (modifier) xtest::key(input, modifier, false);
    return settle();
  }
  bool settle() {
    xtest::tap(input, XK_F12);
    bool ok = run_until([&] { return saw_key(XK_F12, KeyRelease); });
    events.clear();
    flush();
    return ok;
  }
  // A click of the first button at a point of the text window.
  bool click_at(int x, int y) {
    xtest::move_into(input, w->header.window, x, y);
    xtest::click(input, 1);
    return settle();
  }

  // Answers the next yes/no question from inside its loop, by a click on its
  // button; the question's text is kept.
  std::string asked;
  void answer(bool yes) {
    asked.clear();
    add_timer(answerer(yes), 1, 0, 0);
  }
  gui_object *answerer(bool yes) {
    static Editor *self = nullptr;
    static bool say_yes = false;
    self = this;
    say_yes = yes;
    if (gui_object *o = name_to_object("ed_test_answerer", 0)) return o;
    gui_object *o = alloc_xobject(GUI_SLEEP, "ed_test_answerer", sizeof(gui_object));
    o->class_proc = [](gui_object *me, int n, gui_object *, gui_object *, unsigned short, intptr_t) {
      if (n != GM_TIMER) return 0;
      gui_askok_dial *d = as_askok_dial(name_to_object("askok_window", 0));
      if (!d || !is_visible(&d->header)) {
        add_timer(me, 1, 10, 0);  // not asked yet
        return -1;
      }
      const char *text = d->message ? i_get_labelcont(d->message) : nullptr;
      self->asked = text ? text : "";
      gui_object *b = say_yes ? d->yes_button : d->no_button;
      XSync(self->dpy, False);
      xtest::move_into(self->input, b->window, b->width / 2, b->height / 2);
      xtest::click(self->input, 1);
      return -1;
    };
    return o;
  }

  // The lines of the list, pending edits written back first.
  std::vector<std::string> text() {
    save_editobj(w);
    std::vector<std::string> out;
    for (plist_elem *e = w->list->elems; e; e = e->next) out.push_back(ed_line_text(w, e));
    return out;
  }
  // The index of the current line and of the cursor's cell.
  int line_index() {
    int n = 0;
    for (plist_elem *e = w->list->elems; e && e != w->curline; e = e->next) ++n;
    return n;
  }
  int cell_index() {
    int i = -1;
    return cursor_obj(w, &i) ? i : -1;
  }
  int bells() {
    const std::string log = logged();
    int n = 0;
    for (size_t at = log.find("Ringing the Bell"); at != std::string::npos; at = log.find("Ringing the Bell", at + 1))
      ++n;
    return n;
  }
  int zero_width() { return ed_char_width(w, '0'); }

  std::string file(const char *name) { return tree.root() + "/" + name; }
  static void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool exists(const std::string &path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }
  // The names in the directory other than those of the product tree.
  std::vector<std::string> strays() {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(tree.root())) {
      const std::string n = e.path().filename().string();
      if (!e.is_directory()) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};
}  // namespace edtest
