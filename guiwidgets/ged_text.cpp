// The editor's text model: lines held in the GUI list, the current line laid out as
// cells with pixel positions and written back after edits, the tab stops, and the
// loading and saving of files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/gcursor.h"
#include "guikit/gfont.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gsleep.h"
#include "guiwidgets/ged.h"
#include "guikit/gask_dial.h"
#include "guikit/ginf_dial.h"
#include "guiwidgets/widget_open.h"
#include "runtime/plist.h"

static constexpr int MODULE = 1061;

int edittabsize = 4;
int tab_error_disp = 0;

ssize_t (*ed_write_fn)(int fd, const void *buf, size_t len) = ::write;
int (*ed_close_fn)(int fd) = ::close;

const char *ed_line_text(gui_edit *w, plist_elem *line) {
  char **v = line ? xgetprop(line, w->line_prop) : nullptr;
  return v && *v ? *v : "";
}

// The metrics of one byte of the program's character set in the font: its own,
// else the default character's; false when neither exists.
static bool char_metrics(gui_font *f, unsigned char c, int *width, int *ascent, int *descent) {
  if (!f || !f->font) return false;
  XFontStruct *fs = f->font;
  auto lookup = [fs](unsigned code) -> const XCharStruct * {
    if (code < fs->min_char_or_byte2 || code > fs->max_char_or_byte2) return nullptr;
    if (!fs->per_char) return &fs->max_bounds;
    const XCharStruct *cs = &fs->per_char[code - fs->min_char_or_byte2];
    // A character the font lacks has all its metrics 0.
    if (cs->width == 0 && cs->ascent == 0 && cs->descent == 0 && cs->lbearing == 0 && cs->rbearing == 0)
      return nullptr;
    return cs;
  };
  const unsigned code = f->xlat ? f->xlat[c] : c;
  const XCharStruct *cs = lookup(code);
  if (!cs) cs = lookup(fs->default_char);
  if (!cs) return false;
  *width = cs->width;
  *ascent = cs->ascent;
  *descent = cs->descent;
  return true;
}

int ed_char_width(gui_edit *w, unsigned char c) {
  int width = 0, a, d;
  return char_metrics(w->font, c, &width, &a, &d) ? width : 0;
}

bool ed_reserve_cells(gui_edit *w, int cells) {
  if (cells <= w->cell_capacity) return true;
  // Geometric growth: typing one character at a time into a long line must not
  // copy the line at every key.
  int cap = std::max({ED_MIN_CELLS, cells, w->cell_capacity > INT_MAX / 2 ? INT_MAX : w->cell_capacity * 2});
  auto *p = static_cast<ed_cell *>(std::realloc(w->cells, static_cast<size_t>(cap) * sizeof(ed_cell)));
  if (!p) {
    GUI_BAD_END(MODULE, "No memory for the line's cells.");
    return false;
  }
  w->cells = p;
  w->cell_capacity = cap;
  return true;
}

void make_editobj(gui_edit *w, plist_elem *line) {
  GUI_ASSERT(w);
  if (w->state & ED_CELLS_HOLD) save_editobj(w);
  const char *text = w->list ? ed_line_text(w, line) : "";
  const int len = static_cast<int>(std::strlen(text));
  if (len + 1 > w->cell_capacity) {
    std::free(w->cells);
    w->cells = nullptr;
    w->cell_capacity = 0;
    if (!ed_reserve_cells(w, std::max(ED_MIN_CELLS, len + 1))) {
      w->ncells = 0;
      return;
    }
  }
  XFontStruct *fs = w->font ? w->font->font : nullptr;
  int x = 0, ascent = fs ? fs->ascent : 0, descent = fs ? fs->descent : 0;
  for (int i = 0; i < len; ++i) {
    ed_cell &c = w->cells[i];
    c.kind = ED_CHAR;
    c.attr = w->text_attr;
    c.font = w->font;
    c.character = text[i];
    c.x = x;
    if (text[i] == '\t') {
      x = get_tab_pos(w, x);
      continue;
    }
    int cw = 0, ca = 0, cd = 0;
    if (char_metrics(w->font, static_cast<unsigned char>(text[i]), &cw, &ca, &cd)) {
      ascent = std::max(ascent, ca);
      descent = std::max(descent, cd);
    }
    x += cw;
  }
  ed_cell &end = w->cells[len];
  end.kind = ED_END;
  end.attr = len ? w->cells[len - 1].attr : w->text_attr;
  end.font = len ? w->cells[len - 1].font : w->font;
  end.character = 0;
  end.x = x;
  w->ncells = len + 1;
  w->line_width = x;
  w->line_ascent = ascent;
  w->line_descent = descent;
  if (w->cursor) w->cursor->ascent = ascent;
  w->state &= ~(ED_CELLS_EDITED | ED_CELLS_HOLD);
}

void save_editobj(gui_edit *w) {
  GUI_ASSERT(w);
  if (w->mode == 0 || !(w->state & ED_CELLS_EDITED)) return;
  std::string text;
  text.reserve(static_cast<size_t>(std::max(w->ncells, 0)));
  for (int i = 0; i < w->ncells && w->cells[i].character; ++i) text += w->cells[i].character;
  if (!w->curline) {
    w->curline = xpielem(nullptr, w->list);
    GUI_ASSERT(w->curline);
  }
  if (!xmodprop(w->curline, w->line_prop, text.c_str())) GUI_BAD_END(MODULE, "Can't write the line back.");
  w->state |= ED_MODIFIED;
  w->state &= ~ED_CELLS_EDITED;
}

void set_curline(gui_edit *w, plist_elem *line) {
  GUI_ASSERT(w);
  make_editobj(w, line);
  w->curline = line;
  if (text_cursor *c = w->cursor) {
    int index = 0;
    ed_cell *cell = cursor_obj(w, &index);
    c->new_font = cell && cell->font ? cell->font : w->font;
    c->font = c->new_font;
  }
  w->state |= ED_CELLS_HOLD;
}

void edit_objinit(gui_editmain *frame) {
  GUI_ASSERT(frame && frame->text);
  gui_edit *w = frame->text;
  w->state = 0;
  w->curline = w->list ? w->list->elems : nullptr;
  w->goal_x = 0;
  if (text_cursor *c = w->cursor) {
    clear_cursor(c, 0);  // its image must not outlive the state that knows of it
    init_cursor(c);
    c->x_offset = c->y_offset = 0;
    c->thickness = ED_MARGIN;
    c->font = c->new_font = w->font;
  }
  if (w->list && !w->curline) {
    w->curline = xpielem(nullptr, w->list);
    if (w->curline) xmodprop(w->curline, w->line_prop, "");
  }
  init_tabs(w);
  int n = 0;
  for (plist_elem *e = w->curline; e; e = ed_next_line(e)) ++n;
  make_editobj(w, w->curline);
  w->widest = w->line_width;
  w->text_height = (w->line_ascent + w->line_descent) * n;
  w->widest_drawn = w->new_height = 0;
  set_curline(w, w->curline);
  ed_set_margins(w);
  hscroll_update(frame, 0);
  vscroll_update(frame, 0);
  send_msg(GM_INIT, &frame->header, &frame->header, 0, 0);
}

// ---- tab stops ----------------------------------------------------------------------

void init_tabs(gui_edit *w) {
  GUI_ASSERT(w);
  const char *opt = widget_option(w->list, "TABSIZE");
  const int size = opt ? std::atoi(opt) : edittabsize;
  int unit = 0, a, d;
  if (!char_metrics(w->font, '0', &unit, &a, &d)) unit = 0;
  for (int k = 1; k <= ED_MAX_TABS; ++k) w->tabs[k - 1] = static_cast<uint16_t>(k * unit * size);
}

int get_tab_pos(gui_edit *w, int x) {
  GUI_ASSERT(w, x);
  const uint16_t ux = static_cast<uint16_t>(x);
  for (uint16_t stop : w->tabs)
    if (stop > ux) return stop;
  if (!tab_error_disp) {
    tab_error_disp = 1;
    xspacef("NO_MORE_TAB", "Tabulations epuisees (max=%d)", ED_MAX_TABS);
  }
  return x;
}

void repos_tabs(gui_edit *w, int first) {
  GUI_ASSERT(w);
  int shift = 0;
  for (int i = std::max(first - 1, 0); i < w->ncells - 1; ++i) {
    ed_cell &c = w->cells[i];
    if (c.kind == ED_CHAR && c.character == '\t') shift = get_tab_pos(w, c.x) - w->cells[i + 1].x;
    w->cells[i + 1].x += shift;
  }
}

// ---- files --------------------------------------------------------------------------

int get_remote_file(const char *file_name, plist *, const char *) {
  OKU_LOG(10, MODULE, 0, "Bad end: no remote reading of %s", file_name ? file_name : "");
  return 0;
}

int save_remote_file(const char *file_name, plist *, const char *) {
  OKU_LOG(10, MODULE, 0, "Bad end: no remote writing of %s", file_name ? file_name : "");
  return 0;
}

static bool is_remote(const char *name) { return std::strchr(name, ':') != nullptr; }

// A successful load: the pause lets the interface paint what the load covered.
static int loaded() {
  dosleep(10, 0);
  return -1;
}

int load_edit_file(plist *list, const char *file_name, int mode, const char *line_prop) {
  GUI_ASSERT(list && file_name && line_prop, 0);
  if (is_remote(file_name)) {
    tamtam("Loading...");
    get_remote_file(file_name, list, line_prop);
    can_hide_tamtam();
    xspacef("READ_ERR", "Unable to read file");
    return 0;
  }
  if (mode == 1) {
    // An existing file is left as it is until the text is saved over it: an edit
    // abandoned must not have emptied it.
    struct stat st;
    if (::stat(file_name, &st) == 0) {
      if (::access(file_name, W_OK) == 0) return loaded();
      xspacef("ACCDENIED", "Access denied");
      return 0;
    }
    const int fd = errno == ENOENT ? ::open(file_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666) : -1;
    if (fd < 0) {
      xspacef("ACCDENIED", "Access denied");
      return 0;
    }
    ::close(fd);
    return loaded();
  }
  if (::access(file_name, R_OK) == 0) {
    tamtam("Loading...");
    if (!loadltxt(list, line_prop, file_name)) {
      edit_bell("read");
      can_hide_tamtam();
      xspacef("READ_ERR", "Unable to read file");
      return 0;
    }
    return loaded();
  }
  if (errno != ENOENT) {
    xspacef("ACCDENIED", "Access denied");
    return 0;
  }
  if (mode == 0) {
    xspacef("ERR_NOFILE", "This file doesn't exist");
    return 0;
  }
  if (!gui_askok("New file. Creation ?", "NEWEDIT")) return 0;
  return loaded();
}

// Writes the whole buffer, resuming after partial writes; false on any failure. The
// writes go through ed_write_fn unless another is given.
static bool write_all(int fd, const std::string &data, ssize_t (*write_fn)(int, const void *, size_t) = nullptr) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = (write_fn ? write_fn : ed_write_fn)(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

namespace {
// The refusal shown when the old text cannot be kept before the file is written in
// place.
const char KEEP_FAILED[] = "Unable to keep a copy of the old text: file not written";

// Reads the whole file at fd into text; false on failure.
bool read_all(int fd, std::string &text) {
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buf, static_cast<size_t>(n));
  }
}

// Puts bytes at the start of the open file and cuts it there, then syncs it.
bool overwrite(int fd, const std::string &bytes, ssize_t (*write_fn)(int, const void *, size_t) = nullptr) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, bytes, write_fn) &&
         ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
}

// A new file of the writer only (mode 0600) holding the old text, beside the file
// or, when its directory takes no new file, in the temporary directory. Its path, or
// "" when no copy could be written whole.
std::string keep_copy(const std::string &target, const std::string &old) {
  const char *tmpdir = std::getenv("TMPDIR");
  const std::string base = target.substr(target.rfind('/') + 1);
  for (std::string tmpl : {target + ".XXXXXX", std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/" + base +
                                                   ".XXXXXX"}) {
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) continue;
    bool ok = ::fchmod(fd, 0600) == 0 && write_all(fd, old) && ::fsync(fd) == 0;
    if (ed_close_fn(fd) != 0) ok = false;
    if (ok) return tmpl;
    ::unlink(tmpl.c_str());
  }
  return "";
}

// Writes data into the file itself, so that every link to it, its owner, group and
// mode stay: the old text is first kept in a copy, put back when the write fails.
int write_in_place(const std::string &target, const std::string &data, const char **why) {
  const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  std::string old;
  if (fd < 0 || !read_all(fd, old)) {
    if (fd >= 0) ::close(fd);
    GUI_BAD_END(MODULE, "Can't read the text file.");
    return 0;
  }
  const std::string copy = keep_copy(target, old);
  if (copy.empty()) {
    ::close(fd);
    if (why) *why = KEEP_FAILED;
    GUI_BAD_END(MODULE, "Can't keep a copy of the text file.");
    return 0;
  }
  bool ok = overwrite(fd, data);
  if (ed_close_fn(fd) != 0) ok = false;
  if (ok) {
    ::unlink(copy.c_str());
    return -1;
  }
  // The old text goes back; the copy stays when even that fails.
  const int again = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  const bool restored = again >= 0 && overwrite(again, old, ::write);
  if (again >= 0) ::close(again);
  if (restored)
    ::unlink(copy.c_str());
  else
    OKU_LOG(10, MODULE, 0, "The old text of '%s' is kept in '%s'", target.c_str(), copy.c_str());
  GUI_BAD_END(MODULE, "Can't write the text file.");
  return 0;
}
}  // namespace

int ed_write_lines(plist *list, const char *line_prop, const char *path, const char **why) {
  GUI_ASSERT(list && line_prop && path && *path, 0);
  if (why) *why = nullptr;
  // A link names the file to replace: the link itself stays.
  std::string target = path;
  struct stat st;
  if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char *real = ::realpath(path, nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const bool existing = ::stat(target.c_str(), &st) == 0;
  mode_t perms;
  if (existing) {
    perms = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    perms = 0666 & ~mask;
  }
  std::string data;
  for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next)
    if (char **v = xgetprop(e, line_prop)) (data += *v ? *v : "") += '\n';
  // A file of several links is written in place: a new file would part it from them.
  if (existing && st.st_nlink > 1) return write_in_place(target, data, why);
  std::string tmp = target + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    // A directory that takes no new file: the file itself is written.
    if (existing) return write_in_place(target, data, why);
    GUI_BAD_END(MODULE, "Can't make the file beside the text file.");
    return 0;
  }
  // The new file takes the old one's owner and group; when that is not allowed, the
  // file itself is written so that they stay.
  if (existing && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return write_in_place(target, data, why);
  }
  bool ok = ::fchmod(fd, perms) == 0 && write_all(fd, data) && ::fsync(fd) == 0;
  if (ed_close_fn(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    GUI_BAD_END(MODULE, "Can't write the text file.");
    return 0;
  }
  return -1;
}

int ed_save(gui_object *window, const char *, int, char **) {
  GUI_ASSERT(window && window->type == GUI_EDIT, 0);
  auto *w = reinterpret_cast<gui_edit *>(window);
  save_editobj(w);
  if (!(w->state & ED_MODIFIED)) return -1;
  auto fail = [](const char *key, const char *text) {
    xspacef(key, "%s", text);
    can_hide_tamtam();
    return 0;
  };
  if (w->mode == 0) return fail("CANT_SAVE", "Read only");
  if (!w->file_name) return fail("WRITE_ERR", "Unable to write file");
  if (is_remote(w->file_name)) {
    tamtam("Saving file...");
    save_remote_file(w->file_name, w->list, w->line_prop);
    return fail("WRITE_ERR", "Unable to write file");
  }
  if (::access(w->file_name, F_OK) == 0 && ::access(w->file_name, W_OK) != 0) {
    w->mode = 0;
    return fail("WRITPROTECT", "File is write-protected");
  }
  tamtam("Saving file...");
  const char *why = nullptr;
  if (!ed_write_lines(w->list, w->line_prop, w->file_name, &why)) {
    edit_bell("write");
    return fail("WRITE_ERR", why ? why : "Unable to write file");
  }
  w->state &= ~ED_MODIFIED;
  can_hide_tamtam();
  return -1;
}

int ed_is_dirty(gui_edit *w) {
  GUI_ASSERT(w, 0);
  save_editobj(w);
  return (w->state & ED_MODIFIED) ? -1 : 0;
}
