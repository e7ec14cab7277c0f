// Replay of transactions from a description file: a one-connection service started
// with "-acxfile <file>" runs the transactions written there through its own
// handlers, on a session whose connection never touches a network; what the handlers
// send is printed on the standard output in the dump form of dts_display.
#pragma once
#include <cstdio>

#include "acx/session.h"

// Room of the reader's word buffer (words hold at most ACX_WORD_MAX characters;
// longer ones are cut, with a warning in the log).
constexpr int ACX_WORD_SIZE = 1024;
constexpr int ACX_WORD_MAX = ACX_WORD_SIZE - 1;

// Results of getword.
enum : int { ACX_WORD_END = 0, ACX_WORD = 1, ACX_WORD_LBRACKET = 2, ACX_WORD_RBRACKET = 3 };

// Results of parse_one_item.
enum : int {
  ACX_ITEM_EOF = 1,
  ACX_ITEM_ERROR = 2,
  ACX_ITEM_LOGIN = 3,
  ACX_ITEM_NODE = 4,
  ACX_ITEM_PASSWORD = 5,
  ACX_ITEM_SERVER = 6,
  ACX_ITEM_TRANSACTION = 7,
  ACX_ITEM_VECTOR = 8,
  ACX_ITEM_PORT = 9,
  ACX_ITEM_LANG = 10,
};

// Detail codes of a syntax error (texts through acx_detail_str).
enum : int {
  ACX_DETAIL_NONE = 0,
  ACX_DETAIL_BRACKET = 1,     // "Badly placed bracket"
  ACX_DETAIL_NONODE = 2,      // "Don't have node name"
  ACX_DETAIL_NOSERVER = 3,    // "Don't have server name"
  ACX_DETAIL_NOTRANS = 4,     // "Don't have transaction name"
  ACX_DETAIL_NOLEFT = 5,      // "Expecting left bracket"
  ACX_DETAIL_NORIGHT = 6,     // "Expecting right bracket"
  ACX_DETAIL_NOBRACKET = 7,   // "Not expecting a bracket"
  ACX_DETAIL_KEYWORD = 8,     // "Unknown keyword"
};

// One argument read for the vector being read.
struct acx_arg {
  int type;       // DTS_* code
  void *value;    // pool block, list or element; null for DTS_NOT_AN_ARG
  acx_arg *next;  // next argument in file order
};

// One vector read from the file (the arrays are null when it has no argument).
struct acx_replay_vector {
  int argc;
  void **values;
  int *types;
  int last;
};

// Reader state, process-wide: one replay at a time.
extern char cur_word[ACX_WORD_SIZE];  // the word just read
extern int cur_char;                  // look-ahead of the word reader; 0 none
extern int acx_line_num;              // line of the reader, from 1
extern int parse_detail;              // detail code of the last syntax error
extern acx_arg *argv_stack;           // arguments read so far for the vector being read

// Replays the description in argv[2] ("-" or fewer than three arguments: the
// standard input); envp is not used. -1 when the whole description was replayed; 0
// on the first failure, which is reported on the standard error ("Syntax error on
// ..." and "Error: <acx_errmsg>.") and in the log; handlers that already ran stay done.
int acx_debug(int argc, char **argv, char **envp);
// Text of a detail code ("" for 0, "0x%02x" in a static buffer for an unknown one).
const char *acx_detail_str(int detail);

// The next word into cur_word: ACX_WORD_END at the end of the input, else
// ACX_WORD or a bracket.
int getword(FILE *f);
// The next item; a keyword's value word is copied into value (ACX_WORD_SIZE bytes), a
// vector into vec (the caller owns it). ACX_ITEM_ERROR leaves acx_errno 5 (syntax,
// parse_detail tells), 17, 12 or 19.
int parse_one_item(FILE *f, char *value, acx_replay_vector *vec);
// A vector block into vec; -1 or 0 (errors as parse_one_item).
int get_vector(FILE *f, acx_replay_vector *vec);
// A list block into a new list / an element block into elem; -1 or 0.
int get_list(FILE *f, plist **list);
int get_elem(FILE *f, plist_elem *elem);
// Appends one argument to argv_stack. -1, or 0 with acx_errno 12 (the value is then
// released).
int add_arg(int type, void *value);
