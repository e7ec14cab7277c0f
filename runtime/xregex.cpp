// Regular expressions: a two-pass compiler into a byte program and a backtracking
// matcher over it.
//
// Program layout: each node is an opcode byte, a 16-bit big-endian link (distance to
// the next node; backwards for RX_LOOP, 0 for none) and an operand: a zero-terminated
// string for RX_TEXT and the two set kinds, the first node of the alternative or of
// the repeated node for RX_CHOICE, RX_MANY and RX_SOME.
#include "runtime/xregex.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/memory.h"

enum : unsigned char {
  RX_STOP = 0,
  RX_AT_START = 1,
  RX_AT_END = 2,
  RX_ANY = 3,
  RX_IN_SET = 4,
  RX_NOT_IN_SET = 5,
  RX_CHOICE = 6,
  RX_LOOP = 7,
  RX_TEXT = 8,
  RX_EMPTY = 9,
  RX_MANY = 10,
  RX_SOME = 11,
  RX_GROUP_START = 20,  // + group number 1..39
  RX_GROUP_END = 61,    // + group number 1..39
};

static constexpr unsigned char kMagic = 156;
static constexpr unsigned char kNoMark = 255;
// Links are 16 bits wide: a longer program cannot be linked.
static constexpr long kMaxProgram = 65535;
// Bounds on the matcher's recursion (stack bytes below xregxec's frame, whatever a
// frame costs in this build) and on its backtracking (runs of regmatch plus characters
// swept by regrepeat, for one xregxec); beyond either the whole match gives up.
// Patterns such as "(.+)+x" would otherwise take time exponential in the subject's
// length; the system's own patterns stay far below on lines of thousands of bytes.
static constexpr uintptr_t kMaxStack = 1u << 20;
static constexpr long kMaxSteps = 1000000;

// Properties of an atom, piece, alternative or group.
enum {
  WORST = 0,
  HASWIDTH = 1,  // can never match the empty string
  SIMPLE = 2,    // exactly one character: repeated with RX_MANY / RX_SOME
  SPSTART = 4,   // starts with a costly piece ("*" or "?")
};

static const char kMeta[] = "^$.[()|?+*\\";

static bool ismult(char c) { return c == '*' || c == '+' || c == '?'; }

void bidfunc(const char *) {}
void (*pxregexerror)(const char *msg) = bidfunc;

static void regerror(const char *msg) { pxregexerror(msg); }

// Compile state.
static const char *regparse;      // cursor in the pattern
static int regnpar;               // number the next group gets
static unsigned char regdummy;    // sizing sentinel: pass 1 emits here
static unsigned char *regcode;    // emit cursor (== &regdummy while measuring)
static long regsize;              // bytes counted by pass 1
static unsigned char rdex[XREG_NMARKS];  // delivery map being built

// Match state.
static const char *reginput;  // match cursor
static const char *regbol;    // start of the subject
static const char **regstartp;
static const char **regendp;
static uintptr_t regstack;    // stack address at the start of the match
static long regsteps;         // work done by this xregxec (see kMaxSteps)
static bool regabort;         // a fault ended the run: the whole match fails

static unsigned char *program_of(xregexp *r) { return reinterpret_cast<unsigned char *>(r + 1); }

static unsigned char OP(const unsigned char *p) { return p[0]; }
static unsigned char *OPERAND(unsigned char *p) { return p + 3; }
static const char *STRING(unsigned char *p) { return reinterpret_cast<const char *>(p + 3); }

// The node after p, or null.
static unsigned char *regnext(unsigned char *p) {
  if (p == &regdummy) return nullptr;
  unsigned offset = (static_cast<unsigned>(p[1]) << 8) | p[2];
  if (offset == 0) return nullptr;
  return OP(p) == RX_LOOP ? p - offset : p + offset;
}

// ---- Compiling ----

static void regc(unsigned char b) {
  if (regcode != &regdummy)
    *regcode++ = b;
  else
    regsize++;
}

static unsigned char *regnode(unsigned char op) {
  unsigned char *ret = regcode;
  if (ret == &regdummy) {
    regsize += 3;
    return ret;
  }
  *regcode++ = op;
  *regcode++ = 0;
  *regcode++ = 0;
  return ret;
}

// Inserts a node of kind op in front of opnd, moving the operand up by 3 bytes.
static void reginsert(unsigned char op, unsigned char *opnd) {
  if (regcode == &regdummy) {
    regsize += 3;
    return;
  }
  std::memmove(opnd + 3, opnd, static_cast<size_t>(regcode - opnd));
  regcode += 3;
  opnd[0] = op;
  opnd[1] = 0;
  opnd[2] = 0;
}

// Links the last node of the chain that starts at p to val.
static void regtail(unsigned char *p, unsigned char *val) {
  if (p == &regdummy) return;
  unsigned char *scan = p;
  for (unsigned char *t; (t = regnext(scan));) scan = t;
  ptrdiff_t offset = OP(scan) == RX_LOOP ? scan - val : val - scan;
  scan[1] = static_cast<unsigned char>((offset >> 8) & 0xFF);
  scan[2] = static_cast<unsigned char>(offset & 0xFF);
}

// regtail on the operand of a choice node; nothing for other kinds.
static void regoptail(unsigned char *p, unsigned char *val) {
  if (p == &regdummy || OP(p) != RX_CHOICE) return;
  regtail(OPERAND(p), val);
}

static unsigned char *reg(bool paren, int *flagp);

// One atom: a character, a set, an escape, a literal run or a group.
static unsigned char *regatom(int *flagp) {
  unsigned char *ret;
  int flags;
  *flagp = WORST;
  char c = *regparse++;
  switch (c) {
    case '^':
      return regnode(RX_AT_START);
    case '$':
      return regnode(RX_AT_END);
    case '.':
      *flagp |= HASWIDTH | SIMPLE;
      return regnode(RX_ANY);
    case '[': {
      if (*regparse == '^') {
        ret = regnode(RX_NOT_IN_SET);
        regparse++;
      } else {
        ret = regnode(RX_IN_SET);
      }
      if (*regparse == ']' || *regparse == '-') regc(static_cast<unsigned char>(*regparse++));
      while (*regparse != '\0' && *regparse != ']') {
        if (*regparse != '-') {
          regc(static_cast<unsigned char>(*regparse++));
          continue;
        }
        regparse++;
        if (*regparse == ']' || *regparse == '\0') {
          regc('-');
          continue;
        }
        // The range starts after the character before "-" (already a member).
        int from = static_cast<unsigned char>(regparse[-2]) + 1;
        int to = static_cast<unsigned char>(regparse[0]);
        if (from > to + 1) {
          regerror("invalid [] range");
          return nullptr;
        }
        for (; from <= to; ++from) regc(static_cast<unsigned char>(from));
        regparse++;
      }
      regc('\0');
      if (*regparse != ']') {
        regerror("unmatched []");
        return nullptr;
      }
      regparse++;
      *flagp |= HASWIDTH | SIMPLE;
      return ret;
    }
    case '(':
      ret = reg(true, &flags);
      if (!ret) return nullptr;
      *flagp |= flags & (HASWIDTH | SPSTART);
      return ret;
    case '?':
    case '+':
    case '*':
      regerror("?+* follows nothing");
      return nullptr;
    case '\\': {
      char e = *regparse;
      if (e == '\0') {
        regerror("trailing \\");
        return nullptr;
      }
      regparse++;
      switch (e) {
        case 'n': e = '\n'; break;
        case 'r': e = '\r'; break;
        case 't': e = '\t'; break;
        case 'f': e = '\f'; break;
      }
      ret = regnode(RX_TEXT);
      regc(static_cast<unsigned char>(e));
      regc('\0');
      *flagp |= HASWIDTH | SIMPLE;
      return ret;
    }
    default: {
      // Literal run: the callers never hand over the NUL, "|" or ")", so the run has at
      // least this character. A sign after a longer run applies to its last character.
      regparse--;
      size_t len = std::strcspn(regparse, kMeta);
      if (len > 1 && ismult(regparse[len])) len--;
      *flagp |= HASWIDTH;
      if (len == 1) *flagp |= SIMPLE;
      ret = regnode(RX_TEXT);
      while (len--) regc(static_cast<unsigned char>(*regparse++));
      regc('\0');
      return ret;
    }
  }
}

// An atom and its repeat sign.
static unsigned char *regpiece(int *flagp) {
  int flags;
  unsigned char *ret = regatom(&flags);
  if (!ret) return nullptr;
  char op = *regparse;
  if (!ismult(op)) {
    *flagp = flags;
    return ret;
  }
  if (!(flags & HASWIDTH) && op != '?') {
    regerror("*+ operand could be empty");
    return nullptr;
  }
  *flagp = op != '+' ? (WORST | SPSTART) : (WORST | HASWIDTH);

  if (op == '*' && (flags & SIMPLE)) {
    reginsert(RX_MANY, ret);
  } else if (op == '*') {
    // x* becomes a choice of (x, loop back to the choice) or (empty).
    reginsert(RX_CHOICE, ret);
    regoptail(ret, regnode(RX_LOOP));
    regoptail(ret, ret);
    regtail(ret, regnode(RX_CHOICE));
    regtail(ret, regnode(RX_EMPTY));
  } else if (op == '+' && (flags & SIMPLE)) {
    reginsert(RX_SOME, ret);
  } else if (op == '+') {
    // x+ becomes x followed by a choice of (loop back to x) or (empty).
    unsigned char *next = regnode(RX_CHOICE);
    regtail(ret, next);
    regtail(regnode(RX_LOOP), ret);
    regtail(next, regnode(RX_CHOICE));
    regtail(ret, regnode(RX_EMPTY));
  } else {
    // x? becomes a choice of (x) or (empty).
    reginsert(RX_CHOICE, ret);
    regtail(ret, regnode(RX_CHOICE));
    unsigned char *next = regnode(RX_EMPTY);
    regtail(ret, next);
    regoptail(ret, next);
  }
  regparse++;
  if (ismult(*regparse)) {
    regerror("nested *?+");
    return nullptr;
  }
  return ret;
}

// One alternative: a choice node whose operand is the chain of its pieces.
static unsigned char *regbranch(int *flagp) {
  *flagp = WORST;
  unsigned char *ret = regnode(RX_CHOICE);
  unsigned char *chain = nullptr;
  while (*regparse != '\0' && *regparse != '|' && *regparse != ')') {
    int flags;
    unsigned char *latest = regpiece(&flags);
    if (!latest) return nullptr;
    *flagp |= flags & HASWIDTH;
    if (!chain)
      *flagp |= flags & SPSTART;
    else
      regtail(chain, latest);
    chain = latest;
  }
  if (!chain) regnode(RX_EMPTY);
  return ret;
}

// The whole pattern (paren false) or a group with its optional mark.
static unsigned char *reg(bool paren, int *flagp) {
  *flagp = HASWIDTH;
  unsigned char *ret = nullptr;
  int parno = 0;
  if (paren) {
    if (regnpar >= XREG_NSLOTS) {
      regerror("too many ()");
      return nullptr;
    }
    parno = regnpar++;
    ret = regnode(static_cast<unsigned char>(RX_GROUP_START + parno));
  }

  for (bool first = true;; first = false) {
    if (!first) regparse++;  // the "|"
    int flags;
    unsigned char *br = regbranch(&flags);
    if (!br) return nullptr;
    if (ret)
      regtail(ret, br);
    else
      ret = br;
    if (!(flags & HASWIDTH)) *flagp &= ~HASWIDTH;
    *flagp |= flags & SPSTART;
    if (*regparse != '|') break;
  }

  unsigned char *ender =
      regnode(static_cast<unsigned char>(paren ? RX_GROUP_END + parno : RX_STOP));
  regtail(ret, ender);
  for (unsigned char *br = ret; br; br = regnext(br)) regoptail(br, ender);

  if (!paren) {
    if (*regparse != '\0') {  // only a ")" stops the alternatives early
      regerror("unmatched ()");
      return nullptr;
    }
    return ret;
  }
  if (*regparse != ')') {
    regerror("unmatched ()");
    return nullptr;
  }
  regparse++;
  if (*regparse == '$') {
    regparse++;
    if (*regparse < '0' || *regparse > '9') {
      regerror("junk on $x");
      return nullptr;
    }
    int d = *regparse++ - '0';
    if (rdex[d] != kNoMark) {
      regerror("more than 1 $x");
      return nullptr;
    }
    rdex[d] = static_cast<unsigned char>(parno);
  }
  return ret;
}

// Resets the compile state and parses the whole pattern once, emitting at code.
static unsigned char *compile_pass(const char *pattern, unsigned char *code, int *flagp) {
  regparse = pattern;
  regnpar = 1;
  regcode = code;
  std::memset(rdex, kNoMark, sizeof rdex);
  regc(kMagic);
  return reg(false, flagp);
}

xregexp *xregcmp(const char *pattern) {
  if (!pattern) {
    regerror("null argument");
    return nullptr;
  }
  int flags;
  regsize = 0;
  if (!compile_pass(pattern, &regdummy, &flags)) return nullptr;
  if (regsize > kMaxProgram) {
    regerror("expression too big");
    return nullptr;
  }

  auto *r = static_cast<xregexp *>(oku_malloc(static_cast<unsigned>(sizeof(xregexp) + regsize)));
  if (!r) {
    regerror("out of space");
    return nullptr;
  }
  std::memset(r, 0, sizeof *r);
  unsigned char *prog = program_of(r);
  if (!compile_pass(pattern, prog, &flags)) {  // cannot fail where pass 1 did not
    xmfree(r);
    return nullptr;
  }
  std::memcpy(r->rdex, rdex, sizeof rdex);

  unsigned char *scan = prog + 1;  // the first choice node
  if (OP(regnext(scan)) == RX_STOP) {  // one top-level alternative
    scan = OPERAND(scan);
    if (OP(scan) == RX_TEXT)
      r->regstart = STRING(scan)[0];
    else if (OP(scan) == RX_AT_START)
      r->reganch = 1;
    if (flags & SPSTART) {
      // A costly start makes a literal every match holds worth looking for first.
      const char *longest = nullptr;
      size_t len = 0;
      for (; scan; scan = regnext(scan))
        if (OP(scan) == RX_TEXT && std::strlen(STRING(scan)) >= len) {
          longest = STRING(scan);
          len = std::strlen(longest);
        }
      r->regmust = longest;
      r->regmlen = static_cast<int>(len);
    }
  }
  return r;
}

// ---- Matching ----

static int regmatch(unsigned char *prog);

// A fault while matching: reported once, and the whole run fails.
static int regfail(const char *msg) {
  regabort = true;
  regerror(msg);
  return 0;
}

// Counts how many consecutive characters from reginput the one-character node p
// matches, and moves reginput past them.
static int regrepeat(unsigned char *p) {
  const char *scan = reginput;
  const char *opnd = STRING(p);
  switch (OP(p)) {
    case RX_ANY:
      scan += std::strlen(scan);
      break;
    case RX_TEXT:
      while (*scan != '\0' && *opnd == *scan) scan++;
      break;
    case RX_IN_SET:
      while (*scan != '\0' && std::strchr(opnd, *scan)) scan++;
      break;
    case RX_NOT_IN_SET:
      while (*scan != '\0' && !std::strchr(opnd, *scan)) scan++;
      break;
    default:
      return regfail("internal foulup");
  }
  int count = static_cast<int>(scan - reginput);
  regsteps += count;
  reginput = scan;
  return count;
}

// Runs the program from node prog on; 1 when it reaches RX_STOP.
static int regmatch(unsigned char *prog) {
  if (regabort) return 0;
  // The stack grows downwards on every platform this runs on.
  if (regstack - reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > kMaxStack)
    return regfail("recursion too deep");
  if (++regsteps > kMaxSteps) return regfail("too much backtracking");
  unsigned char *scan = prog;
  while (scan) {
    unsigned char *next = regnext(scan);
    unsigned char op = OP(scan);
    switch (op) {
      case RX_AT_START:
        if (reginput != regbol) return 0;
        break;
      case RX_AT_END:
        if (*reginput != '\0') return 0;
        break;
      case RX_ANY:
        if (*reginput == '\0') return 0;
        reginput++;
        break;
      case RX_TEXT: {
        const char *opnd = STRING(scan);
        size_t len = std::strlen(opnd);
        if (std::strncmp(opnd, reginput, len) != 0) return 0;
        reginput += len;
        break;
      }
      case RX_IN_SET:
        if (*reginput == '\0' || !std::strchr(STRING(scan), *reginput)) return 0;
        reginput++;
        break;
      case RX_NOT_IN_SET:
        if (*reginput == '\0' || std::strchr(STRING(scan), *reginput)) return 0;
        reginput++;
        break;
      case RX_EMPTY:
      case RX_LOOP:
        break;
      case RX_CHOICE:
        if (!next || OP(next) != RX_CHOICE) {
          next = OPERAND(scan);  // no alternative: go straight on
          break;
        }
        do {
          const char *save = reginput;
          if (regmatch(OPERAND(scan))) return 1;
          if (regabort) return 0;
          reginput = save;
          scan = regnext(scan);
        } while (scan && OP(scan) == RX_CHOICE);
        return 0;
      case RX_MANY:
      case RX_SOME: {
        if (!next) break;  // reported below as a broken chain
        // Only counts followed by the next literal's first character can succeed.
        char nextch = OP(next) == RX_TEXT ? STRING(next)[0] : '\0';
        int min = op == RX_MANY ? 0 : 1;
        const char *save = reginput;
        int no = regrepeat(OPERAND(scan));
        if (regabort) return 0;
        while (no >= min) {
          if (nextch == '\0' || *reginput == nextch) {
            if (regmatch(next)) return 1;
            if (regabort) return 0;
          }
          no--;
          reginput = save + no;
        }
        return 0;
      }
      case RX_STOP:
        return 1;
      default:
        if (op > RX_GROUP_START && op < RX_GROUP_START + XREG_NSLOTS) {
          // Slots are set on the way back from a successful run: the last pass
          // through a repeated group sets them first and keeps them.
          const char *save = reginput;
          if (!regmatch(next)) return 0;
          if (!regstartp[op - RX_GROUP_START]) regstartp[op - RX_GROUP_START] = save;
          return 1;
        }
        if (op > RX_GROUP_END && op < RX_GROUP_END + XREG_NSLOTS) {
          const char *save = reginput;
          if (!regmatch(next)) return 0;
          if (!regendp[op - RX_GROUP_END]) regendp[op - RX_GROUP_END] = save;
          return 1;
        }
        return regfail("memory corruption");
    }
    scan = next;
  }
  return regfail("corrupted pointers");
}

// Tries a match starting exactly at string.
static int regtry(xregexp *prog, const char *string) {
  reginput = string;
  regstartp = prog->startp;
  regendp = prog->endp;
  for (int i = 0; i < XREG_NSLOTS; ++i) {
    prog->startp[i] = nullptr;
    prog->endp[i] = nullptr;
  }
  if (!regmatch(program_of(prog) + 1)) return 0;
  prog->startp[0] = string;
  prog->endp[0] = reginput;
  return 1;
}

int xregxec(xregexp *prog, const char *subject) {
  if (!prog || !subject) {
    regerror("null parameter");
    return 0;
  }
  if (program_of(prog)[0] != kMagic) {
    regerror("corrupted program");
    return 0;
  }
  if (prog->regmust) {
    const char *s = subject;
    while ((s = std::strchr(s, prog->regmust[0])) != nullptr) {
      if (std::strncmp(s, prog->regmust, static_cast<size_t>(prog->regmlen)) == 0) break;
      s++;
    }
    if (!s) return 0;
  }
  regbol = subject;
  regabort = false;
  regstack = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  regsteps = 0;
  if (prog->reganch) return regtry(prog, subject);
  const char *s = subject;
  if (prog->regstart != '\0') {
    while ((s = std::strchr(s, prog->regstart)) != nullptr && !regabort) {
      if (regtry(prog, s)) return 1;
      s++;
    }
    return 0;
  }
  do {
    if (regtry(prog, s)) return 1;
  } while (*s++ != '\0' && !regabort);
  return 0;
}

const char *xregex(xregexp *prog, const char *subject, char *b0, char *b1, char *b2, char *b3,
                   char *b4, char *b5, char *b6, char *b7, char *b8, char *b9) {
  if (!xregxec(prog, subject)) return nullptr;
  char *bufs[XREG_NMARKS] = {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9};
  for (int d = 0; d < XREG_NMARKS; ++d) {
    int g = prog->rdex[d];
    if (g == kNoMark || !bufs[d]) continue;
    const char *s = g < XREG_NSLOTS ? prog->startp[g] : nullptr;
    const char *e = g < XREG_NSLOTS ? prog->endp[g] : nullptr;
    if (!s || !e || e <= s) {
      bufs[d][0] = '\0';
      continue;
    }
    std::memcpy(bufs[d], s, static_cast<size_t>(e - s));
    bufs[d][e - s] = '\0';
  }
  return prog->endp[0] + 1;
}
