// The command object of one okuc run (client handle, command row, the three argument
// boxes, object, action and property words, handler and exception printer) and the
// error objects every failing stage fills: akerr bound to an error table with an
// mlcerr record holding the argument text shown in some messages.
#pragma once
#include <cstdint>
#include <cstdio>

struct okuc_handle;
struct mlc_argbox;
struct mlc_command;
struct mlcobj;

using mlc_func = int (*)(mlcobj *);

constexpr std::int32_t MLCOBJ_MAGIC = 3487;
constexpr std::int32_t AKERR_MAGIC = 3501;
constexpr std::int32_t MLCERR_MAGIC = 3502;
constexpr std::uint16_t AKERR_NONE = 65535;

struct akerr_row {
  std::uint16_t code;
  std::int32_t word;  // 0 in every row
  const char *text;
};

struct akerr {
  std::int32_t magic;
  const akerr_row *table;
  std::uint32_t code;  // module << 16 | error code
  char *comment;
  std::int32_t modify;
  void *blub;          // the module's record (module 1: the mlcerr record)
};

struct mlcerr {
  std::int32_t magic;
  char *argument;
};

struct mlcobj {
  std::int32_t magic;
  okuc_handle *pokuc;
  const mlc_command *block;
  akerr *error;
  mlc_argbox *argbox;
  mlc_argbox *resbox;
  mlc_argbox *filterbox;
  char *object;
  char *type;
  char *property;
  FILE *mystderr;
  mlc_func func;
  mlc_func exception;
};

// The command object of the run; null until main creates it.
extern mlcobj *pmlc;
// The verbose stream: standard error after "verbose", else null.
extern FILE *mystderr;

// The front end's error table, ended by the row of code 65535.
extern const akerr_row mlc_error_tab[];

mlcobj *mlcobj_alloc();
int mlcobj_free(mlcobj *o);
okuc_handle *mlcobj_pokuc(mlcobj *o);
const mlc_command *mlcobj_block(mlcobj *o);
mlc_argbox *mlcobj_argbox(mlcobj *o);
mlc_argbox *mlcobj_resbox(mlcobj *o);
mlc_argbox *mlcobj_filterbox(mlcobj *o);
char *mlcobj_object(mlcobj *o);
char *mlcobj_type(mlcobj *o);
char *mlcobj_property(mlcobj *o);
FILE *mlcobj_mystderr(mlcobj *o);
mlc_func mlcobj_func(mlcobj *o);
mlc_func mlcobj_exception(mlcobj *o);
int mlcobj_error(mlcobj *o);
// A new text (release with std::free) or null.
char *mlcobj_error_string(mlcobj *o);
const char *mlcobj_argerror(mlcobj *o);
const char *mlcobj_comment(mlcobj *o);
int mlcobj_set_pokuc(mlcobj *o, okuc_handle *h);
int mlcobj_set_argbox(mlcobj *o, mlc_argbox *b);
int mlcobj_set_resbox(mlcobj *o, mlc_argbox *b);
int mlcobj_set_filterbox(mlcobj *o, mlc_argbox *b);
int mlcobj_set_mystderr(mlcobj *o, FILE *stream);
int mlcobj_set_func(mlcobj *o, mlc_func f);
int mlcobj_set_exception(mlcobj *o, mlc_func f);
int mlcobj_set_object(mlcobj *o, const char *word);
int mlcobj_set_type(mlcobj *o, const char *word);
int mlcobj_set_property(mlcobj *o, const char *word);
int mlcobj_set_error(mlcobj *o, int code);
int mlcobj_set_moderror(mlcobj *o, int flag);
int mlcobj_set_argerror(mlcobj *o, const char *text);
int mlcobj_set_comerror(mlcobj *o, const char *text);
// Sets the code, reopens the error for changes and optionally sets the argument and
// the comment: what every failing stage does.
void mlcobj_fail(mlcobj *o, int code, const char *argument = nullptr, const char *comment = nullptr);

akerr *akerr_alloc(int module, const akerr_row *table);
int akerr_free(akerr *e, void (*release)(void *));
const akerr_row *akerr_errblock(akerr *e);
std::uint32_t akerr_error(akerr *e);
int akerr_modify(akerr *e);
const char *akerr_comment(akerr *e);
void *akerr_blub(akerr *e);
int akerr_set_tab(akerr *e, const akerr_row *table);
int akerr_set_comment(akerr *e, const char *text);
int akerr_set_modify(akerr *e, int flag);
int akerr_set_blub(akerr *e, void *record);
int akerr_set_error(akerr *e, int code);

akerr *mlcerr_alloc();
int mlcerr_free(akerr *e);
int mlcerr_error(akerr *e);
int mlcerr_set_error(akerr *e, int code);
const char *mlcerr_argument(akerr *e);
int mlcerr_set_argument(akerr *e, const char *text);
const char *mlcerr_comment(akerr *e);
int mlcerr_set_comment(akerr *e, const char *text);
int mlcerr_modify(akerr *e);
int mlcerr_set_modify(akerr *e, int flag);
char *mlcerr_error_string(akerr *e);
