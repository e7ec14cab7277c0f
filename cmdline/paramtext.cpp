// Parameter and result text: the line parser of parameter files and standard input,
// the "-D" group parser, the data table between them and the parameter box, and the
// writer of the result box.
#include "cmdline/paramtext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/argbox.h"
#include "cmdline/comtab.h"
#include "cmdline/mlcutil.h"
#include "cmdline/session.h"

// Carries parameters from text into the parameter box and results from the result box out to a
// descriptor. mlc_before_func resets the parse state and picks a source; its parser appends
// entries to mlc_data_tab, which mlc_tabtobox then passes to the box. After the command,
// mlc_after_func writes the results. The table, its count, the line counter and the open-item flag
// are shared globals, so parses cannot overlap and each new one needs mlc_parse_reset first.
mlc_data mlc_data_tab[MLC_DATA_MAX];
int nb_data_arg = 0;

static int line_error = 1;
// Carries an open <ITEM> from one line to the next, since its closing mark may come many lines
// later.
static bool item_open = false;

int mlc_getline_error() { return line_error; }

// Walks the whole table, not just the used entries, and nulls each pointer, so a repeated call
// frees nothing twice.
int free_iotools_resource() {
  for (mlc_data &d : mlc_data_tab) {
    std::free(d.name);
    std::free(d.value);
    d.name = d.value = nullptr;
  }
  nb_data_arg = 0;
  return 0;
}

void mlc_parse_reset() {
  free_iotools_resource();
  line_error = 1;
  item_open = false;
}

// Appends an entry (value null for a pair without one); false when the table is full.
static bool add_entry(const std::string &name, const std::string *value) {
  if (nb_data_arg >= MLC_DATA_MAX) return false;
  mlc_data &d = mlc_data_tab[nb_data_arg];
  d.name = mlc_strdup(name.c_str());
  d.value = value ? mlc_strdup(value->c_str()) : nullptr;
  // If either copy failed, the slot goes back to null and the count does not move, so no
  // half-filled entry is ever counted.
  if (!d.name || (value && !d.value)) {
    std::free(d.name);
    std::free(d.value);
    d.name = d.value = nullptr;
    return false;
  }
  ++nb_data_arg;
  return true;
}

static bool blank(char c) { return c == ' ' || c == '\t'; }

// Returns where the next call should start, or null both at the end and on an error; only kind
// tells those two apart. "a=[b c]" gives the word "a", an equal sign, then the word "b c".
const char *mlc_getword(const char *text, std::string &word, int *length, int *kind) {
  word.clear();
  auto done = [&](int k, const char *at) {
    if (kind) *kind = k;
    if (length) *length = static_cast<int>(word.size());
    return at;
  };
  if (!text || !*text || *text == '\n' || *text == '\r') return done(MLC_TOK_END, nullptr);
  if (blank(*text)) return done(MLC_TOK_BLANK, text + 1);
  if (*text == '=') return done(MLC_TOK_EQUAL, text + 1);
  bool group = false, literal = false;
  const char *p = text;
  for (; *p && *p != '\n'; ++p) {
    const char c = *p;
    if (literal) {
      word += c;
      literal = false;
    } else if (c == '\\') {
      // The next character loses its special meaning, so "a\=b" is the single word "a=b". A
      // backslash at the very end of the line is dropped.
      literal = true;
    } else if (c == '[') {
      if (group) return done(MLC_TOK_ERROR, nullptr);
      group = true;
    } else if (c == ']') {
      if (!group) return done(MLC_TOK_ERROR, nullptr);
      // The closing bracket ends the word at once, and text before the opening one belongs to it:
      // "x[a b]y" gives "xa b", then "y".
      return done(MLC_TOK_WORD, p + 1);
    } else if (!group && (c == '=' || blank(c))) {
      break;
    } else if (c == '\r' && !group) {
      // Ends the word before a carriage return, which the next call reports as the end, so lines
      // ending in CR LF parse alike.
      break;
    } else {
      word += c;
    }
  }
  // A bracket group must close on its line.
  if (group) return done(MLC_TOK_ERROR, nullptr);
  return done(MLC_TOK_WORD, p);
}

// A line holds at most one pair, with item marks allowed around it. Entries are collected locally
// and stored only once the whole line has proved valid, so a malformed line adds nothing. '#'
// starts a comment only in the first column.
int mlc_parse_line(const char *line) {
  if (!line || line[0] == '#') return 0;
  struct Entry {
    std::string name, value;
  };
  std::vector<Entry> entries;
  bool open = item_open, equal = false, has_name = false, has_value = false;
  std::string name, value, word;
  int kind = 0;
  for (const char *p = line; (p = mlc_getword(p, word, nullptr, &kind));) {
    if (kind == MLC_TOK_BLANK) continue;
    if (kind == MLC_TOK_EQUAL) {
      if (equal) return -1;
      equal = true;
      continue;
    }
    if (word == "<ITEM>" || word == "</ITEM>") {
      const bool opening = word[1] != '/';
      // Items do not nest: an opening mark needs a closed state and a closing mark an open one.
      if (opening == open) return -1;
      open = opening;
      entries.push_back({word, "YES"});
    } else if (!has_name) {
      name = word;
      has_name = true;
    } else if (!has_value) {
      value = word;
      has_value = true;
      entries.push_back({name, value});
    } else {
      return -1;
    }
  }
  if (kind == MLC_TOK_ERROR) return -1;
  // With an equal sign both sides must be present; without one no plain word may appear. Blank
  // lines and lines of marks alone pass, and "a=[]" counts as having an empty value.
  if (equal ? !(has_name && has_value) : has_name) return -1;
  for (const Entry &e : entries)
    if (!add_entry(e.name, &e.value)) return -1;
  item_open = open;
  return 0;
}

int mlc_parsefrom(FILE *stream) {
  char buffer[128];
  line_error = 1;
  while (std::fgets(buffer, sizeof buffer, stream)) {
    if (mlc_parse_line(buffer) < 0) return -1;
    // Advances only after a good line, so after a failure mlc_getline_error gives the number of
    // the failing one.
    ++line_error;
  }
  // fgets returns null both at the end and on a read error, so the stream itself has to be asked.
  return std::ferror(stream) ? -1 : 0;
}

int mlc_parsefromfile(mlcobj *o) {
  const char *name = mlcsess_inputfile(psess);
  if (!name || !*name) {
    mlcobj_fail(o, 10);
    return -1;
  }
  struct stat st;
  if (stat(name, &st) != 0) {
    mlcobj_fail(o, 72, name);
    return -1;
  }
  FILE *in = std::fopen(name, "r");
  if (!in) {
    mlcobj_fail(o, 71, name);
    return -1;
  }
  const int rc = mlc_parsefrom(in);
  // Closed before either result is looked at, so the stream is released on a parse error too; that
  // error is reported ahead of a failed close.
  const int closed = std::fclose(in);
  if (rc < 0) {
    mlcobj_fail(o, 73, name);
    return -1;
  }
  if (closed != 0) {
    mlcobj_fail(o, 74, name);
    return -1;
  }
  return 0;
}

int mlc_parsefromstdin(mlcobj *o) {
  if (mlc_parsefrom(stdin) < 0) {
    mlcobj_fail(o, 80);
    return -1;
  }
  return 0;
}

// Reads the words after pos up to the next one starting with '-'. The state outlives each word
// because the shell may split a group: "size=[10" and "20]" store size as "10 20".
int mlc_parsefromlc(mlcobj *o, int pos) {
  std::string name, value;
  std::vector<std::string> parts;
  bool has_name = false, name_done = false, equal = false, group = false, value_started = false;
  auto fail = [&](int code) {
    mlcobj_fail(o, code);
    return -1;
  };
  // Stores the finished pair and clears all the state, so another name can follow directly, even
  // within the same word.
  auto complete = [&](bool with_value) {
    if (!add_entry(name, with_value ? &value : nullptr)) return false;
    name.clear();
    value.clear();
    parts.clear();
    has_name = name_done = equal = group = value_started = false;
    return true;
  };
  const int argc = mlcsess_nbarg(psess);
  for (int i = pos + 1; i < argc; ++i) {
    const char *word = mlcsess_argtab(psess, i);
    if (!word || word[0] == '-') break;
    if (std::strlen(word) >= static_cast<size_t>(MLC_DWORD_MAX)) return fail(50);
    for (const char *c = word; *c; ++c) {
      if (group) {
        if (*c == '[') return fail(53);
        if (*c == ']') {
          // Drops the empty part left by a blank or a word end before the bracket. If nothing
          // remains, as in "a=[]", the entry gets a null value.
          if (!parts.empty() && parts.back().empty()) parts.pop_back();
          value.clear();
          for (size_t k = 0; k < parts.size(); ++k) value += (k ? " " : "") + parts[k];
          if (!complete(!parts.empty())) return fail(50);
        } else if (blank(*c)) {
          // Opens a new part only after a filled one, so a run of blanks counts as a single
          // separator.
          if (!parts.back().empty()) parts.emplace_back();
        } else {
          parts.back() += *c;
        }
      } else if (!equal) {
        if (*c == '=') {
          if (!has_name) return fail(52);
          equal = true;
        } else if (*c == '[' || *c == ']') {
          return fail(53);
        } else {
          // A name cannot continue in another word: after "a" an '=' must follow, and "a" then
          // "b=1" fails with 51.
          if (name_done) return fail(51);
          name += *c;
          has_name = true;
        }
      } else {
        if (*c == '=') return fail(54);
        if (*c == '[' && !value_started) {
          group = true;
          parts.assign(1, std::string());
        } else if (*c == '[' || *c == ']') {
          return fail(53);
        } else {
          value += *c;
          value_started = true;
        }
      }
    }
    if (group) {
      // The end of a word separates parts inside a group just as a blank does.
      if (!parts.back().empty()) parts.emplace_back();
    } else if (equal && value_started) {
      if (!complete(true)) return fail(50);
    } else if (has_name && !equal) {
      name_done = true;
    }
  }
  // Anything still pending here is an incomplete pair, such as a name without '=' or a group never
  // closed.
  if (has_name || equal || group) return fail(50);
  return 0;
}

int mlc_tabtobox(mlc_argbox *box) {
  for (int i = 0; i < nb_data_arg; ++i)
    if (mlc_argbox_add(box, mlc_data_tab[i].name, mlc_data_tab[i].value) < 0) return -1;
  return 0;
}

int mlc_before_func(mlcobj *o) {
  const mlc_command *row = mlcobj_block(o);
  if (!row || mlcobj_set_func(o, row->func) < 0) {
    mlcobj_fail(o, 111);
    return -1;
  }
  mlc_parse_reset();
  const int state = mlcsess_state(psess);
  const bool input = state & MLC_ST_INPUT, std_in = state & MLC_ST_STDIN;
  int rc = 0;
  auto dgroup = [&] {
    const int pos = mlc_getposition("-D", 1);
    return pos >= 0 ? mlc_parsefromlc(o, pos) : 0;
  };
  // Without data_flag, the input file comes before standard input, and that before the "-D" group.
  // With it, exactly one of file and standard input must be given; neither is read here, and
  // parameters come from "-D" alone.
  if (row->data_flag == 0) {
    rc = input ? mlc_parsefromfile(o) : std_in ? mlc_parsefromstdin(o) : dgroup();
  } else if (!input && !std_in) {
    mlcobj_fail(o, 75);
    rc = -1;
  } else if (input && std_in) {
    rc = -1;
  } else {
    rc = dgroup();
  }
  if (rc < 0) return -1;
  if (mlc_tabtobox(mlcobj_argbox(o)) < 0) {
    mlcobj_fail(o, 1);
    return -1;
  }
  return 0;
}

// write may take only part of the data, so the loop goes on with the rest. An interrupted call is
// repeated, while a result of 0 counts as failure so that the loop cannot spin.
static bool write_all(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int mlc_parseto(mlcobj *o, int fd) {
  mlc_argbox *box = mlcobj_resbox(o);
  if (mlc_argbox_getnum(box) < 0) return -1;
  // The lines go out in blocks: one write() per line made a long answer cost a
  // system call for every value.
  constexpr size_t BLOCK = 64 * 1024;
  std::string out;
  out.reserve(BLOCK + 256);
  for (const mlc_argpair *p = box->first; p; p = p->next) {
    out += p->name;
    // Item marks go out bare, in the form mlc_parse_line accepts; other entries become name=value.
    if (std::strcmp(p->name, "<ITEM>") != 0 && std::strcmp(p->name, "</ITEM>") != 0) {
      out += '=';
      out += p->value;
    }
    out += '\n';
    if (out.size() >= BLOCK) {
      if (!write_all(fd, out.data(), out.size())) return -1;
      out.clear();
    }
  }
  // Writes what is left below one block; with nothing left, write_all makes no call and succeeds.
  return write_all(fd, out.data(), out.size()) ? 0 : -1;
}

int mlc_parsetostdo(mlcobj *o) {
  if (mlc_parseto(o, STDOUT_FILENO) < 0) {
    mlcobj_fail(o, 90);
    return -1;
  }
  return 0;
}

int mlc_open_outputfile(const char *name, int access) {
  return ::open(name, access | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0660);
}

int mlc_parsetofile(mlcobj *o) {
  const char *name = mlcsess_outputfile(psess);
  if (!name || !*name) {
    mlcobj_fail(o, 10);
    return -1;
  }
  const int fd = mlc_open_outputfile(name, O_RDWR);
  if (fd < 0) {
    mlcobj_fail(o, 100, name);
    return -1;
  }
  const int rc = mlc_parseto(o, fd);
  // The close result matters because some file systems report a failed write only then. A failure
  // of mlc_parseto is still reported first.
  const int closed = ::close(fd);
  if (rc < 0) {
    mlcobj_fail(o, 101, name);
    return -1;
  }
  if (closed != 0) {
    mlcobj_fail(o, 102, name);
    return -1;
  }
  return 0;
}

int mlc_after_func(mlcobj *o) {
  const mlc_command *row = mlcobj_block(o);
  if (row && row->no_output) return 0;
  return mlcsess_outputfile_pos(psess) >= 0 ? mlc_parsetofile(o) : mlc_parsetostdo(o);
}

// Prints to standard error, apart from results on standard output. A null value looks the same as
// an empty one here.
void test_print_data() {
  const char *rule = " ########################################## ";
  std::fprintf(stderr, "\n%s\n\n", rule);
  for (int i = 0; i < nb_data_arg; ++i) {
    std::fprintf(stderr, " ##### arg[%d] = (%s) \n\n", i, mlc_data_tab[i].name ? mlc_data_tab[i].name : "");
    std::fprintf(stderr, " ##### val[%d] = (%s) \n\n", i, mlc_data_tab[i].value ? mlc_data_tab[i].value : "");
  }
  std::fprintf(stderr, "\n%s\n\n", rule);
}
