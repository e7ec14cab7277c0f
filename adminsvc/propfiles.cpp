// Settings descriptions, keyword settings files and their safe rewrite.
#include "adminsvc/propfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adminsvc/adminframe.h"
#include "runtime/lexer.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/progenv.h"
#include "runtime/safefile.h"
#include "runtime/strutil.h"
#include "runtime/xmlsax.h"

static constexpr int MODULE = 5700;
static constexpr int CHECK_MODULE = 5705;
// The parse status with which fill_plist ends a description it cannot take.
static constexpr int STOP_CODE = 4;

// A failure of one of the public operations: "Bad end" with the failure text.
static int bad_end(const char *func, int line) { return okuadmin_fail(func, MODULE, line); }

// ---- Descriptions ----

namespace {
// The properties of a setting element, by the attribute of "okuml:vars" they come from.
struct vars_attr {
  const char *attr;
  const char *prop;
};
constexpr vars_attr VARS_ATTRS[] = {
    {"name", "NAME"},       {"type_desc", "TYPE_DESC"},     {"default", "DEFAULT"},
    {"conf_file", "CONF_FILE"}, {"description", "DESCRIPTION"},
};

const char *vars_prop(const char *attr) {
  for (const auto &a : VARS_ATTRS)
    if (std::strcmp(a.attr, attr) == 0) return a.prop;
  return nullptr;
}

// One "okuml:vars" tag: an element made at the first known attribute. False at an
// attribute that is not in the table or when the list cannot take the element.
bool add_vars(plist *list, char **attrs) {
  plist_elem *elem = nullptr;
  for (char **p = attrs; p && p[0]; p += 2) {
    const char *prop = vars_prop(p[0]);
    if (!prop) {
      OKU_LOG(10, MODULE, 12, "Unknown property: '%s'", p[0]);
      return false;
    }
    if (!elem && !(elem = xaddelem(list))) return false;
    if (!xmodprop(elem, prop, p[1] ? p[1] : "")) return false;
  }
  return true;
}
}  // namespace

int fill_plist(okuml_sax *sax, const char *tag, char **attrs, void *data) {
  auto *list = static_cast<plist *>(data);
  bool ok = list != nullptr;
  if (ok && std::strcmp(tag, "okuml:pref_vars") == 0) {
    if (attrs && attrs[0] && std::strcmp(attrs[0], "master") == 0)
      ok = xlmodprop(list, "MASTER", attrs[1] ? attrs[1] : "") != 0;
  } else if (ok && std::strcmp(tag, "okuml:check") == 0) {
    ok = xlmodprop(list, "CHECK", "1") != 0;
  } else if (ok && std::strcmp(tag, "okuml:vars") == 0) {
    ok = add_vars(list, attrs);
  }
  okuml_free_attrs(attrs);
  if (!ok) {
    OKU_LOG(10, MODULE, 13, "Bad end");
    okuml_sax_stop(sax, STOP_CODE);
  }
  return 0;
}

int admin_get_config(const char *path, plist *list) {
  if (!path || !list) return bad_end(__func__, __LINE__);
  okuml_sax *sax = okuml_new_sax(path, nullptr, nullptr);
  if (!sax) {
    OKU_LOG(10, MODULE, 20, "Impossible to create sax object from file '%s'", path);
    return bad_end(__func__, __LINE__);
  }
  okuml_sax_set_tag_hdlr(sax, fill_plist, nullptr, list);
  int status = okuml_sax_parse(sax);
  okuml_delete_sax(sax);
  switch (status) {
    case 0: return -1;
    case 1: OKU_LOG(10, MODULE, 21, "Impossible to load lang file"); break;
    case 2: OKU_LOG(10, MODULE, 22, "Error parsing XML file : syntax error"); break;
    default: OKU_LOG(10, MODULE, 23, "Unexpected error"); break;
  }
  return bad_end(__func__, __LINE__);
}

// ---- Keyword settings files ----

int admin_get_propval(const char *path, const char *key, char *value) {
  if (!path || !key || !value) return bad_end(__func__, __LINE__);
  FILE *f = std::fopen(path, "re");
  if (!f) {
    OKU_LOG(10, MODULE, 30, "Cannot open the file '%s'", path);
    return bad_end(__func__, __LINE__);
  }
  nlscarlu = 0;
  int result = 0;
  for (;;) {
    int kind = getmot(f);
    if (kind == MOT_COMMENT) continue;
    if (kind != MOT_WORD && kind != MOT_QUOTED) {
      OKU_LOG(10, MODULE, 31, "No property '%s' found in the file '%s'", key, path);
      break;
    }
    bool wanted = std::strcmp(nlsmotlu, key) == 0;
    if (getmot(f) != MOT_QUOTED) {
      OKU_LOG(40, MODULE, 32, "Warning - error in the preference file '%s' on the property %s", path, nlsmotlu);
      break;
    }
    if (wanted) {
      std::snprintf(value, ADMIN_VALUE_SIZE, "%s", nlsmotlu);
      OKU_LOG(40, MODULE, 33, "Got value '%s' for the property '%s'", value, key);
      result = -1;
      break;
    }
  }
  nlscarlu = 0;
  std::fclose(f);
  return result ? -1 : bad_end(__func__, __LINE__);
}

int invert_lprops(plist *list) {
  if (!list) return 0;
  plist_prop *reversed = nullptr;
  for (plist_prop *p = list->props; p;) {
    plist_prop *next = p->next;
    p->next = reversed;
    reversed = p;
    p = next;
  }
  list->props = reversed;
  return -1;
}

int admin_key_writable(const char *key) {
  if (!key || !*key) return 0;
  for (const char *c = key; *c; ++c)
    if (std::strchr(" \t\r\n\"'`#=", *c)) return 0;
  // The daemon honours these only from a settings file the super-user wrote himself.
  for (const char *reserved : {"NLP_ALLOW_INTERNAL_STACK", "NLP_ALLOW_REXEC"})
    if (std::strcmp(key, reserved) == 0) return 0;
  return -1;
}

int admin_value_writable(const char *value) { return value && !std::strpbrk(value, "\r\n") ? -1 : 0; }

// The errno that tells why a file of that kind is not taken for a regular file.
static int not_regular_errno(mode_t kind) { return S_ISLNK(kind) ? ELOOP : S_ISDIR(kind) ? EISDIR : EINVAL; }

int admin_replace_file(const char *path, int mode, bool force_mode, const std::function<bool(FILE *)> &writer) {
  if (!path) return 0;
  struct stat old {};
  bool exists = ::lstat(path, &old) == 0;
  // The mode and owner of a file that a link names are not taken over, nor is the
  // link replaced: it was not put there by the service.
  if (exists && !S_ISREG(old.st_mode)) {
    OKU_LOG(10, MODULE, 42, "'%s' is no regular file: not rewritten", path);
    errno = not_regular_errno(old.st_mode);
    return 0;
  }
  std::string dir = path, base = path;
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  if (slash != std::string::npos) base = base.substr(slash + 1);
  std::string tmp = dir + "/." + base + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    OKU_LOG(10, MODULE, 40, "Cannot create a temporary file beside '%s'", path);
    return 0;
  }
  // The error of the first step that failed, given back to the caller in errno.
  int failure = 0;
  auto step = [&failure](bool good) {
    if (!good && !failure) failure = errno ? errno : EIO;
    return good;
  };
  bool ok = step(::fchmod(fd, static_cast<mode_t>(exists && !force_mode ? (old.st_mode & 07777) : mode)) == 0);
  // A root-owned settings file must stay root-owned: the daemon trusts some of its
  // settings only then.
  if (ok && exists && (old.st_uid != geteuid() || old.st_gid != getegid()))
    ok = step(::fchown(fd, old.st_uid, old.st_gid) == 0);
  FILE *f = ok ? ::fdopen(fd, "w") : nullptr;
  if (f) {
    ok = step(writer(f));
    ok = step(std::fflush(f) == 0 && !std::ferror(f)) && ok;
    ok = ok && step(::fsync(fileno(f)) == 0);
    ok = step(std::fclose(f) == 0) && ok;
  } else {
    ok = ok && step(false);
    ::close(fd);
  }
  if (ok && !step(::rename(tmp.c_str(), path) == 0)) ok = false;
  if (!ok) {
    OKU_LOG(10, MODULE, 41, "Cannot write the file '%s'", path);
    ::unlink(tmp.c_str());
    errno = failure;
    return 0;
  }
  // The rename itself reaches the disk only with its directory.
  (void)fsync_dir_of(path);
  return -1;
}

namespace {
// The whole content of the file at path into text. False when it cannot be read.
bool read_file(const char *path, std::string &text) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return n == 0;
}
}  // namespace

namespace {
// Where one pair stands in the text of a settings file: the key's first byte, the
// value's opening quote and the byte after its closing quote.
struct pair_span {
  size_t key, value, end;
};

// The settings readers (the daemon's and admin_get_propval) read a file with getmot
// in its default mode; the edits below find the pairs with the same reader, so a
// change touches exactly the bytes those readers took for the pair, and every other
// byte of the file stays as it was.
class settings_scan {
 public:
  explicit settings_scan(std::string &text)
      : text_(text),
        saved_lookahead_(nlscarlu),
        saved_comment_(nlsgetmotgetcomment),
        saved_transparent_(motlutransparent),
        f_(::fmemopen(text.data(), text.size(), "r")) {
    nlscarlu = 0;
    nlsgetmotgetcomment = 0;
    motlutransparent = 0;
  }
  ~settings_scan() {
    if (f_) std::fclose(f_);
    nlscarlu = saved_lookahead_;
    nlsgetmotgetcomment = saved_comment_;
    motlutransparent = saved_transparent_;
  }
  settings_scan(const settings_scan &) = delete;
  settings_scan &operator=(const settings_scan &) = delete;

  // The next pair into span and its key into key: 1; 0 at the clean end of the file;
  // -1 where the readers would stop early or the pair's bytes cannot be told apart.
  int next(pair_span &span, std::string &key) {
    if (!f_) return -1;
    int kind = getmot(f_);
    if (kind == MOT_END) return std::feof(f_) ? 0 : -1;
    if (kind != MOT_WORD && kind != MOT_QUOTED) return -1;
    key = nlsmotlu;
    if (!locate(kind, span.key)) return -1;
    if (getmot(f_) != MOT_QUOTED || !locate(MOT_QUOTED, span.value)) return -1;
    span.end = span.value + std::strlen(nlsmotlu) + 2;
    return 1;
  }

 private:
  // The first byte of the token just read: the text ends with a line feed, so the
  // character that ended the token was read and lies right before the position.
  bool locate(int kind, size_t &at) {
    if (nlsmotlucut) return false;
    long pos = std::ftell(f_);
    size_t len = std::strlen(nlsmotlu);
    size_t stop = pos > 0 ? static_cast<size_t>(pos) - 1 : 0;  // the token's end
    size_t need = kind == MOT_QUOTED ? len + 2 : len;
    if (pos <= 0 || stop < need) return false;
    at = stop - need;
    std::string_view raw(text_.data() + at, need);
    if (kind != MOT_QUOTED) return raw == nlsmotlu;
    // A quoted text whose bytes are not the token (a sign glued before it) is left alone.
    return raw.front() == nlsstrsep && raw.back() == nlsstrsep && raw.substr(1, len) == nlsmotlu;
  }

  std::string &text_;
  char saved_lookahead_;
  int saved_comment_, saved_transparent_;
  FILE *f_;
};

// The line of a pair as the readers read it back; false when they would not give
// back exactly the key and the value.
bool reads_back(std::string line, const char *key, const char *value) {
  settings_scan scan(line);
  pair_span span{};
  std::string got;
  return scan.next(span, got) == 1 && got == key && std::strcmp(nlsmotlu, value) == 0 && scan.next(span, got) == 0;
}

// The value between the first of the three quotes of the reader that gives it back
// whole (a backslash is kept as written, so no escape can carry a quote); "" when
// none does, as for a value that ends inside an escape.
std::string quoted_value(const char *key, const char *value) {
  for (char q : {'"', '\'', '`'}) {
    std::string quoted = q + std::string(value) + q;
    if (reads_back(std::string(key) + '\t' + quoted + '\n', key, value)) return quoted;
  }
  return "";
}

// Reads the settings file into text, ending it with a line feed. False (logged) when
// it cannot be read.
bool load_props(const char *path, std::string &text) {
  if (!read_file(path, text)) {
    OKU_LOG(10, MODULE, 50, "Impossible to load the file '%s'", path);
    return false;
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  return true;
}

// The span of the last occurrence of the key into last (found tells whether there is
// one). False (logged) when the text holds something else than pairs.
bool find_last(const char *path, const std::string &text, const char *key, pair_span &last, bool &found) {
  std::string copy = text;
  pair_span span{};
  found = false;
  int step;
  {
    settings_scan scan(copy);
    std::string name;
    while ((step = scan.next(span, name)) == 1)
      if (name == key) {
        last = span;
        found = true;
      }
  }
  if (step < 0) {
    OKU_LOG(10, MODULE, 51, "The file '%s' holds something else than keys and quoted values", path);
    return false;
  }
  return true;
}

bool replace_props(const char *path, const std::string &text) {
  return admin_replace_file(path, 0644, false, [&text](FILE *f) {
           return std::fwrite(text.data(), 1, text.size(), f) == text.size();
         }) != 0;
}

// The value as it is written after its key, or "" (logged) when the pair could not
// be written on one line and read back whole.
std::string writable_value(const char *key, const char *value) {
  std::string quoted = admin_key_writable(key) && admin_value_writable(value) ? quoted_value(key, value) : "";
  if (quoted.empty()) OKU_LOG(10, MODULE, 60, "Refused to write the property '%s'", key);
  return quoted;
}

// Sets the pair at (or appends it when at is null).
void set_pair(std::string &text, const pair_span *at, const char *key, const std::string &quoted) {
  if (at)
    text.replace(at->value, at->end - at->value, quoted);
  else
    text += std::string(key) + '\t' + quoted + '\n';
}

// Removes the pair at; so goes its line when nothing but blanks is left on it.
void remove_pair(std::string &text, const pair_span &at) {
  size_t begin = at.key, end = at.end;
  size_t line = text.rfind('\n', begin == 0 ? 0 : begin - 1);
  line = begin == 0 || line == std::string::npos ? 0 : line + 1;
  size_t eol = text.find('\n', end);
  auto blank = [&](size_t from, size_t to) { return text.find_first_not_of(" \t\r", from) >= to; };
  if (eol != std::string::npos && blank(line, begin) && blank(end, eol)) {
    begin = line;
    end = eol + 1;
  }
  text.erase(begin, end - begin);
}

// Reads the settings file, lets change() edit its text given the span of the last
// occurrence of the key (null when absent), and replaces the file whole.
int rewrite_props(const char *func, const char *path, const char *key,
                  const std::function<bool(std::string &, const pair_span *)> &change) {
  std::string text;
  pair_span last{};
  bool found = false;
  if (!load_props(path, text) || !find_last(path, text, key, last, found)) return bad_end(func, __LINE__);
  if (!change(text, found ? &last : nullptr)) return bad_end(func, __LINE__);
  return replace_props(path, text) ? -1 : bad_end(func, __LINE__);
}
}  // namespace

int admin_set_propval(const char *path, const char *key, const char *value) {
  if (!path || !key || !value) return bad_end(__func__, __LINE__);
  std::string quoted = writable_value(key, value);
  if (quoted.empty()) return bad_end(__func__, __LINE__);
  return rewrite_props(__func__, path, key, [&](std::string &text, const pair_span *at) {
    set_pair(text, at, key, quoted);
    return true;
  });
}

int admin_remove_prop(const char *path, const char *key) {
  OKU_LOG_FUNCTION();
  if (!path || !key) return bad_end(__func__, __LINE__);
  if (!admin_key_writable(key)) {
    OKU_LOG(10, MODULE, 61, "Refused to remove the property '%s'", key);
    return bad_end(__func__, __LINE__);
  }
  return rewrite_props(__func__, path, key, [&](std::string &text, const pair_span *at) {
    if (!at) {
      OKU_LOG(10, MODULE, 62, "No property '%s' in the file '%s'", key, path);
      return false;
    }
    remove_pair(text, *at);
    return true;
  });
}

int admin_change_props(const char *path, const std::vector<std::pair<std::string, std::string>> &changes,
                       bool check_only, std::string *failed) {
  if (failed) failed->clear();
  if (!path) return bad_end(__func__, __LINE__);
  if (changes.empty()) return -1;
  auto refuse = [&](const std::string &key, int line) {
    if (failed) *failed = key;
    return bad_end(__func__, line);
  };
  // Every value is checked before the file is read, and the file is read and edited
  // whole before it is replaced: either every change is made or none.
  std::vector<std::string> quoted;
  for (const auto &[key, value] : changes) {
    if (!admin_key_writable(key.c_str())) {
      OKU_LOG(10, MODULE, 61, "Refused to remove the property '%s'", key.c_str());
      return refuse(key, __LINE__);
    }
    quoted.push_back(value.empty() ? "" : writable_value(key.c_str(), value.c_str()));
    if (!value.empty() && quoted.back().empty()) return refuse(key, __LINE__);
  }
  bool removals_only = true;
  for (const auto &change : changes) removals_only = removals_only && change.second.empty();
  std::string text;
  if (!load_props(path, text)) {
    // Nothing to remove from a settings file that is not there.
    struct stat st {};
    if (removals_only && ::lstat(path, &st) != 0 && errno == ENOENT) return -1;
    return refuse(changes.front().first, __LINE__);
  }
  std::string before = text;
  for (size_t i = 0; i < changes.size(); ++i) {
    const char *key = changes[i].first.c_str();
    pair_span last{};
    bool found = false;
    if (!find_last(path, text, key, last, found)) return refuse(key, __LINE__);
    if (!quoted[i].empty())
      set_pair(text, found ? &last : nullptr, key, quoted[i]);
    else if (found)
      remove_pair(text, last);
  }
  if (check_only || text == before) return -1;
  if (!replace_props(path, text)) return refuse(changes.front().first, __LINE__);
  return -1;
}

int check_file(const char *path, int mode) {
  struct stat st {};
  if (path && ::lstat(path, &st) == 0) return -1;
  // Made only where nothing is, not even a link (nor one planted since the look).
  int fd = path ? ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode)) : -1;
  if (fd < 0 && errno == EEXIST) return -1;
  if (fd < 0) {
    nl_line = __LINE__;
    OKU_LOG(10, CHECK_MODULE, 10, "Bad end: %s", path ? std::strerror(errno) : "No message");
    return 0;
  }
  ::close(fd);
  return -1;
}

int admin_open_file(const char *path, int flags, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  int fd = safe_open(path, flags | O_NONBLOCK, static_cast<mode_t>(mode));
  if (fd < 0) return -1;
  struct stat st {};
  int e = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : not_regular_errno(st.st_mode);
  if (e == 0) return fd;
  ::close(fd);
  errno = e;
  return -1;
}

// ---- Settings paths ----

namespace {
// The canonical form of path, following every link; a missing last component is
// taken as it is below its canonical directory. "" when neither can be resolved, and
// for a link that leads nowhere (where it would lead is unknown).
std::string canonical(const std::string &path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  size_t slash = path.rfind('/');
  struct stat st {};
  if (errno != ENOENT || slash == std::string::npos || ::lstat(path.c_str(), &st) == 0) return "";
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  if (!::realpath(dir.c_str(), buf)) return "";
  std::string out = buf;
  return out + (out.back() == '/' ? "" : "/") + path.substr(slash + 1);
}

bool below(const std::string &path, const std::string &dir) {
  if (dir.empty()) return false;
  std::string prefix = dir.back() == '/' ? dir : dir + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

bool has_dotdot(std::string_view name) {
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}
}  // namespace

int admin_conf_path(const char *conf_file, char *out) {
  if (!conf_file || !*conf_file || !out || conf_file[0] == '/' || has_dotdot(conf_file) || !dirvusk) {
    OKU_LOG(10, MODULE, 70, "Refused settings file '%s'", conf_file ? conf_file : "");
    return 0;
  }
  std::string joined = std::string(dirvusk) + '/' + conf_file;
  std::string real = canonical(joined);
  std::string product = canonical(dirvusk), okumend = canonical(std::string(dirvusk) + "/okumend");
  if (real.empty() || !(below(real, product) || below(real, okumend)) || real.size() >= ADMIN_PATH_SIZE) {
    OKU_LOG(10, MODULE, 71, "Refused settings file '%s': it lies outside the product directory", conf_file);
    return 0;
  }
  std::snprintf(out, ADMIN_PATH_SIZE, "%s", real.c_str());
  return -1;
}
