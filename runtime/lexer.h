// Word lexer: the four tokenizers that read the system's keyword, resource,
// preference and property-list files, the quoting of values for those files, and
// the language's time and number keywords. All tokenizers share one process-wide
// state: a program reads one text at a time, and every reader sets nlscarlu to 0
// before its first call on a new text.
#pragma once
#include <cstdio>

// A source is a stdio stream, or NLS_MEMSTREAM (runtime/memstream.h) for the
// memory stream: the text from its cursor thenlspc up to and including the NUL at
// nlslimit (that zero byte ends the last token like any other separator).

// Token codes of nlsgetmot, getmot and getqmot.
enum {
  MOT_END = 0,      // end of the source, a zero byte, or a token cut by the end
  MOT_NUMBER = 1,   // digits (getmot: value in nlsnumlu)
  MOT_QUOTED = 2,   // a quoted text, without its quotes
  MOT_WORD = 3,     // a word, a brace, an underscore pair
  MOT_COMMENT = 4,  // "#" and the rest of its line (only with nlsgetmotgetcomment)
  MOT_EMPTYLINE = 5 // an empty line (getqmot with nlsgetmotgetemptyline)
};

// Size of the token buffer: 1023 characters and the terminating zero byte. A
// reader cuts a longer token there (the rest of it is consumed, not returned as
// the next token) and logs the cut at level 10 (module 16, message 10).
#define NLSMOTLU_SIZE 1024

extern char nlsmotlu[NLSMOTLU_SIZE];  // text of the last token
extern char nlscarlu;                 // look-ahead left by the last call, 0 none
extern char nlsstrsep;                // quote character of the last quoted text
extern int nlsnumlu;                  // value of the last number (getmot)
extern int nbmotlu;                   // tokens read so far
extern int nlsmotlucut;               // not 0: the last token was longer than nlsmotlu and cut
extern int nlsgetmotgetcomment;       // not 0: comments are tokens (code 4)
extern int nlsgetmotbackquote;        // not 0: nlsgetmot also quotes with '`'
extern int nlsgetmotgetemptyline;     // not 0: getqmot answers 5 for empty lines
extern int motlutransparent;          // escape mode of quoted texts: 0, -2 or other
extern int cryptrsc;                  // not 0: nlsgetmot reads scrambled quotes

// Tokenizer of resource, preference and time-table files: blanks are bytes up
// to 32 and from 128; "#" comments; a "-" sticks to the next token; numbers;
// quoted texts ('"' or '\'', and '`' under nlsgetmotbackquote; otherwise a back
// quote is a word character) with escapes decoded (see motlutransparent); "{",
// "}" and "_x" tokens; other words. Answers the token code, the text in
// nlsmotlu, the next non-blank character in nlscarlu.
int nlsgetmot(FILE *src);
// Tokenizer of keyword and quoted-value files: numbers in decimal, octal ("0")
// or hexadecimal ("0x") with the value in nlsnumlu; quotes '"', '\'' or '`' with
// escapes kept as written; words end at a tab, line feed, carriage return or
// space. The character ending a token is consumed.
int getmot(FILE *src);
// Tokenizer of property-list files: quoted texts in '"' where a backslash makes
// the next character literal, numbers, words; comments and empty lines as tokens
// when the switches are set. The character ending a token stays in nlscarlu.
int getqmot(FILE *src);
// The next run of blanks (spaces and tabs, stored as spaces) or of other
// characters, with escapes decoded; a line feed or zero byte ends a run and stays
// in nlscarlu for the caller to consume. -1 after a run, 0 at the end.
int nls1getmot(FILE *src);

// The text quoted for a property-list file (each backslash and double quote
// preceded by a backslash), without the surrounding quotes. Returns nlsmotlu when
// the quoted text fits in it; a longer one is never cut: it is returned in a
// larger buffer of this module (nlsmotlu is then left empty), so writers must use
// the returned pointer, not nlsmotlu. Either buffer is overwritten by the next
// call and must not be freed. A null text gives "". Null only on no memory.
char *quotemot(const char *text);

struct htab;
// The language's time and number keywords, indexed by the first getlex.
extern htab *hcnls;

// Token number of a time or number keyword (ABB_DATE 1 ... MDY_DATE 15); 0 when
// unknown or when the table cannot be made. The first call indexes the time-word
// table tdtok into hcnls.
int getlex(const char *keyword);
// Key of a time-word entry (an nlstok): its keyword.
void *gettoknam(void *entry);
// Current value text of a keyword; null when unknown or before the first getlex.
const char *nlsgetval(const char *keyword);
// Stores the first characters of the values of SEPMIL and SEPDEC; each target is
// left as it is when its keyword has no value. -1 when both were found, else 0.
int nlssepar(char *thousands, char *decimal);
// Classifies a reply character: yes when it is one of the characters of STR_OK,
// else no when one of STR_NOT_OK, else yes for dflt -1, no for dflt 0 and other
// for any other dflt.
int nlsyesno(int c, int yes, int no, int dflt, int other);

// The scrambled-quote generator: a non-zero seed restarts the sequence from it
// and answers 0; 0 answers the next value (0 to 65535).
int randadd(int seed);
