/*
 * Decides whether a remote user may use a service and gives the process the matching local
 * identity. scan_lines and read_word cut the rule files into lines and words; nlp_auth1 takes the
 * verdict of the first line that matches, and nlp_proxy1 the first mapping. doproxauth runs the
 * two in that order and turns the names into ids, which nlp_impersonnate then applies to the
 * process. These four answer -1 for yes and 0 for no, and each caller that fails overwrites
 * nl_line with its own point, so the outermost step is the one left there.
 */
#include "nlp/access.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "nlp/nlpsettings.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"

namespace {

constexpr int M_ACCESS = 2027;
constexpr int PATH_ROOM = 1024;
constexpr int LINE_ROOM = 1024;  // a line is read in pieces of at most 1023 characters

// One word read by read_word: where reading goes on (null: no word) and the
// separator that was consumed after it ('\0' when none).
struct Word {
  char *next;
  char sep;
};

bool ends_word(char c, const char *seps) {
  // The terminator is tested before seps because strchr also finds the '\0' that ends seps.
  return c == '\0' || c == '#' || c == '\n' || c == ' ' || c == '\t' || (seps && std::strchr(seps, c));
}

// Cuts one word and says where the next call goes on. For "hosta[1] bob" with seps "[" the word is
// "hosta", sep is '[' and next points at "1] bob"; reading that with "]" gives "1" and leaves "
// bob". The end of the text is tested before blanks are skipped, so a line of blanks alone gives
// an empty word with a non-null next.
Word read_word(char *pos, char *word, const char *seps) {
  *word = '\0';
  if (!pos || *pos == '\0' || *pos == '#' || *pos == '\n') return {nullptr, '\0'};
  while (*pos == ' ' || *pos == '\t') ++pos;
  char *end = pos;
  while (!ends_word(*end, seps)) ++end;
  std::memcpy(word, pos, static_cast<size_t>(end - pos));
  word[end - pos] = '\0';
  if (seps) {
    char *after = end;
    while (*after == ' ' || *after == '\t') ++after;
    // Blanks before a separator are swallowed with it, so "hosta , bob" reads like "hosta, bob".
    // The '\0' test is needed because strchr would match the terminator of seps.
    if (*after != '\0' && std::strchr(seps, *after)) return {after + 1, *after};
  }
  // One character past the end, but never past the text's terminator.
  return {*end == '\0' ? end : end + 1, '\0'};
}

// The caller's source-port condition of a flag word: 1 the line applies, 0 it does
// not, -1 the flag is neither "1" nor "0" (its first character decides).
int port_condition(const char *flag, int resvport) {
  // With a reserved caller port, "1" gives 1 and "0" gives 0; with an ordinary port the two
  // answers swap.
  if (flag[0] == '1') return resvport ? 1 : 0;
  if (flag[0] == '0') return resvport ? 0 : 1;
  return -1;
}

void copy_name(char *dst, const char *src) {
  std::size_t n = std::strlen(src);
  // Longer names are cut to 1023 characters, so that with the terminator they fit the 1024-byte
  // buffers the callers pass.
  if (n >= 1024) n = 1023;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// Reads the file line by line (pieces of at most 1023 characters, each counted as
// a line) and hands each to fn with its number until fn answers non-zero.
template <class Fn>
int scan_lines(std::FILE *f, Fn fn) {
  char line[LINE_ROOM];
  int lineno = 0;
  while (std::fgets(line, sizeof line, f)) {
    ++lineno;
    // Zero means "go on", so a line that does not match and a line with a syntax error are both
    // passed over, and the first non-zero answer ends the scan.
    if (int r = fn(line, lineno)) return r;
  }
  return 0;
}

}  // namespace

char *memgetmot(char *pos, char *word, const char *seps) { return read_word(pos, word, seps).next; }

int matchword(const char *list, const char *value) {
  std::string_view l(list), v(value);
  // The star counts only as the whole list; in "a|*" it is an ordinary alternative that matches
  // just the text "*".
  if (l == "*") return -1;
  for (;;) {
    std::size_t bar = l.find('|');
    // Without a bar, find gives npos and substr takes all that is left, so the last alternative
    // needs no separate case. For "a|b" and the value "b", the first turn compares "a", drops
    // "a|", and the second compares "b".
    if (l.substr(0, bar) == v) return -1;
    if (bar == std::string_view::npos) return 0;
    l.remove_prefix(bar + 1);
  }
}

std::FILE *fopenproxauthfile(const char *service, const char *kind) {
  if (!dirnlp || !kind) return nullptr;
  if (!service) service = "";
  // The 9 covers '/', '_', ".cfg" and the terminator, 7 characters, with two to spare, so neither
  // path below is cut short.
  if (std::strlen(dirnlp) + std::strlen(kind) + std::strlen(service) + 9 > PATH_ROOM) return nullptr;
  char path[PATH_ROOM];
  // A service name comes from the peer: it never steers the path out of the daemon
  // directory.
  if (*service && !std::strchr(service, '/')) {
    std::snprintf(path, sizeof path, "%s%c%s_%s.cfg", dirnlp, '/', kind, service);
    // The service's own file replaces the general one and is not merged with it: once it opens,
    // rules in "<kind>.cfg" are not consulted for this service.
    if (std::FILE *f = std::fopen(path, "r")) return f;
  }
  std::snprintf(path, sizeof path, "%s%c%s.cfg", dirnlp, '/', kind);
  return std::fopen(path, "r");
}

// Refuses unless a line grants. Traced for service "backup", host "hosta", user "ann" and a
// reserved port, the line "backup.x ALLOW hosta[1] bob|ann" gives the service word "backup", a
// second word "x" that must be present but is not compared, verdict 1, a matching host, a port
// condition that holds and a matching user, so the scan ends with 1.
int nlp_auth1(const char *service, const char *rhost, const char *ruser, int resvport) {
  OKU_LOG_FUNCTION();
  OKU_LOG(40, M_ACCESS, 10, "nlp_auth1(host='%s',ruser='%s',service='%s',rresvport=%d)", rhost, ruser, service,
          resvport);
  std::FILE *f = fopenproxauthfile(service, "auth");
  if (!f) {
    nl_line = 300;
    OKU_LOG(40, M_ACCESS, 20, "nlp_auth1: Internal error: Access denied to service");
    return 0;
  }
  auto syntax = [&](int lineno, const char *detail) {
    OKU_LOG(10, M_ACCESS, 30, "Warning, syntax error in auth file for service '%s' line %d (%s)", service, lineno,
            detail);
    return 0;
  };
  char word[LINE_ROOM];
  // 1 the first matching line grants, 2 it refuses, 0 no line matched.
  int decision = scan_lines(f, [&](char *line, int lineno) -> int {
    Word w = read_word(line, word, ".");
    // The service is compared first, so syntax warnings appear only for lines that concern this
    // service.
    if (!w.next || !matchword(word, service)) return 0;
    w = read_word(w.next, word, nullptr);
    if (!w.next) return syntax(lineno, "Missing services list");
    w = read_word(w.next, word, nullptr);
    if (!w.next) return syntax(lineno, "Missing ALLOW/DENY");
    // The verdict is only remembered here; it takes effect once host, port and user have matched
    // too, which lets a later line decide when one of them does not.
    int verdict;
    if (std::strcmp(word, "ALLOW") == 0)
      verdict = 1;
    else if (std::strcmp(word, "DENY") == 0)
      verdict = 2;
    else
      return syntax(lineno, "Missing ALLOW/DENY, line skipped");
    w = read_word(w.next, word, "[");
    if (!w.next) return syntax(lineno, "Missing host spec");
    if (!matchword(word, rhost)) return 0;
    // The bracket is optional: a line without it applies to reserved and ordinary source ports
    // alike.
    if (w.sep == '[') {
      w = read_word(w.next, word, "]");
      if (!w.next) return syntax(lineno, "Bad resvport spec");
      int cond = port_condition(word, resvport);
      if (cond < 0) return syntax(lineno, "Reserved port must be '1' or '0'");
      if (cond == 0) return 0;
    }
    w = read_word(w.next, word, nullptr);
    if (!w.next) return syntax(lineno, "Missing user spec");
    return matchword(word, ruser) ? verdict : 0;
  });
  std::fclose(f);
  if (decision == 0) {
    // 300 marks a file that could not be opened and 302 a file with no matching line; a DENY line
    // sets no point here.
    nl_line = 302;
    OKU_LOG(40, M_ACCESS, 40, "nlp_auth1: Internal error: Access denied to service");
    return 0;
  }
  if (decision == 1) {
    OKU_LOG(40, M_ACCESS, 50, "nlp_auth1: Access granted to service");
    return -1;
  }
  OKU_LOG(40, M_ACCESS, 60, "nlp_auth1: Access denied to service");
  return 0;
}

int nlp_proxy1(const char *rhost, int resvport, const char *service, const char *ruser, char *luser,
               char *lgroup) {
  OKU_LOG_FUNCTION();
  OKU_LOG(40, M_ACCESS, 70, "nlp_proxy1(host='%s',ruser='%s',service='%s',rresvd=%d)", rhost, ruser, service,
          resvport);
  // The defaults are filled in even though the answer is 0, so both buffers hold valid text on
  // every return.
  auto no_mapping = [&](int point) {
    nl_line = point;
    std::strcpy(luser, "nobody");
    std::strcpy(lgroup, "nogroup");
    OKU_LOG(40, M_ACCESS, 80, "nlp_proxy1: using default value: user='%s', group='%s'", luser, lgroup);
    return 0;
  };
  std::FILE *f = fopenproxauthfile(service, "proxy");
  if (!f) return no_mapping(179);
  auto syntax = [&](int lineno, const char *detail) {
    OKU_LOG(10, M_ACCESS, 90, "Warning, syntax error in proxy file for service '%s' line %d(%s)", service, lineno,
            detail);
    return 0;
  };
  char word[LINE_ROOM];
  // Two line forms are read: "[backup,1] hosta, bob store,staff" limits the mapping to a service
  // and a port kind, while "hosta, bob store,staff" holds for any. Both seps are needed for the
  // first word, since it may be "[backup" ended by ',' or ']', or a plain host ended by ','.
  int found = scan_lines(f, [&](char *line, int lineno) -> int {
    Word w = read_word(line, word, "],");
    if (!w.next || word[0] == '\0') return 0;
    if (word[0] == '[') {
      // A lone "[" means the service was left empty, as in "[]" or "[,1]", and the line then
      // applies to every service.
      if (word[1] != '\0' && !matchword(word + 1, service)) return 0;
      if (w.sep == ',') {
        w = read_word(w.next, word, "]");
        if (!w.next) return 0;
        int cond = port_condition(word, resvport);
        if (cond < 0) return syntax(lineno, "Reserved port must be '1' or '0'");
        if (cond == 0) return 0;
      }
      if (w.sep != ']') return syntax(lineno, "Missing ']'");
      w = read_word(w.next, word, ",");
      if (!w.next) return syntax(lineno, "Missing remote host spec");
    }
    // Both forms meet here with the host in word and its separator in w.sep.
    if (w.sep != ',') return syntax(lineno, "Missing remote host spec");
    if (!matchword(word, rhost)) return 0;
    w = read_word(w.next, word, nullptr);
    if (!w.next) return syntax(lineno, "Missing remote user spec");
    if (!matchword(word, ruser)) return 0;
    w = read_word(w.next, word, ",");
    if (!w.next) return syntax(lineno, "Missing local user spec");
    copy_name(luser, word[0] == '*' ? ruser : word);
    char group[LINE_ROOM];
    // A missing group becomes "", which doproxauth takes as keeping the user's own primary group.
    copy_name(lgroup, read_word(w.next, group, nullptr).next ? group : "");
    return 1;
  });
  std::fclose(f);
  if (!found) return no_mapping(182);
  OKU_LOG(40, M_ACCESS, 100, "nlp_proxy1: user='%s', group='%s'", luser, lgroup);
  return -1;
}

int doproxauth(std::uint16_t *err, const char *service, const char *rhost, const char *ruser, int resvport,
               uid_t *uid, gid_t *gid) {
  OKU_LOG_FUNCTION();
  *uid = static_cast<uid_t>(-1);
  *gid = static_cast<gid_t>(-1);
  *err = NLE_AUTHFAIL;
  char luser[1024], lgroup[1024];
  auto denied = [&](int point) {
    nl_line = point;
    OKU_LOG(10, M_ACCESS, 110, "doproxauth: Access denied to user '%s' calling from host '%s'", ruser, rhost);
    return 0;
  };
  // *err is set ahead of each step to the code its failure should give, so the early returns need
  // not set it.
  if (!nlp_auth1(service, rhost, ruser, resvport)) return denied(385);
  *err = NLE_NOUSER;
  // The "nobody" defaults of nlp_proxy1 are not used as an identity here: no mapping means
  // refusal.
  if (!nlp_proxy1(rhost, resvport, service, ruser, luser, lgroup)) return denied(388);
  // A mapping without a local user maps nobody: it would leave the ids unset.
  const passwd *pw = luser[0] ? getpwnam(luser) : nullptr;
  if (!pw) {
    OKU_LOG(10, M_ACCESS, 120, "doproxauth: Error: user '%s' unknown", luser);
    return denied(398);
  }
  *uid = pw->pw_uid;
  *gid = pw->pw_gid;
  if (lgroup[0]) {
    const group *gr = getgrnam(lgroup);
    if (!gr) {
      OKU_LOG(10, M_ACCESS, 130, "doproxauth: Error: group '%s' unknown", lgroup);
      return denied(414);
    }
    *gid = gr->gr_gid;
  }
  OKU_LOG(40, M_ACCESS, 140, "doproxauth: OK ('%s','%s')->user '%s', group '%d'", ruser, rhost, luser,
          static_cast<int>(*gid));
  return -1;
}

int nlp_impersonnate(std::uint16_t *err, const char *service, const char *rhost, const char *ruser,
                     int resvport) {
  OKU_LOG_FUNCTION();
  auto failed = [](int point) {
    nl_line = point;
    OKU_LOG(10, M_ACCESS, 150, "impersonnate error");
    return 0;
  };
  uid_t uid;
  gid_t gid;
  // doproxauth has already set *err on failure, so its code passes through to the caller
  // unchanged.
  if (!doproxauth(err, service, rhost, ruser, resvport, &uid, &gid)) return failed(450);
  *err = NLE_ACCESS;

  // What the process runs as now, to put back when a later switch fails.
  const bool root = geteuid() == 0;
  const gid_t old_rgid = getgid(), old_egid = getegid();
  std::vector<gid_t> old_groups;
  if (root) {
    // A size of zero makes getgroups return only the count. The list is read before anything is
    // switched, so a failure here leaves the process as it was.
    int n = getgroups(0, nullptr);
    if (n < 0) return failed(453);
    old_groups.resize(static_cast<size_t>(n));
    if (n > 0 && getgroups(n, old_groups.data()) < 0) return failed(453);
  }
  // Restores groups and group ids while the process still has its old user; this works because the
  // user is switched last.
  auto put_back = [&] {
    if (root) setgroups(old_groups.size(), old_groups.data());
    setregid(old_rgid, old_egid);
  };

  // Root's own supplementary groups must not follow the service: the mapped user's
  // groups replace them, or the one group when the user has no entry to read them from.
  if (root) {
    const passwd *pw = getpwuid(uid);
    int r = pw ? initgroups(pw->pw_name, gid) : setgroups(1, &gid);
    if (r != 0) return failed(453);
  }
  // Groups and group must change before the user: after setuid gives up root, the process may no
  // longer set them. Without root, setgid and setuid succeed only for ids the process already
  // holds as real or saved.
  if (setgid(gid) != 0) {
    put_back();
    return failed(453);
  }
  // Called by root, setuid replaces the real, effective and saved user ids together, so there is
  // no way back once it succeeds.
  if (setuid(uid) != 0) {
    put_back();
    return failed(454);
  }
  OKU_LOG(40, M_ACCESS, 160, "impersonnate OK");
  *err = NR_OK;
  return -1;
}
