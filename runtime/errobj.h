// Error objects: what a failing transaction handler records (message table id,
// message code, up to four parameters) so that the common code can turn it into
// the answer's status class and display message; and the table that maps a
// (table id, code) pair to its status class.
#pragma once
#include <cstdint>

struct plist;

// Set in `magic` while an object is initialised; every operation but err_zero and
// err_init refuses an object without it.
constexpr uint32_t ERR_OBJ_MAGIC = 0xCAFEDECA;

// Owned by the caller (a local or a member of its own record).
struct err_obj {
  uint32_t magic;
  int code;        // message code within its table
  int msg_id;      // message-table id, 1 to 46
  plist *params;   // one element per parameter, newest first
};

// Parameter types: the value of a type-0 parameter is the address of a 32-bit
// integer, that of a type-1 parameter a text.
constexpr int ERR_PARAM_INT = 0;
constexpr int ERR_PARAM_TEXT = 1;

// Every operation answers -1 for success and 0 for failure; a refused object is
// left unchanged.

// Sets all four fields to 0.
int err_zero(err_obj *obj);
// On an object carrying the magic: empties its parameters. Otherwise: zeroes it,
// sets the magic and gives it a new empty parameter list.
int err_init(err_obj *obj);
// Frees the parameter list and zeroes the object (it must be initialised again).
int err_free(err_obj *obj);
// Empties the parameters and sets code and table id.
int err_seterrcode(err_obj *obj, int code, int msg_id);
// Adds a parameter in front of the others: type 0 reads the 32-bit integer at
// `value`, type 1 takes the text (at most 1023 characters are kept).
int err_addparam(err_obj *obj, const void *value, int type);
// Fills types[i] and values[i] for each parameter, newest first: an integer as its
// 32-bit pattern (-1 gives 0xFFFFFFFF), a text as the address of the object's own
// copy. The arrays must have room for err_getnbparams entries.
int err_getparam(err_obj *obj, uintptr_t *values, int *types);
// Number of parameters.
int err_getnbparams(err_obj *obj, int *count);
int err_geterrcode(err_obj *obj, int *code);
int err_getmsgid(err_obj *obj, int *msg_id);

// Status class of message `code` of table `msg_id` into *status (0 success, 1, 2
// the default, and a few others). Fails for a null output, a table id outside 1
// to 46 and a table whose classes are unknown (that last case gives 2 once
// trs_ignore_bad_msg_id has been called).
int trs_err(int code, int msg_id, int *status);
// From now on, for the whole process, unknown tables give class 2.
void trs_ignore_bad_msg_id();
