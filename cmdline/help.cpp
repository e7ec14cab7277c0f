// Help and usage: finds a help key's section through the index file, renders the
// section's markup at 79 columns on standard output, and the usage printers.
#include "cmdline/help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmdline/comtab.h"
#include "cmdline/mlcutil.h"
#include "cmdline/session.h"
#include "runtime/hooks.h"
#include "runtime/progenv.h"

namespace {
// A word that would carry the line past this column moves to the next line.
constexpr int HELP_WIDTH = 79;
constexpr int INDENT_COLUMNS = 4;

// Renderer state kept between lines.
int do_not_interpret = 0;
// 1 between an opening brace and its closing brace, otherwise 0. Tags do not nest, so a second
// opening brace while it is 1 is a markup error.
int nb_braket = 0;
// Indentation depth in steps of INDENT_COLUMNS. It never drops below 0.
int block = 0;

// The environment value is a path prefix, not a directory: with OKUC_HELP_PATH set to /opt/h, the
// extension ".ihl" gives /opt/h.ihl. An unset or empty value falls back to okucgb plus the
// extension under dirapplic.
std::string help_path(const char *extension) {
  const char *base = mygetenv("OKUC_HELP_PATH");
  if (base && *base) return std::string(base) + extension;
  return std::string(dirapplic ? dirapplic : "") + "/" + "okuc" + "gb" + extension;
}

// Reads one whole line (any length); false at the end of the stream.
bool read_line(FILE *f, std::string &line) {
  // The newline stays in the line because curprint breaks on it. A blank line therefore still
  // counts as read, and a last line without a newline is returned once before the next call gives
  // false.
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return !line.empty();
}

// Text without digits gives 0.
long leading_number(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  return std::strtol(p, nullptr, 10);
}

// Returns -1 so that a caller can log, set the error with the path and leave in one statement.
int help_failure(mlcobj *o, int code, const std::string &path) {
  OKU_LOG(10, MLC_MOD_HELP, 1, "Help file used is:%s", path.c_str());
  mlcobj_fail(o, code, path.c_str());
  return -1;
}
}  // namespace

// Without a reset, the indentation of a block left open carries over into whatever is rendered
// next.
void curprint_reset() { do_not_interpret = nb_braket = block = 0; }

// Text collects in pending until a space or newline shows that the word is complete, so a whole
// word can still move to the next line. Tags change only the state, and a backslash makes the next
// character literal, so \{ prints a brace.
int curprint(const char *line, int maxindex, int) {
  int column = 0, breaks = 0;
  bool line_start = true, keep = false;
  std::string pending, tag;
  auto newline = [&] {
    std::fputc('\n', stdout);
    ++breaks;
    column = 0;
    line_start = true;
  };
  for (int i = 0; line && line[i] && i <= maxindex; ++i) {
    const char c = line[i];
    if (!do_not_interpret) {
      if (c == '{') {
        if (nb_braket) {
          OKU_LOG(10, MLC_MOD_HELP, 2, "Error in help line near TAG (%s)", tag.c_str());
          return -1;
        }
        nb_braket = 1;
        tag.clear();
        continue;
      }
      if (c == '\\') {
        do_not_interpret = 1;
        continue;
      }
      if (c == '}') {
        if (!nb_braket) {
          OKU_LOG(10, MLC_MOD_HELP, 2, "Error in help line near TAG (%s)", tag.c_str());
          return -1;
        }
        nb_braket = 0;
        // {P} indents by two steps, 8 columns, and {.5P} by one, 4 columns. Setting line_start
        // makes the next plain character write the indentation.
        if (tag == "P" || tag == ".5P") {
          block += tag == "P" ? 2 : 1;
          line_start = true;
        } else if (tag == "/P" || tag == "/.5P") {
          const int step = tag == "/P" ? 2 : 1;
          // A closing tag larger than the open depth is ignored: with block at 1, {/P} would give
          // -1, so block stays 1.
          if (block - step >= 0) block -= step;
        } else if (tag == "W" || tag == "/W") {
          // While keep is set, a space joins pending instead of ending the word, so the tagged
          // text is not split at its spaces.
          keep = tag == "W";
        } else if (tag != "B" && tag != "/B" && tag != "U" && tag != "/U" && tag != "R" && tag != "/R" &&
                   tag != "S" && tag != "/S" && tag != "D" && tag != "/D") {
          OKU_LOG(10, MLC_MOD_HELP, 3, "unknown TAG (%s)", tag.c_str());
          return -1;
        }
        continue;
      }
    } else {
      do_not_interpret = 0;
      pending += c;
      continue;
    }
    if (nb_braket) {
      tag += c;
      continue;
    }
    if (c == '\n') {
      if (!keep) {
        std::fwrite(pending.data(), 1, pending.size(), stdout);
        pending.clear();
      }
      newline();
      continue;
    }
    // Counts the written columns, the waiting word and this character. At column 75 with 4
    // characters waiting the sum is 80, so the break comes first; with 3 waiting it is 79 and
    // still fits. The break leaves pending alone, so the word starts the new line.
    if (column + static_cast<int>(pending.size()) + 1 > HELP_WIDTH) newline();
    if (block > 0 && line_start) {
      line_start = false;
      // The indentation goes out before pending does, so it lands in front of a word that has just
      // wrapped.
      for (; column < INDENT_COLUMNS * block; ++column) std::fputc(' ', stdout);
    }
    if (c == ' ' && !keep) {
      pending += ' ';
      std::fwrite(pending.data(), 1, pending.size(), stdout);
      column += static_cast<int>(pending.size());
      pending.clear();
    } else {
      pending += c;
    }
  }
  return breaks;
}

// The offset is tested before each read, so a line that starts before the end is rendered whole.
// With flag 2 the lines are read but not printed. A markup error cuts short only its own line,
// since the result of curprint is not used.
int set_stream(FILE *stream, long, long end, int flags) {
  std::string line;
  while ((end == -1 || std::ftell(stream) < end - 1) && read_line(stream, line)) {
    if (!(flags & 2)) curprint(line.c_str(), static_cast<int>(line.size()), 0);
  }
  std::fflush(stdout);
  return 0;
}

int load_index(mlcobj *o, const char *key) {
  if (!key || !*key) key = "MAIN";
  const std::string index_path = help_path(".ihl");
  FILE *index = std::fopen(index_path.c_str(), "r");
  if (!index) return help_failure(o, 211, index_path);
  const size_t keylen = std::strlen(key);
  std::string line;
  bool found = false;
  while (read_line(index, line))
    if (line.compare(0, keylen, key) == 0) {
      found = true;
      break;
    }
  if (!found) {
    // The error state has to be read before fclose ends the stream. It separates a failed read,
    // error 211, from a key that is not in the index, error 212.
    const bool error = std::ferror(index);
    std::fclose(index);
    if (error) return help_failure(o, 211, index_path);
    OKU_LOG(10, MLC_MOD_HELP, 4, "Help file used is:%s", index_path.c_str());
    mlcobj_fail(o, 212);
    return -1;
  }
  const long start = leading_number(line.c_str() + keylen);
  long end = -1;
  // A section ends where the next index entry starts. If MAIN has 0 and the following line has
  // 1200, start is 0 and end is 1200; the last entry has no follower and keeps -1, which reads to
  // the end of the file.
  if (read_line(index, line)) {
    const char *p = line.c_str();
    while (*p && *p != ' ' && *p != '\t') ++p;
    end = leading_number(p);
  }
  std::fclose(index);
  const std::string text_path = help_path(".hlp");
  FILE *text = std::fopen(text_path.c_str(), "r");
  if (!text) return help_failure(o, 210, text_path);
  std::string header;
  // The first line at the offset is the section's header; it is consumed here so that it is not
  // rendered.
  if (std::fseek(text, start, SEEK_SET) != 0 || !read_line(text, header)) {
    std::fclose(text);
    return help_failure(o, 210, text_path);
  }
  set_stream(text, start, end, mlcsess_usage_mode(psess) & 2);
  std::fclose(text);
  return 0;
}

int usage_global(mlcobj *o, const char *key) { return load_index(o, key); }

// Ends the process. The status stays 22 unless a usage printer returns 0, so an unknown object or
// a missing help file also leaves with 22.
void okuc_usage(mlcobj *o) {
  int status = 22;
  if (!mlcobj_object(o)) {
    if (usage_global(o, "MAIN_USAGE") == 0) status = 0;
  } else if (const mlc_command *row = mlc_block(o, mlcobj_object(o), mlcobj_type(o))) {
    // The usage printer receives only o, so the row is stored there before the call.
    o->block = row;
    if (mlcobj_set_func(o, row->usage) < 0 || !row->usage) {
      mlcobj_fail(o, 111);
    } else if (row->usage(o) == 0) {
      status = 0;
    }
  }
  // Once help was printed, an earlier error on o must not remain beside status 0; after a failure
  // it is kept.
  if (status == 0) mlcobj_set_error(o, 0);
  mlcsess_set_exit_status(psess, status);
  myexit(status);
}

// The section of the row's help key when an action is named, else the object's.
static int object_usage(mlcobj *o, const char *main_key) {
  const mlc_command *row = mlcobj_block(o);
  const char *action = mlcobj_type(o);
  const char *key = action && *action && row && row->helpkey ? row->helpkey : main_key;
  return load_index(o, key);
}

// The printers differ only in the fallback key, used when no action is named or the row has no
// help key.
int mlc_tpusage(mlcobj *o) { return object_usage(o, "TAPE_MAIN"); }
int mlc_plusage(mlcobj *o) { return object_usage(o, "POOL_MAIN"); }
int mlc_skusage(mlcobj *o) { return object_usage(o, "SAVEPACK_MAIN"); }
int mlc_dupusage(mlcobj *o) { return object_usage(o, "DUPLICATION_MAIN"); }
int mlc_drvusage(mlcobj *o) { return object_usage(o, "DRIVE_MAIN"); }
int mlc_drvpkusage(mlcobj *o) { return object_usage(o, "DRIVEPACK_MAIN"); }
int mlc_libusage(mlcobj *o) { return object_usage(o, "LIBRARY_MAIN"); }
int mlc_bkpusage(mlcobj *o) { return object_usage(o, "BACKUP_MAIN"); }
int mlc_rstusage(mlcobj *o) { return object_usage(o, "RESTORE_MAIN"); }
int mlc_fileusage(mlcobj *o) { return object_usage(o, "FILE_MAIN"); }
int mlc_jrnlusage(mlcobj *o) { return object_usage(o, "JOURNAL_MAIN"); }
int mlc_clientusage(mlcobj *o) { return object_usage(o, "CLIENT_MAIN"); }
int mlc_usrusage(mlcobj *o) { return object_usage(o, "USER_MAIN"); }
int mlc_bkpobjusage(mlcobj *o) { return object_usage(o, "BKPOBJ_MAIN"); }
int mlc_rstobjusage(mlcobj *o) { return object_usage(o, "RSTOBJ_MAIN"); }
int mlc_dbusage(mlcobj *o) { return object_usage(o, "DEBUG_MAIN"); }
