// The command-line session: allocation, release and one checked accessor pair per
// field.
#include "cmdline/session.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cmdline/mlcutil.h"

// Keeps the state of one command-line run in a single allocated block reached through checked
// accessors. Allocation sets the magic number last, and the accessors test it before touching a
// field. The file names live in fixed buffers made with the session, while the other texts start
// null and are replaced as a whole. Words become readable only when both the word table and the
// highest position have been set.
mlcsess *psess = nullptr;

static bool valid(const mlcsess *s) {
  if (s && s->magic == MLCSESS_MAGIC) return true;
  nl_line = 1;
  OKU_LOG(60, MLC_MOD_SESSION, 1, "BAD END.");
  return false;
}

// The block is zeroed, so when one of the three name buffers fails, freeing all three is harmless:
// the missing ones are null.
mlcsess *mlcsess_alloc() {
  auto *s = static_cast<mlcsess *>(std::calloc(1, sizeof(mlcsess)));
  if (!s) {
    OKU_LOG(10, MLC_MOD_SESSION, 2, "BAD END.");
    return nullptr;
  }
  s->inputfile = static_cast<char *>(std::calloc(1, MLC_FILENAME));
  s->outputfile = static_cast<char *>(std::calloc(1, MLC_FILENAME));
  s->userfile = static_cast<char *>(std::calloc(1, MLC_FILENAME));
  if (!s->inputfile || !s->outputfile || !s->userfile) {
    std::free(s->inputfile);
    std::free(s->outputfile);
    std::free(s->userfile);
    std::free(s);
    OKU_LOG(10, MLC_MOD_SESSION, 3, "BAD END.");
    return nullptr;
  }
  s->magic = MLCSESS_MAGIC;
  s->state = MLC_ST_BASE;
  s->nlpport = 617;
  // With -1 as highest position, mlcsess_argtab answers null for each position until the caller
  // sets a real one.
  s->max_pos = -1;
  s->inputfile_pos = -1;
  s->outputfile_pos = -1;
  s->usage_mode = 1;
  return s;
}

int mlcsess_free(mlcsess *s) {
  if (!valid(s)) return -1;
  s->magic = 0;
  // Visits all slots whatever the highest position is, because words can be stored without it
  // being raised.
  for (char *&w : s->argtab) std::free(w);
  for (char *t : {s->host, s->login, s->password, s->lang, s->homedir, s->inputfile, s->outputfile, s->userfile})
    std::free(t);
  std::free(s);
  return 0;
}

// Counts and positions read -1 on a missing session, every other field 0 or null.
#define MLC_INT_FIELD(field, bad)                              \
  int mlcsess_##field(mlcsess *s) { return valid(s) ? s->field : (bad); } \
  int mlcsess_set_##field(mlcsess *s, int v) {                 \
    if (!valid(s)) return -1;                                  \
    s->field = v;                                              \
    return 0;                                                  \
  }
// The setters store any value without a range check. A state read as -1 has all bits set, so a bit
// test on a missing session comes out true.
MLC_INT_FIELD(used_arg, -1)
MLC_INT_FIELD(nbarg, -1)
MLC_INT_FIELD(state, -1)
MLC_INT_FIELD(nlpport, 0)
MLC_INT_FIELD(max_pos, -1)
MLC_INT_FIELD(inputfile_pos, -1)
MLC_INT_FIELD(outputfile_pos, -1)
MLC_INT_FIELD(usage_mode, 0)
MLC_INT_FIELD(exit_status, 0)
#undef MLC_INT_FIELD

#define MLC_TEXT_FIELD(field)                                  \
  char *mlcsess_##field(mlcsess *s) { return valid(s) ? s->field : nullptr; } \
  int mlcsess_set_##field(mlcsess *s, const char *text) {      \
    if (!valid(s) || !mlc_replace(&s->field, text)) return -1; \
    return 0;                                                  \
  }
MLC_TEXT_FIELD(host)
MLC_TEXT_FIELD(login)
MLC_TEXT_FIELD(password)
MLC_TEXT_FIELD(lang)
MLC_TEXT_FIELD(homedir)
#undef MLC_TEXT_FIELD

// File names are written into their fixed fields; a name that does not fit is
// refused rather than cut.
#define MLC_FILE_FIELD(field)                                  \
  char *mlcsess_##field(mlcsess *s) { return valid(s) ? s->field : nullptr; } \
  int mlcsess_set_##field(mlcsess *s, const char *name) {      \
    if (!valid(s) || !name || std::strlen(name) >= static_cast<size_t>(MLC_FILENAME)) return -1; \
    std::strcpy(s->field, name);                               \
    return 0;                                                  \
  }
MLC_FILE_FIELD(inputfile)
MLC_FILE_FIELD(outputfile)
MLC_FILE_FIELD(userfile)
#undef MLC_FILE_FIELD

std::uint32_t mlcsess_server_version(mlcsess *s) { return valid(s) ? s->server_version : 0; }
int mlcsess_set_server_version(mlcsess *s, std::uint32_t version) {
  if (!valid(s)) return -1;
  s->server_version = version;
  return 0;
}

// The highest position can be set to any number, so the array bound is tested separately.
char *mlcsess_argtab(mlcsess *s, int pos) {
  if (!valid(s) || pos < 0 || pos > s->max_pos || pos >= MLC_MAXARGS) return nullptr;
  return s->argtab[pos];
}

// Changes neither the word count nor the highest position; the caller sets those. A failed copy
// leaves the earlier words already replaced, and slots from count on keep what they held.
int mlcsess_set_argtab(mlcsess *s, char **words, int count) {
  if (!valid(s) || count < 0 || count > MLC_MAXARGS || (count && !words)) return -1;
  for (int i = 0; i < count; ++i)
    if (!mlc_replace(&s->argtab[i], words[i])) return -1;
  return 0;
}
