/*
 * Keeps the process-wide language state, with English defaults, and turns a broken-down time into
 * text using it. The selection code in langfiles.cpp repoints the names and time words at pool
 * copies and fills the code-set tables. nlstime reads the name tables at each call, so a new
 * language shows in its next result; the format comes from its caller, not from tdtok.
 */
#include "runtime/langtab.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Language state
// ---------------------------------------------------------------------------

static char default_langue[] = "EN";
static char default_codeset[] = "";
// Both start on static arrays, so their text must not be freed; set_text likewise swaps the
// pointer and leaves the old text alone.
char *nlslangue = default_langue;
char *nlscodeset = default_codeset;

// Indexed by tm_mon, 0 to 11. nlstinit replaces entries one by one, so a shorter list leaves the
// remaining names as they were.
const char *nlsamois[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *nlsmois[12] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
const char *nlsasem[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *nlssem[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// names_of and is_text_word switch on these numbers, so renumber them together. The null name ends
// the search in time_word and must stay last.
nlstok tdtok[] = {
    {"ABB_DATE", 1, "%m-%d-%y"},
    {"FULL_DATE", 2, "%O %d, %A %y"},
    {"ABB_MONTH", 3, nullptr},
    {"FULL_MONTH", 4, nullptr},
    {"ABB_WEEK", 5, nullptr},
    {"FULL_WEEK", 6, nullptr},
    {"TIME", 7, "%H:%M:%S"},
    {"HM_TIME", 12, "%Hh%M"},
    {"STR_OK", 8, "Yy"},
    {"STR_NOT_OK", 9, "Nn"},
    {"SEPMIL", 13, "."},
    {"SEPDEC", 14, ","},
    {"{", 10, nullptr},
    {"}", 11, nullptr},
    {"MDY_DATE", 15, "%O %d, %y"},
    {nullptr, 0, nullptr},
};

unsigned char nistab[1024];
int nismain[1024];
// rddiac fills at most 300 entries after zeroing the table, so the last one stays zero.
nlsdiac tabdiac[301];

char *thelogname = nullptr;
// -1 grants and 0 refuses. Opening usrperm resets this one to 0 before the user's item is sought;
// permset sets all three flags to -1 for the super-user.
int prushellok = -1;
int pruappliok = 0;
int fsuissu = 0;

// ---------------------------------------------------------------------------
// Time formatting
// ---------------------------------------------------------------------------

namespace {
// Appends to the static result, dropping what does not fit.
struct TimeOut {
  char *buf;
  size_t cap;
  size_t len = 0;
  void put(const char *s) {
    for (; s && *s && len + 1 < cap; ++s) buf[len++] = *s;
  }
  void putc(char c) {
    if (len + 1 < cap) buf[len++] = c;
  }
  // v in decimal, zeros after the sign up to width characters in all ("%0*d").
  void num(int v, int width) {
    char digits[12];
    int n = 0;
    // Negating as unsigned keeps the lowest int from overflowing.
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (v < 0) putc('-');
    // The sign counts in the width: -5 on 4 gives one digit, two zeros and "-005".
    for (int pad = width - n - (v < 0 ? 1 : 0); pad > 0; --pad) putc('0');
    while (n > 0) putc(digits[--n]);
  }
};

// Names out of their table's range (a broken-down time not made by the system)
// give no text rather than a read past the table.
const char *name_of(const char *const *table, int n, int idx) { return idx >= 0 && idx < n ? table[idx] : ""; }
}  // namespace

char *nlstime(const struct tm *t, const char *format) {
  // Shared by all calls: the next one overwrites the text returned before.
  static char result[256];
  TimeOut out{result, sizeof result};
  int year = t->tm_year + 1900;
  // Years outside 1900-2099 keep their real value instead of a wrapped century.
  int yy = ((year % 100) + 100) % 100;
  for (const char *p = format; p && *p; ++p) {
    if (*p != '%') {
      out.putc(*p);
      continue;
    }
    if (!*++p) break;  // a "%" ending the format ends the result
    switch (*p) {
      // The reverse of strftime: for 2005, "%y" gives "2005" and "%Y" gives "05".
      case 'y': out.num(year, 4); break;
      case 'Y': out.num(yy, 2); break;
      case 'm': out.num(t->tm_mon + 1, 2); break;
      case 'd': out.num(t->tm_mday, 2); break;
      case 'H': out.num(t->tm_hour, 2); break;
      case 'M': out.num(t->tm_min, 2); break;
      case 'S': out.num(t->tm_sec, 2); break;
      // Counted from zero, so 1 January gives "000".
      case 'j': out.num(t->tm_yday, 3); break;
      case 'w': out.num(t->tm_wday, 1); break;
      case 'D':
        out.num(t->tm_mon + 1, 2);
        out.putc('/');
        out.num(t->tm_mday, 2);
        out.putc('/');
        out.num(yy, 2);
        break;
      case 'T':
      case 'r':
        out.num(t->tm_hour, 2);
        out.putc(':');
        out.num(t->tm_min, 2);
        out.putc(':');
        out.num(t->tm_sec, 2);
        break;
      case 'A': out.put(name_of(nlssem, 7, t->tm_wday)); break;
      case 'a': out.put(name_of(nlsasem, 7, t->tm_wday)); break;
      case 'O': out.put(name_of(nlsmois, 12, t->tm_mon)); break;
      case 'h': out.put(name_of(nlsamois, 12, t->tm_mon)); break;
      case 'n': out.putc('\n'); break;
      case 't': out.putc('\t'); break;
      // An unknown letter stands for itself, which also makes "%%" a single "%".
      default: out.putc(*p); break;
    }
  }
  // put and putc stop at 255 characters, which leaves room for this terminator.
  result[out.len] = '\0';
  return result;
}
