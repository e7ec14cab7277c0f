/*
 * Lets the operator pick a preference set, a 3D look and a language, and writes the user's
 * preference file from them. Opening the screen finds the current choices, list messages replace
 * them in the shared choices table, and OK leads through confirm to chback_save_prf. That joins
 * four source files and appends single settings, all within one rewrite that is committed at the
 * end or aborted when a step fails. The modified mark decides whether OK offers to save or closes
 * the screen.
 */
#include "guikit/chback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "guikit/gattr.h"
#include "guikit/gask_dial.h"
#include "guikit/gbutton.h"
#include "guikit/gcolor.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/gimbox.h"
#include "guikit/ginf_dial.h"
#include "guikit/glist.h"
#include "guikit/gmisc.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/widget_hooks.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/safefile.h"

static constexpr int MODULE = 807;

static constexpr const char *SCREEN = "chbacksc";

// One row per list of the screen: its selection list, its GUI list, the property
// and the preference value that find the current choice, and the choice.
struct choice_list {
  const char *sellist;
  const char *list;
  const char *key;
  const char *current;  // the preference's buffer
  // Points at an element of the GUI list and is not freed here. Null until one is found or picked;
  // it is kept from one opening to the next.
  plist_elem *chosen;
};
static choice_list choices[] = {
    {"chback_prf", "chback_prf_lst", "PRFVERSION", gui_prf_version, nullptr},
    {"chback_3d", "chback_3d_lst", "PRFVERSION", gui_prf3d_version, nullptr},
    {"chback_lang", "chback_lang_lst", "OKU_LANG", gui_lang, nullptr},
};
// Bound by index, so the rows above must keep their order.
static choice_list &set_choice = choices[0], &look_choice = choices[1], &lang_choice = choices[2];

static int modified = 0;
// The initial -1 counts as set: until GM_CREATE has stored a zero, saving writes no GUI_NO_RIVET
// line.
static int rivet_state = -1;  // the toolkit's rivet setting when the screen was made

plist_elem *chback_chosen_set() { return set_choice.chosen; }
plist_elem *chback_chosen_3d() { return look_choice.chosen; }
plist_elem *chback_chosen_lang() { return lang_choice.chosen; }
int chback_modified() { return modified; }

// Null for a null element, a missing property or an empty value list, so callers need a single
// test.
static const char *prop_of(plist_elem *elem, const char *name) {
  char **v = elem ? xgetprop(elem, name) : nullptr;
  return v && *v ? *v : nullptr;
}

// An earlier choice is kept and not searched again. The first element whose property equals the
// current value wins; without a match the choice stays null and saving uses its fallbacks.
static void find_current(choice_list &c) {
  if (c.chosen) return;
  plist *list = get_list_struct(c.list, 0);
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next) {
    const char *v = prop_of(e, c.key);
    if (v && !std::strcmp(v, c.current)) {
      c.chosen = e;
      return;
    }
  }
}

// ---- saving --------------------------------------------------------------------------

static const char *msg_text(const char *key) {
  const char *text = gui_get_msg(key);
  return text ? text : key;
}

// Answers 0 so that a failing save can return the call directly.
static int cannot_make(const std::string &path) {
  OKU_LOG(10, MODULE, 0, "Bad end: Can't write %s", path.c_str());
  xspace(msg_text("CHPRF3"), "PREF");
  return 0;
}

// Copies the rest of one stream to the other; false when a write fails.
static bool copy_stream(FILE *from, FILE *to) {
  char buf[8192];
  size_t n;
  bool ok = true;
  while (ok && (n = std::fread(buf, 1, sizeof buf, from)) > 0) ok = std::fwrite(buf, 1, n, to) == n;
  return ok;
}

// Appends the whole file to the stream; a file that cannot be read adds nothing.
static bool append_file(FILE *to, const std::string &path) {
  FILE *from = std::fopen(path.c_str(), "r");
  if (!from) {
    OKU_LOG(40, MODULE, 0, "No preference file %s", path.c_str());
    // True, so that one absent source does not abort the whole rewrite.
    return true;
  }
  const bool ok = copy_stream(from, to);
  std::fclose(from);
  return ok;
}

// The previous file is kept as "<F>.old", with its mode; nothing when F is not there.
static void keep_old(const std::string &path) {
  const int fd = safe_open(path.c_str(), O_RDONLY, 0);
  if (fd < 0) return;
  struct stat st;
  // The open descriptor is examined, not the path, so the file tested is the very file copied.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return;
  }
  file_rewrite w;
  FILE *to = rewrite_begin(&w, (path + ".old").c_str(), 0644, static_cast<int>(st.st_mode & 0777));
  FILE *from = fdopen(fd, "r");
  // fdopen takes over the descriptor only on success; then fclose closes it, otherwise it must be
  // closed here.
  if (!from) close(fd);
  if (!to || !from) {
    if (from) std::fclose(from);
    rewrite_abort(&w);
    return;
  }
  const bool ok = copy_stream(from, to);
  std::fclose(from);
  if (ok) {
    rewrite_commit(&w);
  } else {
    rewrite_abort(&w);
  }
}

// The file of a choice (its "PRF"), relative to the application's product
// directory, or the fallback without a choice.
static const char *choice_file(const choice_list &c, const char *fallback) {
  const char *file = prop_of(c.chosen, "PRF");
  return file ? file : fallback;
}

// Writes the source files first, then the screen background, then the single settings. Answers -1
// once the rewrite is committed and 0 on failure.
int chback_save_prf() {
  check_user_path();
  char buf[1024];
  if (!user_prf_file(buf)) return cannot_make("the user's preference file");
  const std::string path = buf;
  // With dirvusk "/a" and nomapplic "b" the prefix is "/a/b/"; a null part counts as empty.
  const std::string dir = std::string(dirvusk ? dirvusk : "") + "/" + (nomapplic ? nomapplic : "") + "/";
  const std::string sources[] = {
      std::string(argv0 ? argv0 : "") + ".prf",
      "prf/small.prf",
      choice_file(look_choice, "prf/3d2.prf"),
      choice_file(set_choice, "prf/gui.prf"),
  };
  // Some names come from list properties, so one that could lead out of the product directory is
  // refused before either file is touched. The test is for the two dots anywhere, so "a..b.prf" is
  // refused too.
  for (const std::string &s : sources) {
    if (s.find("..") != std::string::npos) {
      OKU_LOG(10, MODULE, 0, "Bad end: preference file name refused: %s", s.c_str());
      return cannot_make(path);
    }
  }
  // Must run before the rewrite replaces the file. It reports nothing, so a failed backup does not
  // stop the save.
  keep_old(path);
  file_rewrite w;
  FILE *fp = rewrite_begin(&w, path.c_str(), 0644, 0644);
  if (!fp) return cannot_make(path);
  bool ok = true;
  // After the first failed write the remaining sources are not even opened.
  for (const std::string &s : sources) ok = ok && append_file(fp, dir + s);
  if (!ok) {
    rewrite_abort(&w);
    return cannot_make(path);
  }
  if (!save_new_screen_back(fp)) {
    rewrite_abort(&w);
    return 0;
  }
  // Any style other than REPAINT_IMAGE is written as PUT_IMAGE together with the BW_NO_BACKIMAGE
  // line.
  if (auto_image_style == REPAINT_IMAGE) {
    std::fputs("AUTO_IMAGE_STYLE REPAINT_IMAGE\n", fp);
  } else {
    std::fputs("AUTO_IMAGE_STYLE PUT_IMAGE\nBW_NO_BACKIMAGE 1\n", fp);
  }
  if (!rivet_state) std::fputs("GUI_NO_RIVET 1\n", fp);
  // Without a chosen set or SKIN property an empty name is written; the language below falls back
  // to "EN" in the same way.
  const char *skin = prop_of(set_choice.chosen, "SKIN");
  std::fprintf(fp, "GUI_SKIN \"%s\"\n", skin ? skin : "");
  if (gui_prf_boxmove) std::fputs("GUI_BOXMOVE \"YES\"\n", fp);
  const char *lang = prop_of(lang_choice.chosen, "OKU_LANG");
  std::fprintf(fp, "OKU_LANG \"%s\"\n", lang ? lang : "EN");
  if (!rewrite_commit(&w)) return cannot_make(path);
  return -1;
}

// ---- the screen ----------------------------------------------------------------------

int ch_back() { return open_screen(SCREEN, nullptr, 1) ? -1 : 0; }

// Answers -1 even when the screen could not be opened, unlike ch_back.
int ergo_back() {
  ch_back();
  return -1;
}

// The set's picture in the preview box, with the wait pointer meanwhile; 0 when it
// cannot be shown.
static int show_preview(gui_object *screen) {
  set_pointer(screen, WAIT_POINTER);
  const char *image = prop_of(set_choice.chosen, "IMAGE");
  // Both outcomes pass through unset_pointer below, so a set without a picture does not leave the
  // wait pointer on.
  const int r = image ? set_image("chback_image", image) : 0;
  unset_pointer(screen, WAIT_POINTER);
  return r;
}

// Without the preview box nothing else is set up. The choices must be found before show_preview,
// which takes its picture from the chosen set.
static int init_screen_choices(gui_object *screen) {
  if (!open_imbox("chback_image", SCREEN, "chback_image_lst", "chback_p3", "chback_p4", 0)) return 0;
  for (choice_list &c : choices) {
    find_current(c);
    if (c.chosen && pfn_sellist_setcurelem) pfn_sellist_setcurelem(c.sellist, c.chosen);
  }
  show_preview(screen);
  // State 2 is on and 1 is off; GM_STATE_MODIFIED reads them back the same way, with wparam 1
  // giving 0.
  change_buttonstate("chback_boxmove", gui_prf_boxmove ? 2 : 1);
  // Set although nothing has changed yet, so the first OK offers to save. confirm clears it after
  // saving, and the next OK then closes the screen unless another choice was made.
  modified = 1;
  return 0;
}

// OK: while the screen is marked modified the operator is asked whether to save,
// and the screen stays open; else it closes.
static void confirm(gui_object *screen) {
  if (!modified) {
    i_close_screen(screen);
    return;
  }
  // Declining leaves the mark set, so the next OK asks again.
  if (!gui_askok(msg_text("CHPRF1"), "SETTINGS")) return;
  tamtam(msg_text("CHPRF2"));
  chback_save_prf();
  can_hide_tamtam();
  modified = 0;
}

int chbacksc_proc(gui_object *obj, int msg, gui_object *src, gui_object *, unsigned short wparam, intptr_t lparam) {
  // A missing source or name becomes an empty text, which matches none of the names compared
  // below.
  const std::string_view from = src && src->name ? src->name : "";
  switch (msg) {
    case GM_CREATE:
      // Taken at creation, so saving writes the setting as it was then, even if gui_use_rivet
      // changes while the screen is open.
      rivet_state = gui_use_rivet;
      return 0;
    case GM_INIT:
      return src == obj ? init_screen_choices(obj) : -1;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      return -1;
    case GM_SELLIST_MOTION: {
      auto *elem = reinterpret_cast<plist_elem *>(lparam);
      for (choice_list &c : choices) {
        if (from != c.sellist) continue;
        // A move posted before the opening made the found choice current is stale.
        if (pfn_sellist_getcurelem && pfn_sellist_getcurelem(c.sellist) != elem) return -1;
        c.chosen = elem;
        modified = 1;
        // Only the set has a picture to refresh, and the preview's result becomes the answer to
        // the message.
        if (&c == &set_choice) return show_preview(obj);
        return -1;
      }
      return 0;
    }
    // Both switches change the program's globals at once; the preference file follows only on a
    // save.
    case GM_STATE_MODIFIED:
      if (from == "chback_yn") {
        auto_image_style = wparam == 1 ? REPAINT_IMAGE : PUT_IMAGE;
        return -1;
      }
      if (from == "chback_boxmove") {
        gui_prf_boxmove = wparam == 1 ? 0 : 1;
        return -1;
      }
      return 0;
    case GM_OK:
      confirm(obj);
      return -1;
    case GM_ABORT:
      std::free(new_screen_back);
      // Cleared so that a second abort does not free the same block again; free accepts the null.
      new_screen_back = nullptr;
      i_close_screen(obj);
      return -1;
    case GM_CLOSE: case GM_GETZONES_DONE:
      return -1;
    default:
      return 0;
  }
}

// Answers -1 whatever add_func returns, unlike init_askpswd.
int init_chprf() {
  add_func("chbacksc_proc", chbacksc_proc);
  add_func("ergo_back", ergo_back);
  return -1;
}
