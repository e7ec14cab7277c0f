// Anchors: parsing into the fixed record, writing back, and the conversions.
// Anchors come from the backup server, so every part is checked against its field
// and every result against the output size; nothing is ever cut.
#include "guikit/anchor.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "runtime/memory.h"

namespace {

// A text of bounded size being filled; once something did not fit it stays
// refused, so a caller checks only at the end.
template <size_t Size>
class bounded_text {
 public:
  void add(char c) {
    if (len_ + 1 < Size)
      buf_[len_++] = c;
    else
      over_ = true;
  }
  void add(std::string_view s) {
    for (char c : s) add(c);
  }
  // s with a backslash in front of every character of special.
  void add_escaped(std::string_view s, std::string_view special) {
    for (char c : s) {
      if (special.find(c) != std::string_view::npos) add('\\');
      add(c);
    }
  }
  bool over() const { return over_; }
  std::string_view view() const { return {buf_, len_}; }
  // Copies the text into dest (Size bytes) when it fit; false otherwise.
  bool store(char *dest) const {
    if (over_) return false;
    std::memcpy(dest, buf_, len_);
    dest[len_] = '\0';
    return true;
  }

 private:
  char buf_[Size];
  size_t len_ = 0;
  bool over_ = false;
};

using out_text = bounded_text<ANC_TEXT_SIZE>;

constexpr std::string_view HOST_SPECIAL = ":!\\";
// The plug-in is read within the host's run, up to the first unescaped ":".
constexpr std::string_view PLUGIN_SPECIAL = ":\\";
constexpr std::string_view PATH_SPECIAL = "/\\";

bool is_root(const char *cpnt) { return cpnt[0] == '/' && cpnt[1] == '\0'; }

// True when the directory field names more than the root.
bool dir_has_component(const char *dir) {
  return dir[0] != '\0' && !(dir[0] == ANC_SEP && dir[1] == '\0');
}

// The failure answer of every conversion: the caller's buffer is left as "".
char *refuse(char *dest) {
  if (dest) dest[0] = '\0';
  return nullptr;
}

// Hands the finished text to the caller: into dest, or into a new block.
char *deliver(const out_text &t, char *dest) {
  if (t.over()) return refuse(dest);
  if (!dest) {
    dest = static_cast<char *>(oku_malloc(ANC_TEXT_SIZE));
    if (!dest) return nullptr;
  }
  t.store(dest);
  return dest;
}

// The directory field as a path: separators as "/", each component escaped.
void write_dir(out_text &t, const char *dir) {
  for (const char *p = dir; *p; ++p) {
    char c = *p;
    if (c == ANC_SEP) {
      t.add('/');
      continue;
    }
    if (c == '\\' && p[1]) c = *++p;  // the field's own escape
    t.add_escaped({&c, 1}, PATH_SPECIAL);
  }
}

// Copies text into a field of Size bytes; false (field untouched) when too long.
template <size_t Size>
bool set_field(char (&field)[Size], std::string_view text) {
  if (text.size() >= Size) return false;
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = '\0';
  return true;
}

// Index of the end of the run that starts at pos: the first stop character not
// preceded by an escaping backslash, or the end of s.
size_t run_end(std::string_view s, size_t pos, char stop) {
  while (pos < s.size() && s[pos] != stop) pos += (s[pos] == '\\' && pos + 1 < s.size()) ? 2 : 1;
  return pos;
}

// Reads the host's run s: "\\", "\:" and "\!" stand for the character, any
// other backslash stays; the first unescaped "!" starts the plug-in.
bool parse_host(std::string_view s, anchor_rec &r) {
  bounded_text<ANC_HOST_SIZE> host;
  bounded_text<ANC_PLUGIN_SIZE> plugin;
  bool in_plugin = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size() && HOST_SPECIAL.find(s[i + 1]) != std::string_view::npos) {
      c = s[++i];
    } else if (c == '!' && !in_plugin) {
      in_plugin = true;
      continue;
    }
    if (in_plugin)
      plugin.add(c);
    else
      host.add(c);
  }
  return host.store(r.host) && plugin.store(r.plugin);
}

// Decodes a volume or last component: "\\" and "\/" stand for the character,
// any other backslash stays.
template <size_t Size>
bool decode_plain(std::string_view s, char *field) {
  bounded_text<Size> t;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '/')) c = s[++i];
    t.add(c);
  }
  return t.store(field);
}

// Appends a directory component: every backslash escapes the next character;
// the field keeps a separator byte and a backslash escaped by a backslash.
void add_dir_component(bounded_text<ANC_DIR_SIZE> &dir, std::string_view s) {
  dir.add(ANC_SEP);
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size()) c = s[++i];
    if (c == ANC_SEP || c == '\\') dir.add('\\');
    dir.add(c);
  }
}

// Appends a last component given as a plain name to the directory field, as the
// directory below which the next component goes.
void add_name_to_dir(bounded_text<ANC_DIR_SIZE> &dir, std::string_view name) {
  for (char c : name) {
    if (c == ANC_SEP || c == '\\') dir.add('\\');
    dir.add(c);
  }
}

bool parse_anchor(std::string_view s, anchor_rec &r) {
  std::memset(&r, 0, sizeof r);
  r.cpnt[0] = '/';
  size_t pos = run_end(s, 0, ':');
  if (!parse_host(s.substr(0, pos), r)) return false;
  if (pos >= s.size()) return true;
  ++pos;  // the ":"
  if (pos < s.size() && s[pos] != '/') {
    size_t end = run_end(s, pos, '/');
    if (!decode_plain<ANC_VOLUME_SIZE>(s.substr(pos, end - pos), r.volume)) return false;
    pos = end;
  }
  if (pos < s.size()) ++pos;  // the optional "/" before the components
  if (pos >= s.size()) return true;
  bounded_text<ANC_DIR_SIZE> dir;
  for (;;) {
    size_t end = run_end(s, pos, '/');
    if (end >= s.size()) {
      if (dir.view().empty()) dir.add(ANC_SEP);  // a name right under the root
      if (!decode_plain<ANC_CPNT_SIZE>(s.substr(pos), r.cpnt)) return false;
      break;
    }
    add_dir_component(dir, s.substr(pos, end - pos));
    pos = end + 1;
  }
  return dir.store(r.dir);
}

// The host with its plug-in, as written in an anchor.
void write_host(out_text &t, const anchor_rec &r) {
  t.add_escaped(r.host, HOST_SPECIAL);
  if (r.plugin[0]) {
    t.add('!');
    t.add_escaped(r.plugin, PLUGIN_SPECIAL);
  }
}

void write_anchor(out_text &t, const anchor_rec &r) {
  write_host(t, r);
  bool root = r.dir[0] == '\0' && is_root(r.cpnt);
  if (!r.volume[0] && root) return;  // the root of a host is written without ":"
  t.add(':');
  t.add_escaped(r.volume, PATH_SPECIAL);
  if (root) {
    t.add('/');
    return;
  }
  if (r.dir[0] == '\0') {
    t.add('/');  // a name without directory lies right under the root
  } else {
    write_dir(t, r.dir);
    // An empty name needs its own separator even under the root: "h://" is the
    // empty name in the root, "h:/" the root itself.
    if (dir_has_component(r.dir) || r.cpnt[0] == '\0') t.add('/');
  }
  // A leading "/" is escaped too: unescaped it would read back as the root.
  t.add_escaped(r.cpnt, PATH_SPECIAL);
}

void write_dbn(out_text &t, const anchor_rec &r) {
  t.add('/');
  t.add_escaped(r.host, PATH_SPECIAL);
  if (r.plugin[0]) {
    t.add('/');
    t.add_escaped(r.plugin, PATH_SPECIAL);
  }
  if (r.volume[0]) {
    t.add('/');
    t.add_escaped(r.volume, PATH_SPECIAL);
  }
  if (r.cpnt[0] == '\0' || r.cpnt[0] == '/') return;
  if (dir_has_component(r.dir)) write_dir(t, r.dir);
  t.add('/');
  t.add(r.cpnt);
}

void write_path(out_text &t, const anchor_rec &r) {
  write_dir(t, r.dir);
  if (!is_root(r.cpnt) && dir_has_component(r.dir)) t.add('/');
  t.add(r.cpnt);
}

void write_anc_path(out_text &t, const anchor_rec &r) {
  write_dir(t, r.dir);
  if (is_root(r.cpnt)) {
    t.add('/');
    return;
  }
  if (dir_has_component(r.dir)) t.add('/');
  t.add_escaped(r.cpnt, PATH_SPECIAL);
}

// The parent anchor of r into parent, the removed part into removed.
void write_parent(out_text &parent, out_text &removed, const anchor_rec &r) {
  if (r.cpnt[0] && !is_root(r.cpnt)) {
    write_host(parent, r);
    if (r.volume[0]) {
      parent.add(':');
      parent.add_escaped(r.volume, PATH_SPECIAL);
    }
    if (dir_has_component(r.dir)) {
      if (!r.volume[0]) parent.add(':');
      write_dir(parent, r.dir);
    }
    removed.add(r.cpnt);
  } else if (r.volume[0]) {
    write_host(parent, r);
    removed.add(r.volume);
  } else if (r.plugin[0]) {
    parent.add_escaped(r.host, HOST_SPECIAL);
    removed.add(r.plugin);
  } else if (r.host[0]) {
    parent.add(':');
    removed.add(r.host);
  }
}

using writer = void (*)(out_text &, const anchor_rec &);

// Hands the text that write makes of the record to dest.
char *convert_rec(const anchor_rec *rec, char *dest, writer write) {
  if (!rec) return refuse(dest);
  out_text t;
  write(t, *rec);
  return deliver(t, dest);
}

// The same for the record that anchor parses into.
char *convert(const char *anchor, char *dest, writer write) {
  anchor_rec r;
  if (!anchor || !parse_anchor(anchor, r)) return refuse(dest);
  return convert_rec(&r, dest, write);
}

}  // namespace

anchor_rec *anc_to_oku(const char *anchor, anchor_rec *rec) {
  anchor_rec r;
  if (!anchor || !parse_anchor(anchor, r)) return nullptr;
  if (!rec) {
    rec = static_cast<anchor_rec *>(oku_malloc(sizeof(anchor_rec)));
    if (!rec) return nullptr;
  }
  *rec = r;
  return rec;
}

char *oku_to_anc(const anchor_rec *rec, char *buf) { return convert_rec(rec, buf, write_anchor); }
char *oku_to_dbn(const anchor_rec *rec, char *buf) { return convert_rec(rec, buf, write_dbn); }
char *oku_to_path(const anchor_rec *rec, char *buf) { return convert_rec(rec, buf, write_path); }
char *oku_to_anc_path(const anchor_rec *rec, char *buf) {
  return convert_rec(rec, buf, write_anc_path);
}
char *anc_to_dbn(const char *anchor, char *buf) { return convert(anchor, buf, write_dbn); }
char *anc_to_path(const char *anchor, char *buf) { return convert(anchor, buf, write_path); }

char *anc_up(const char *anchor, char *parent, char *last) {
  anchor_rec r;
  out_text up, removed;
  if (!anchor || !parse_anchor(anchor, r)) {
    refuse(last);
    return refuse(parent);
  }
  write_parent(up, removed, r);
  char *result = deliver(up, parent);
  if (last && !(result && removed.store(last))) refuse(last);
  return result;
}

int oku_add_cpnt(anchor_rec *rec, const char *text, char what) {
  if (!rec || !text) return 0;
  switch (what) {
    case 'h': return set_field(rec->host, text) ? -1 : 0;
    case 'p': return set_field(rec->plugin, text) ? -1 : 0;
    case 'v': return set_field(rec->volume, text) ? -1 : 0;
    default: break;
  }
  // The old last component becomes the last directory; the root ("/") and an
  // empty directory both stand for the root itself.
  bounded_text<ANC_DIR_SIZE> dir;
  dir.add(rec->dir[0] ? std::string_view(rec->dir) : std::string_view(&ANC_SEP, 1));
  if (is_root(rec->cpnt)) {
    if (rec->dir[0]) dir.add(ANC_SEP);
  } else {
    if (dir_has_component(rec->dir)) dir.add(ANC_SEP);
    add_name_to_dir(dir, rec->cpnt);
  }
  char cpnt[ANC_CPNT_SIZE];
  if (!set_field(cpnt, text) || !dir.store(rec->dir)) return 0;
  std::memcpy(rec->cpnt, cpnt, sizeof cpnt);
  return -1;
}

char *anc_add_cpnt(char *anchor, const char *text, char what) {
  anchor_rec r;
  if (!anchor || !text) return nullptr;
  std::string_view current = std::strcmp(anchor, ":") == 0 ? "" : anchor;
  if (!parse_anchor(current, r) || !oku_add_cpnt(&r, text, what)) return nullptr;
  out_text t;
  write_anchor(t, r);
  return t.store(anchor) ? anchor : nullptr;
}

char *make_anc(char *buf, const char *host, const char *plugin, const char *volume,
               const char *path) {
  char text[ANC_TEXT_SIZE] = "";
  const std::pair<const char *, char> parts[] = {{host, 'h'}, {plugin, 'p'}, {volume, 'v'}};
  for (const auto &[part, what] : parts)
    if (part && !anc_add_cpnt(text, part, what)) return refuse(buf);
  out_text t;
  t.add(text);
  if (path) {
    std::string_view p = path;
    // With a volume the text already ends with the root's "/" ("h:vol/").
    if (!volume || !*volume)
      t.add(':');
    else if (!p.empty() && p[0] == '/')
      p.remove_prefix(1);
    t.add(p);
  }
  return deliver(t, buf);
}

char *anc_to_host(const char *anchor, char *buf) {
  return convert(anchor, buf, [](out_text &t, const anchor_rec &r) { t.add(r.host); });
}
char *anc_to_plugin(const char *anchor, char *buf) {
  return convert(anchor, buf, [](out_text &t, const anchor_rec &r) { t.add(r.plugin); });
}
char *anc_to_volume(const char *anchor, char *buf) {
  return convert(anchor, buf, [](out_text &t, const anchor_rec &r) { t.add(r.volume); });
}
char *anc_to_cpnt(const char *anchor, char *buf) {
  return convert(anchor, buf, [](out_text &t, const anchor_rec &r) { t.add(r.cpnt); });
}
char *anc_to_dir(const char *anchor, char *buf) {
  return convert(anchor, buf, [](out_text &t, const anchor_rec &r) { write_dir(t, r.dir); });
}

char *anc_unescape(char *text) {
  if (!text) return nullptr;
  char *to = text;
  for (const char *from = text; *from; ++from) {
    if (*from == '\\') {
      if (!from[1]) break;
      ++from;
    }
    *to++ = *from;
  }
  *to = '\0';
  return to;
}
