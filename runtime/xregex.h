// Regular expressions of the library's own pattern language: xregcmp compiles a
// pattern into one self-contained block (owned by the caller, freed with xmfree) and
// xregex runs it over a text, copying every group marked "$0" to "$9" into the
// caller's buffer of that number.
#pragma once

// Number of group slots (slot 0 is the whole match, groups are 1 to 39) and of marks.
constexpr int XREG_NSLOTS = 40;
constexpr int XREG_NMARKS = 10;

// A compiled expression: one oku_malloc block holding these fields, directly followed
// by the program bytes (the magic byte 156, then the nodes).
struct xregexp {
  const char *startp[XREG_NSLOTS];  // where the last match (slot 0) / group n began
  const char *endp[XREG_NSLOTS];    // the character after the match / group n
  unsigned char rdex[XREG_NMARKS];  // group number marked "$d", 255 for none
  char regstart;                    // when not 0, every match begins with it
  char reganch;                     // not 0 when a match must begin at the start
  const char *regmust;              // null, or a literal in the program every match holds
  int regmlen;                      // its length
};

// Receives the text of every compile or match error. Starts as bidfunc.
extern void (*pxregexerror)(const char *msg);
// The default error hook: does nothing.
void bidfunc(const char *msg);

// Compiles a pattern. Answers a new block (one allocation) or null after reporting
// the error through pxregexerror; the pattern is read only during the call.
xregexp *xregcmp(const char *pattern);

// Looks for the first match in subject: 1 when found, else 0. Leaves the positions of
// the whole match and of every group in the block's startp/endp slots, which the next
// match with the same block overwrites.
int xregxec(xregexp *prog, const char *subject);

// Matches like xregxec and delivers: for every mark d the pattern carries whose buffer
// d is not null, buffer d receives the group's text and a zero byte (only the zero byte
// when the group took no part or matched nothing). Buffers of marks the pattern does
// not carry are not touched. Each buffer passed MUST hold at least strlen(subject) + 1
// bytes: a group can span the whole subject and nothing is cut.
// Answers null when nothing matches, otherwise a pointer one byte beyond the first
// subject character after the match (callers use it as a yes/no answer).
const char *xregex(xregexp *prog, const char *subject, char *b0 = nullptr,
                   char *b1 = nullptr, char *b2 = nullptr, char *b3 = nullptr,
                   char *b4 = nullptr, char *b5 = nullptr, char *b6 = nullptr,
                   char *b7 = nullptr, char *b8 = nullptr, char *b9 = nullptr);
