// Parameter and result text: the parameter source of a command (-I file, standard
// input or the -D group) read into the data table and the parameter box, and the
// result box written as name=value lines to standard output or the -O file.
#pragma once
#include <cstdio>
#include <string>

#include "cmdline/cmdobj.h"

constexpr int MLC_DATA_MAX = 1024;  // entries of the data table
constexpr int MLC_DWORD_MAX = 640;  // bytes of one -D word, end included

struct mlc_data {
  char *name;
  char *value;
};
extern mlc_data mlc_data_tab[MLC_DATA_MAX];
extern int nb_data_arg;

int mlc_before_func(mlcobj *o);
int mlc_after_func(mlcobj *o);
int mlc_parsefromfile(mlcobj *o);
int mlc_parsefromstdin(mlcobj *o);
int mlc_parsefrom(FILE *stream);
int mlc_parse_line(const char *line);
// Kinds of mlc_getword tokens.
enum : int { MLC_TOK_ERROR = 0, MLC_TOK_END = 1, MLC_TOK_WORD = 2, MLC_TOK_EQUAL = 3, MLC_TOK_BLANK = 4 };
const char *mlc_getword(const char *text, std::string &word, int *length, int *kind);
int mlc_parsefromlc(mlcobj *o, int pos);
int mlc_tabtobox(mlc_argbox *box);
int mlc_parsetofile(mlcobj *o);
// Opens the -O file name with access (O_RDWR or O_WRONLY), created with mode 0660
// and truncated. A symbolic link in the file's place is refused, not followed, so
// that a link planted there cannot turn the write onto another file. The
// descriptor (close-on-exec), or -1 with errno set.
int mlc_open_outputfile(const char *name, int access);
int mlc_parsetostdo(mlcobj *o);
int mlc_parseto(mlcobj *o, int fd);
int free_iotools_resource();
void test_print_data();
int mlc_getline_error();
// Starts a new parse (entry count, open element, line counter).
void mlc_parse_reset();
