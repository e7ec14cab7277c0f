// Scanning, checking and looking up one okuc command line: option words into the
// session's state, object and action into the command object, the word lists of the
// error comments, and the row of the command table.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <string_view>

#include "cmdline/argbox.h"
#include "cmdline/comtab.h"
#include "cmdline/describe.h"
#include "cmdline/help.h"
#include "cmdline/mlcutil.h"
#include "cmdline/options.h"
#include "cmdline/session.h"
#include "runtime/hooks.h"
#include "runtime/progenv.h"

// Turns the words of an okuc command line into state bits and an object and action pair, checks
// that they form a whole command and finds the matching row of the command table. The environment
// is read first, because it resets the state that the scan then adds to. The scan leaves its state
// and its count of used words in the session, and the check relies on both. The table look-up
// comes last, needing object and action in the command object and the server version in the
// session. The position helpers read the stored words again later and report their errors on pmlc.
static bool in_table(const char *const *table, std::string_view word) {
  for (; *table; ++table)
    if (word == *table) return true;
  return false;
}

// Just the exact text "1" switches a variable on: "01", "true" and an empty value count as off, as
// does a missing variable.
static bool env_is_one(const char *name) {
  const char *v = mygetenv(name);
  return v && std::strcmp(v, "1") == 0;
}

// Starts the state afresh from MLC_ST_BASE and drops the bits the session held, so it has to run
// before any option word is added.
int mlc_load_envvar(mlcobj *o) {
  int state = MLC_ST_BASE;
  if (env_is_one("OKUC_USE_NOINFO")) state |= MLC_ST_NOINFO;
  if (env_is_one("OKUC_USE_MOREINFO")) state |= MLC_ST_MOREINFO;
  // Stored before the curses test, so the two message switches are already in the session when
  // that failure is reported.
  mlcsess_set_state(psess, state);
  if (env_is_one("OKUC_USE_CURSES")) {
    mlcobj_fail(o, 22);
    mlcobj_set_exception(o, mlcexcept_no_curses);
    return -1;
  }
  return 0;
}

// The comment of a scan or check failure: the head, then the words of the list
// (kind of mlc_retreive_list) laid out per_line to a line, then a newline; the head
// alone when the list cannot be built.
static std::string listed_comment(mlcobj *o, const char *head, int kind, int per_line) {
  char **list = nullptr;
  if (mlc_retreive_list(o, &list, kind) < 0) return head;
  size_t width = 0;
  for (char **w = list; *w; ++w) width = std::max(width, std::strlen(*w));
  std::string text = std::string(head) + "\n\n";
  myscreenprint_reset();
  for (char **w = list; *w; ++w) myscreenprint(static_cast<int>(width), per_line, text, (std::string("-") + *w).c_str());
  text += '\n';
  mlc_free_list(list);
  return text;
}

// The super-user becomes the user of the id with that user's groups, as the
// daemon's children do; anything short of that ends the scan.
static bool become_user(const char *word) {
  if (!*word || std::strlen(word) >= 1024) return false;
  // The digit test shuts out what strtoul itself would accept: "-5" and " 7" both fail here.
  for (const char *c = word; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  char *end = nullptr;
  const unsigned long id = std::strtoul(word, &end, 10);
  // An overflowing number comes back from strtoul as ULONG_MAX and fails this limit too;
  // 2147483647 is the highest id accepted.
  if (*end || id > 0x7fffffffUL) return false;
  const auto uid = static_cast<uid_t>(id);
  if (geteuid() == 0 || getuid() == 0) {
    const passwd *pw = mlc_getpwuid(uid);
    if (!pw) return false;
    // Name and group are copied out so that the calls below do not depend on the passwd record
    // staying as it was.
    const std::string name = pw->pw_name;
    const gid_t gid = pw->pw_gid;
    // Groups go first and the user id last: once setuid has given up root, the process could no
    // longer change its groups.
    if (initgroups(name.c_str(), gid) != 0 || setgid(gid) != 0) return false;
    if (getgid() != gid || getegid() != gid) return false;
  }
  if (setuid(uid) != 0) return false;
  // Without root rights setuid may change the effective id alone, so both ids must match before
  // this counts as success.
  return getuid() == uid && geteuid() == uid;
}

// Walks the words from position 1 and tries each against the option, object, action and letter
// tables in that order, stopping at the first failure. Each accepted word, and each value taken
// with it, adds one to the used count.
int mlc_load_option(mlcobj *o) {
  if (mlc_load_envvar(o) < 0) return -1;
  int state = mlcsess_state(psess);
  const int argc = mlcsess_nbarg(psess);
  // Word 0 is not visited below, so the starting count must already include it: "okuc -tape -list"
  // has three words, and the count reaches 3 only when it begins at 1.
  int used = mlcsess_used_arg(psess);
  int pos = 1;
  bool failed = false;
  auto fail = [&](int code, const char *comment) {
    mlcobj_fail(o, code, nullptr, comment);
    failed = true;
  };
  for (; pos < argc && !failed; ++pos) {
    const char *word = mlcsess_argtab(psess, pos);
    if (std::strcmp(word, "-") == 0) {
      state |= MLC_ST_STDIN;
      ++used;
      continue;
    }
    // An empty word stays on its own terminator, so the step over the first character never leaves
    // the string.
    const char *rest = *word ? word + 1 : word;
    const std::string_view name(rest);
    const char *next = pos + 1 < argc ? mlcsess_argtab(psess, pos + 1) : nullptr;
    if (in_table(optab, name)) {
      if (name == "curses") {
        fail(22, nullptr);
        mlcobj_set_exception(o, mlcexcept_no_curses);
        break;
      }
      ++used;
      if (name == "getinfo") state |= MLC_ST_GETINFO;
      else if (name == "usage" || name == "help") state |= MLC_ST_USAGE;
      else if (name == "noinfo") state |= MLC_ST_NOINFO;
      else if (name == "moreinfo") state |= MLC_ST_MOREINFO;
      else if (name == "validate") state |= MLC_ST_VALIDATE;
      else if (name == "verbose") {
        state |= MLC_ST_VERBOSE;
        mystderr = stderr;
        mlcobj_set_mystderr(o, stderr);
      } else if (name == "pref") {
        if (!next) {
          fail(120, "You use -pref without preference file");
        } else if (mlcsess_set_userfile(psess, next) < 0) {
          fail(120, "The preference file name is too long");
        } else {
          state |= MLC_ST_PREF;
          // The value is counted and stepped over here, so the loop does not scan it as an option
          // of its own.
          ++used, ++pos;
        }
      } else if (name == "property") {
        if (!next) {
          fail(1, "You use -property without property");
        } else {
          mlcobj_set_property(o, next);
          state |= MLC_ST_PROPERTY;
          ++used, ++pos;
        }
      } else if (name == "userid") {
        if (!next) {
          fail(1, "You use -userid without user login");
        } else if (!become_user(next)) {
          OKU_LOG(10, MLC_MOD_SCAN, 1, "Warning: Can't set to user id '%s'\n", next);
          fail(1, ("Can't set to user id '" + std::string(next) + "'").c_str());
        } else {
          state |= MLC_ST_USERID;
          ++used, ++pos;
        }
      } else {  // "r" and "w"
        if (!next) {
          fail(1, "You have to set fifoname");
        } else {
          state |= name == "r" ? MLC_ST_READ : MLC_ST_WRITE;
          ++used, ++pos;
        }
      }
    } else if (in_table(objtab, name)) {
      // The bit remembers an earlier object, so naming the same object twice fails as well.
      // Actions follow the same rule below.
      if (state & MLC_ST_OBJECT) {
        fail(30, listed_comment(o, "You have set 2 objects in the same command", 1, 3).c_str());
      } else {
        state |= MLC_ST_OBJECT;
        mlcobj_set_object(o, rest);
        ++used;
      }
    } else if (in_table(actab, name)) {
      if (state & MLC_ST_ACTION) {
        fail(31, listed_comment(o, "You have set 2 actions in the same command", 2, 3).c_str());
      } else {
        state |= MLC_ST_ACTION;
        mlcobj_set_type(o, rest);
        ++used;
      }
    } else if (!name.empty() && in_table(comtab, name.substr(0, 1))) {
      const char *value = rest + 1;
      switch (*rest) {
        case 'D':
          state |= MLC_ST_DGROUP;
          // Takes the words up to the next one that starts with a dash. For "-D a b -list" the
          // count grows by 3 and pos ends on "b", leaving "-list" to the loop.
          ++used;
          while (pos + 1 < argc && mlcsess_argtab(psess, pos + 1)[0] != '-') ++used, ++pos;
          break;
        case 'O':
        case 'I': {
          // The file name follows the letter in the same word; it must fit its field.
          const bool out = *rest == 'O';
          // The setter would accept an empty name, so that is refused here; the setter itself
          // refuses names longer than 511 characters.
          if (!*value || (out ? mlcsess_set_outputfile : mlcsess_set_inputfile)(psess, value) < 0) {
            fail(out ? 41 : 40, nullptr);
          } else {
            state |= out ? MLC_ST_OUTPUT : MLC_ST_INPUT;
            (out ? mlcsess_set_outputfile_pos : mlcsess_set_inputfile_pos)(psess, pos);
            ++used;
          }
          break;
        }
        default:  // 'F'
          state |= MLC_ST_FILTER;
          mlc_argbox_add(mlcobj_filterbox(o), "OUT", value);
          ++used;
          break;
      }
    } else {
      fail(56, ("[" + std::string(word) + "] option is unknown !").c_str());
    }
  }
  mlcsess_set_used_arg(psess, used);
  if (failed) {
    // The report of the failure honours these words wherever they stand.
    if (!(state & (MLC_ST_NOINFO | MLC_ST_MOREINFO))) {
      // After a fail the loop has already moved pos on, so pos - 1 is the word that failed: a
      // failure at 3 leaves pos at 4. The break for curses skips that step, and the search merely
      // begins one word earlier.
      for (int i = pos - 1; i < argc; ++i) {
        const char *w = mlcsess_argtab(psess, i);
        if (std::strcmp(w, "-moreinfo") == 0) state |= MLC_ST_MOREINFO;
        if (std::strcmp(w, "-noinfo") == 0) state |= MLC_ST_NOINFO;
      }
    }
    mlcsess_set_state(psess, state);
    return -1;
  }
  mlcsess_set_state(psess, state);
  return 0;
}

// Error 55 unless the scan accounted for each word, so mlc_load_option must have stored its count
// before this runs.
static int used_word_rule(mlcobj *o) {
  if (mlcsess_used_arg(psess) == mlcsess_nbarg(psess)) return 0;
  mlcobj_fail(o, 55);
  return -1;
}

// Judges the state bits in a fixed order. Usage is settled before the object and action tests, so
// help can be asked for with either of them absent.
int mlc_check_option(mlcobj *o) {
  int state = mlcsess_state(psess);
  if (state & (MLC_ST_READ | MLC_ST_WRITE))
    return state & (MLC_ST_USAGE | MLC_ST_GETINFO | MLC_ST_OBJECT | MLC_ST_ACTION) ? -1 : 0;
  if (state & MLC_ST_USAGE) return used_word_rule(o);
  const bool object = state & MLC_ST_OBJECT, action = state & MLC_ST_ACTION;
  if ((state & MLC_ST_GETINFO) && !(object && action)) {
    mlcobj_fail(o, 1, nullptr,
                "You must have both object and action using getinfo \ncommand, like #okuc -getinfo -tape -create !");
    return -1;
  }
  if (object && action) {
    mlcsess_set_state(psess, state | MLC_ST_CHECKED);
    return used_word_rule(o);
  }
  if (!object) {
    mlcobj_set_comerror(o, "You must add an object to the command");
    // The program name alone brings up the global usage instead of an error; the run ends with
    // status 0, or 22 when the usage fails.
    if (mlcsess_nbarg(psess) <= 1) {
      if (usage_global(o, nullptr) < 0) {
        mlcsess_set_exit_status(psess, 22);
        myexit(22);
      }
      mlcobj_set_error(o, 0);
      myexit(0);
    }
    if (action)
      mlcobj_set_comerror(o, listed_comment(o, "You must add an object to the okuc command", 4, 2).c_str());
    mlcobj_fail(o, 32);
    return -1;
  }
  mlcobj_fail(o, 33, nullptr, listed_comment(o, "You must add an action to the okuc command", 3, 2).c_str());
  return -1;
}

// The version is read on each call, so it has to be in the session before a look-up is made.
static const mlc_command *current_table() {
  return mlcsess_server_version(psess) >= MLC_TAB2_VERSION ? mlc_command_tab_2 : mlc_command_tab_1;
}

// Without an action the first row of the object is the answer. An unknown object gives error 30,
// and so does a null one, which matches no row; a known object with a foreign action gives error
// 31 and the list of actions.
const mlc_command *mlc_block(mlcobj *o, const char *object, const char *action) {
  const mlc_command *tab = current_table();
  bool known_object = false;
  for (const mlc_command *row = tab; row->object; ++row) {
    if (!object || std::strcmp(row->object, object) != 0) continue;
    if (!action || !*action) return row;
    known_object = true;
    if (std::strcmp(row->action, action) == 0) return row;
  }
  if (!known_object) {
    mlcobj_fail(o, 30);
    return nullptr;
  }
  std::string text = "<" + std::string(action ? action : "null") + "> action is invalid with object <" + object + ">\n\n\t";
  size_t width = 0;
  for (const mlc_command *row = mlc_command_tab_2; row->object; ++row)
    if (std::strcmp(row->object, object) == 0) width = std::max(width, std::strlen(row->action));
  int n = 0;
  for (const mlc_command *row = mlc_command_tab_2; row->object; ++row) {
    if (std::strcmp(row->object, object) != 0) continue;
    std::string entry = std::string("-") + row->action;
    if (n++ % 2 == 0) {
      // Left entries are padded to the longest action plus 3, for the dash and two blanks. If
      // "modify" is the longest, the column is 9 wide and "-list" gets 4 blanks; the entry on the
      // right ends the line.
      entry.resize(std::max(entry.size(), width + 3), ' ');
      text += entry;
    } else {
      text += entry + "\n\t";
    }
  }
  text += '\n';
  mlcobj_fail(o, 31, nullptr, text.c_str());
  return nullptr;
}

int mlcobj_set_block(mlcobj *o) {
  const mlc_command *row = mlc_block(o, mlcobj_object(o), mlcobj_type(o));
  if (!row || !o || o->magic != MLCOBJ_MAGIC) return -1;
  o->block = row;
  return 0;
}

// Mode 1 wants the whole word, mode 2 a word beginning with it, so "-O" finds "-Oout.txt" in mode
// 2 only. A negative start counts as 0 and the highest position is searched too.
int mlc_getposition_from(const char *word, int mode, int start) {
  if (!word) {
    mlcobj_fail(pmlc, 10);
    return -1;
  }
  if (mode != 1 && mode != 2) {
    mlcobj_fail(pmlc, 11);
    return -1;
  }
  const size_t len = std::strlen(word);
  for (int pos = start < 0 ? 0 : start; pos <= mlcsess_max_pos(psess); ++pos) {
    const char *w = mlcsess_argtab(psess, pos);
    if (!w) continue;
    if (mode == 1 ? std::strcmp(w, word) == 0 : std::strncmp(w, word, len) == 0) return pos;
  }
  mlcobj_fail(pmlc, 20);
  return -1;
}

int mlc_getposition(const char *word, int mode) { return mlc_getposition_from(word, mode, 0); }

// Mode 1 copies the whole word, mode 2 leaves out its first count characters. "-Oout.txt" with
// count 2 gives "out.txt", 7 characters, which needs a size of at least 8 for the terminator; a
// text that does not fit is refused, not cut.
int mlc_getargvalue(int pos, char *buffer, int size, int mode, int count) {
  const char *w = mlcsess_argtab(psess, pos);
  if (!w || !buffer) {
    mlcobj_fail(pmlc, 10);
    return -1;
  }
  if (mode == 2) {
    if (count < 0 || static_cast<size_t>(count) > std::strlen(w)) {
      mlcobj_fail(pmlc, 11);
      return -1;
    }
    w += count;
  } else if (mode != 1) {
    mlcobj_fail(pmlc, 12);
    return -1;
  }
  if (size <= 0 || std::strlen(w) >= static_cast<size_t>(size)) {
    mlcobj_fail(pmlc, 10);
    return -1;
  }
  std::strcpy(buffer, w);
  return 0;
}

void mlc_free_list(char **list) {
  if (!list) return;
  for (char **w = list; *w; ++w) std::free(*w);
  std::free(list);
}

// Kind 1 gives all objects, 2 all actions, 3 the actions of the current object and 4 the objects
// that take the current action. With no object or action set, kinds 3 and 4 give an empty list,
// not a failure. The caller releases the list with mlc_free_list.
int mlc_retreive_list(mlcobj *o, char ***out, int kind) {
  if (!out || kind < 1 || kind > 4) return -1;
  const char *object = mlcobj_object(o), *action = mlcobj_type(o);
  // The zeroed slot after the last word serves as the end mark.
  auto *list = static_cast<char **>(std::calloc(MLC_COMMAND_ROWS + 1, sizeof(char *)));
  if (!list) return -1;
  int n = 0;
  auto add = [&](const char *w) { list[n++] = mlc_strdup(w); };
  if (kind == 1) {
    for (const char *const *w = objtab; *w; ++w) add(*w);
  } else if (kind == 2) {
    for (const char *const *w = actab; *w; ++w) add(*w);
  } else {
    for (const mlc_command *row = mlc_command_tab_2; row->object; ++row) {
      if (kind == 3 && object && std::strcmp(row->object, object) == 0) add(row->action);
      if (kind == 4 && action && std::strcmp(row->action, action) == 0) add(row->object);
    }
  }
  // A failed copy would read as the end of the list and silently shorten it, so the words are
  // checked before the list is handed out.
  for (int i = 0; i < n; ++i)
    if (!list[i]) {
      mlc_free_list(list);
      return -1;
    }
  *out = list;
  return 0;
}
