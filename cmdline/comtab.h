// The command table of okuc: one row per object and action word pair naming the
// handler, the usage printer, the parameter table and the help key; the handlers
// and usage printers the rows name; the scan, check and lookup of a command line.
#pragma once
#include <cstdint>

#include "cmdline/cmdobj.h"

struct mlcprop;

struct mlc_command {
  const char *object;
  const char *action;
  std::int32_t data_flag;    // 1: object data from -I or "-", parameters from -D only
  std::int32_t no_output;    // 1: the handler prints its own results
  mlc_func func;
  mlc_func usage;
  const mlcprop *proptab;
  const char *helpkey;
};

extern const mlc_command mlc_command_tab_1[];  // servers below 2817
extern const mlc_command mlc_command_tab_2[];  // servers from 2817 on
constexpr int MLC_COMMAND_ROWS = 84;
constexpr std::uint32_t MLC_TAB2_VERSION = 2817;

// Word tables, each ended by null.
extern const char *const optab[];
extern const char *const objtab[];
extern const char *const actab[];
extern const char *const comtab[];

// Debug commands.
int mlc_debugwho(mlcobj *o);
int mlc_debuginput(mlcobj *o);
int mlc_debugerrors(mlcobj *o);

// Reads OKUC_USE_CURSES, OKUC_USE_NOINFO and OKUC_USE_MOREINFO into the state.
int mlc_load_envvar(mlcobj *o);
int mlc_load_option(mlcobj *o);
int mlc_check_option(mlcobj *o);
const mlc_command *mlc_block(mlcobj *o, const char *object, const char *action);
int mlcobj_set_block(mlcobj *o);
int mlc_getposition(const char *word, int mode);
int mlc_getposition_from(const char *word, int mode, int start);
// Copies the word at the position into buffer (size bytes); -1 when it does not fit.
int mlc_getargvalue(int pos, char *buffer, int size, int mode, int count);
// A new null-ended array of copied words (free with mlc_free_list).
int mlc_retreive_list(mlcobj *o, char ***out, int kind);
void mlc_free_list(char **list);
