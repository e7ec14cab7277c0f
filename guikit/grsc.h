// Resource files: where they are found and in which order they are read, the
// text and compact forms of their keywords, the top-level reader with INCLUDE and
// preference lines, the prefix of declared names, the conventions every block
// reader follows, and the POINT block. The keyword classifier is shared with the
// preference reader.
#pragma once
#include <cstdio>

#include "guikit/gprf.h"
#include "runtime/lexer.h"

// The file being read, for messages; "??" outside a reading.
extern const char *rsc_filename;
// Put before declared and referenced names; null for none.
extern char *rsc_prefix;
// Set while the patch resource files are read.
extern int is_reading_patch;

// What rsc_read_keyword answers at the end of the file.
constexpr int RSC_EOF = -1;
// Most INCLUDE files open inside one another below the file read first.
constexpr int RSC_MAX_INCLUDE_DEPTH = 16;

// The token number of a word: a reserved word's number (NOM is NAME, 28; a word
// beginning with "{" 36, with "}" 35), 49 for a registered preference keyword
// (then mypref designates it), 55 for any other word, 0 when the keyword table
// cannot be filled.
int mygetlex(const char *word);

// Every resource file of the application, toolkit's and language files first,
// patch files last. -1 when the application's own file was read, else 0.
int read_rsc(const char *appl);
// One resource file, opened as given (search 0) or along the application path.
// -1 when read to its end, 0 when it could not be opened or a block failed (the
// blocks before it stay declared).
int read_rsc_file(const char *path, int search);
// Of a text-form and a compact-form name, the one to read as its path along the
// application path: the compact file unless the text file is more than 10 seconds
// newer. Null when neither is found there. The text lives until the next call.
char *get_newer(const char *text_name, const char *compact_name);
// Puts the prefix before the name just read (in nlsmotlu); a name beginning with
// "$" stays as it is. 0 when the name, prefixed or not, is longer than a word may
// be (nothing is cut), else -1.
int add_prefix();
// The PREFIX keyword: one value, the new prefix, none when empty.
int prf_prefix(prf_arg *args, int count, FILE *fp, const char *mode);
// Registers PREFIX and sets no prefix. -1, or 0.
int init_rsc();

// The lexer's code (MOT_) of the word rsc_read_keyword read last: MOT_WORD for a
// compact keyword; MOT_QUOTED or MOT_NUMBER tell the blocks
// whose lines may begin with a text or where a number is out of place.
extern int rsc_word_code;

// For the block readers. The next keyword, in either form: its token number
// (compact bytes naming no keyword give 55), or RSC_EOF.
int rsc_read_keyword(FILE *fp);
// The opening bracket of a block: 36 when it is there, else the keyword read
// instead (or RSC_EOF).
int rsc_open_bracket(FILE *fp);
// Error recovery: consumes words up to and including a "}" word, or to the end.
void skip_to_next_bracket(FILE *fp);
// A POINT block whose keyword has been read: -1, or 0.
int read_point(FILE *fp);

// Test-only: the object table, the attribute tables and the prefix as at start,
// for a program that reads many resource texts (the fuzz target).
void rsc_reset_for_tests();

// One file's reading: the caller's look-ahead set aside and the back-quote made a
// quote, both put back at the end.
struct rsc_lexer_scope {
  char lookahead = nlscarlu;
  int backquote = nlsgetmotbackquote;
  rsc_lexer_scope() {
    nlscarlu = 0;
    nlsgetmotbackquote = 1;
  }
  ~rsc_lexer_scope() {
    nlscarlu = lookahead;
    nlsgetmotbackquote = backquote;
  }
  rsc_lexer_scope(const rsc_lexer_scope &) = delete;
  rsc_lexer_scope &operator=(const rsc_lexer_scope &) = delete;
};
