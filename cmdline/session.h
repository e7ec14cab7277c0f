// The command-line session of one okuc run: the copied command-line words and how
// many the scan used, the state bits of the option words seen, the input, output and
// preference files, the login data, the server's version and the exit status.
#pragma once
#include <cstdint>

constexpr std::int32_t MLCSESS_MAGIC = 3499;
constexpr int MLC_MAXARGS = 1024;   // command-line words a session keeps
constexpr int MLC_FILENAME = 512;   // bytes of each file-name field, end included

// State bits.
enum : std::int32_t {
  MLC_ST_BASE = 2,
  MLC_ST_USAGE = 4,
  MLC_ST_GETINFO = 8,
  MLC_ST_CHECKED = 16,
  MLC_ST_OBJECT = 32,
  MLC_ST_ACTION = 64,
  MLC_ST_PROPERTY = 128,
  MLC_ST_PREF = 256,
  MLC_ST_USERID = 512,
  MLC_ST_VERBOSE = 2048,
  MLC_ST_READ = 4096,
  MLC_ST_WRITE = 8192,
  MLC_ST_STDIN = 16384,
  MLC_ST_OUTPUT = 32768,
  MLC_ST_INPUT = 65536,
  MLC_ST_DGROUP = 131072,
  MLC_ST_FILTER = 262144,
  MLC_ST_VALIDATE = 524288,
  MLC_ST_NOINFO = 1048576,
  MLC_ST_MOREINFO = 2097152,
};

struct mlcsess {
  std::int32_t magic;
  std::int32_t used_arg;
  std::int32_t nbarg;
  char *argtab[MLC_MAXARGS];
  std::int32_t state;
  char *host;
  char *login;
  char *password;
  char *lang;
  char *homedir;
  std::int32_t nlpport;
  char *inputfile;
  char *outputfile;
  char *userfile;
  std::int32_t max_pos;
  std::int32_t inputfile_pos;
  std::int32_t outputfile_pos;
  std::int32_t usage_mode;
  std::uint32_t server_version;
  std::int32_t exit_status;
};

// The session of the run; null until main creates it.
extern mlcsess *psess;

mlcsess *mlcsess_alloc();
int mlcsess_free(mlcsess *s);

int mlcsess_used_arg(mlcsess *s);
int mlcsess_set_used_arg(mlcsess *s, int n);
int mlcsess_nbarg(mlcsess *s);
int mlcsess_set_nbarg(mlcsess *s, int n);
// The word at the position, null beyond the highest position.
char *mlcsess_argtab(mlcsess *s, int pos);
// Copies count words (-1 when there are more than the session keeps).
int mlcsess_set_argtab(mlcsess *s, char **words, int count);
int mlcsess_state(mlcsess *s);
int mlcsess_set_state(mlcsess *s, int state);
char *mlcsess_host(mlcsess *s);
int mlcsess_set_host(mlcsess *s, const char *text);
char *mlcsess_login(mlcsess *s);
int mlcsess_set_login(mlcsess *s, const char *text);
char *mlcsess_password(mlcsess *s);
int mlcsess_set_password(mlcsess *s, const char *text);
char *mlcsess_lang(mlcsess *s);
int mlcsess_set_lang(mlcsess *s, const char *text);
char *mlcsess_homedir(mlcsess *s);
int mlcsess_set_homedir(mlcsess *s, const char *text);
int mlcsess_nlpport(mlcsess *s);
int mlcsess_set_nlpport(mlcsess *s, int port);
// The file-name setters refuse (-1) a name that does not fit the field.
char *mlcsess_inputfile(mlcsess *s);
int mlcsess_set_inputfile(mlcsess *s, const char *name);
char *mlcsess_outputfile(mlcsess *s);
int mlcsess_set_outputfile(mlcsess *s, const char *name);
char *mlcsess_userfile(mlcsess *s);
int mlcsess_set_userfile(mlcsess *s, const char *name);
int mlcsess_max_pos(mlcsess *s);
int mlcsess_set_max_pos(mlcsess *s, int pos);
int mlcsess_inputfile_pos(mlcsess *s);
int mlcsess_set_inputfile_pos(mlcsess *s, int pos);
int mlcsess_outputfile_pos(mlcsess *s);
int mlcsess_set_outputfile_pos(mlcsess *s, int pos);
int mlcsess_usage_mode(mlcsess *s);
int mlcsess_set_usage_mode(mlcsess *s, int mode);
std::uint32_t mlcsess_server_version(mlcsess *s);
int mlcsess_set_server_version(mlcsess *s, std::uint32_t version);
int mlcsess_exit_status(mlcsess *s);
int mlcsess_set_exit_status(mlcsess *s, int status);
