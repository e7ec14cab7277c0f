#include "nlp/hostnames.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/nlpsettings.h"
#include "nlp/ports.h"
#include "nlp/reqcodes.h"
#include "runtime/lexer.h"
#include "runtime/log.h"
#include "runtime/memstream.h"
#include "runtime/prefs.h"
#include "runtime/strutil.h"

char *phostfile = nullptr;
int use_default = 1;
int prefs_read = 0;
int nlp_strip_domain = 0;
struct hostent myhostent = {};

namespace {
constexpr int kLookupModule = 2010;
constexpr int kAddrModule = 2030;
constexpr int kPeerModule = 2031;
constexpr int kLocalModule = 2032;

// Limits of one line of the private hosts file; longer lines are skipped and
// names beyond the fifth are ignored.
constexpr size_t kMaxAddrText = 31;
constexpr size_t kMaxNames = 5;
constexpr size_t kMaxName = 255;

// Words of the hosts file line that readhostfile matched last.
struct HostLine {
  std::string addr;
  std::vector<std::string> names;
};
HostLine matched_line;
HostLine my_line;  // the line myhostent was built from

// Storage behind myhostent: the names, the alias vector and the one address word.
std::string my_name;
std::vector<std::string> my_aliases;
std::vector<char *> my_alias_ptrs{nullptr};
uint32_t my_addr;
char *my_addr_list[2] = {nullptr, nullptr};

// The resolver's answer, in the shape of a host entry, kept until the next look-up.
struct hostent sys_hostent = {};
std::string sys_name;
std::vector<uint32_t> sys_addrs;
std::vector<char *> sys_addr_ptrs;
char *sys_no_aliases[1] = {nullptr};

// The addresses found by name while a StartupLookups exists (network order), and
// how many exist; empty and unused otherwise.
int startup_depth = 0;
std::vector<std::pair<std::string, uint32_t>> startup_addrs;

const uint32_t *startup_addr(const char *name) {
  if (startup_depth == 0) return nullptr;
  for (const auto &[known, addr] : startup_addrs)
    if (known == name) return &addr;
  return nullptr;
}

// Local-address cache of is_local_host: count -1 until filled.
constexpr int kMaxLocalAddrs = 20;
uint32_t local_addrs[kMaxLocalAddrs];
int local_addr_count = -1;

struct hostent *fill_sys_entry(const std::string &name, const std::vector<uint32_t> &addrs) {
  sys_name = name;
  sys_addrs = addrs;
  sys_addr_ptrs.clear();
  for (auto &a : sys_addrs) sys_addr_ptrs.push_back(reinterpret_cast<char *>(&a));
  sys_addr_ptrs.push_back(nullptr);
  sys_hostent.h_name = sys_name.data();
  sys_hostent.h_aliases = sys_no_aliases;
  sys_hostent.h_addrtype = AF_INET;
  sys_hostent.h_length = 4;
  sys_hostent.h_addr_list = sys_addr_ptrs.data();
  return &sys_hostent;
}

// The system resolver's IPv4 entry for a name, or null.
struct hostent *resolve_name(const char *name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo *res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return nullptr;
  std::string canon = res->ai_canonname ? res->ai_canonname : name;
  std::vector<uint32_t> addrs;
  for (addrinfo *ai = res; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET || !ai->ai_addr) continue;
    uint32_t a = reinterpret_cast<sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr;
    bool seen = false;
    for (uint32_t b : addrs) seen = seen || b == a;
    if (!seen) addrs.push_back(a);
  }
  freeaddrinfo(res);
  if (addrs.empty()) return nullptr;
  return fill_sys_entry(canon, addrs);
}

// The system resolver's reverse entry for an IPv4 address (network order), or null.
struct hostent *resolve_addr(uint32_t naddr) {
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = naddr;
  char host[NI_MAXHOST];
  if (getnameinfo(reinterpret_cast<sockaddr *>(&sin), sizeof sin, host, sizeof host, nullptr, 0,
                  NI_NAMEREQD) != 0)
    return nullptr;
  return fill_sys_entry(host, {naddr});
}

std::string dotted(uint32_t naddr) {
  char text[INET_ADDRSTRLEN];
  in_addr a{};
  a.s_addr = naddr;
  if (!inet_ntop(AF_INET, &a, text, sizeof text)) return "";
  return text;
}

uint32_t first_addr(const struct hostent *e) {
  uint32_t a = 0;
  std::memcpy(&a, e->h_addr_list[0], 4);
  return a;
}

void lower(char *s) {
  for (; *s; s++) *s = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
}

// Copies text into buf of size bytes, cut to size - 1 characters.
void copy_cut(char *buf, int size, const char *text) {
  if (size <= 0) return;
  std::strncpy(buf, text, static_cast<size_t>(size - 1));
  buf[size - 1] = '\0';
}

// The part of a name from its first "." on, or null.
const char *domain_part(const char *name) { return name ? std::strchr(name, '.') : nullptr; }

// Whole content of a file into `out`; the failure point is left in *point.
bool read_whole(const char *path, std::string &out, int *point) {
  struct stat st {};
  if (stat(path, &st) != 0) {
    OKU_LOG(10, kLookupModule, 20, "Could not stat file '%s'", path);
    *point = 104;
    return false;
  }
  try {
    out.assign(static_cast<size_t>(st.st_size), '\0');
  } catch (...) {
    OKU_LOG(10, kLookupModule, 30, "Can't xmalloc [%d]", static_cast<int>(st.st_size));
    *point = 113;
    return false;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    OKU_LOG(10, kLookupModule, 40, "Can't open [%s]", path);
    *point = 119;
    return false;
  }
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != out.size()) {
    *point = 122;
    return false;
  }
  return true;
}

bool line_blank(char c) { return static_cast<signed char>(c) <= 32; }

// The next word of a line being lexed from `line` into `word`; false at the end.
// The lexer ends a word that starts with a digit at its first other character;
// in this file an unquoted word runs to the next blank, so that a dotted address
// ("127.0.0.1") or a name starting with a digit ("3d.site.test") stays one word.
bool next_line_word(const char *line, std::string &word) {
  int code = nlsgetmot(NLS_MEMSTREAM);
  if (code == MOT_END) return false;
  word = nlsmotlu;
  // The lexer keeps the first character after the digits and the blanks that
  // follow them as its look-ahead: when no blank came between, the word goes on
  // from that character.
  if (code != MOT_NUMBER || !nlscarlu || thenlspc - 2 < line || line_blank(thenlspc[-2])) return true;
  --thenlspc;
  nlscarlu = 0;
  while (thenlspc < nlslimit && !line_blank(*thenlspc)) word.push_back(*thenlspc++);
  return true;
}

// Reads the words of one line (already ended by a NUL at `end`) with the lexer.
// False when the line is to be skipped (fewer than two words or over the limits).
bool read_line_words(char *line, char *end, HostLine &words) {
  thenlspc = line;
  nlslimit = end;
  nlscarlu = 0;
  words.addr.clear();
  words.names.clear();
  std::string word;
  if (!next_line_word(line, words.addr)) return false;
  if (words.addr.size() > kMaxAddrText) return false;
  while (next_line_word(line, word)) {
    if (word.size() > kMaxName) return false;
    if (words.names.size() < kMaxNames) words.names.push_back(word);
  }
  return !words.names.empty();
}
}  // namespace

void readhostprefs() {
  const char *file = nlppref("NLP_HOSTFILE");
  phostfile = (file && *file) ? merge_str(file, nullptr) : nullptr;
  const char *only = nlppref("NLP_ONLYHOSTFILE");
  use_default = !(phostfile && only && std::atoi(only) != 0);
  prefs_read = 1;
}

int readhostfile(const char *name, const char *addr) {
  OKU_LOG(60, kLookupModule, 10, "File for hosts is %s", phostfile ? phostfile : "(null)");
  std::string text;
  int point = 0;
  if (!phostfile || !read_whole(phostfile, text, &point)) {
    nl_line = point;
    return -2;
  }
  // The caller may be in the middle of its own lexing: keep its position.
  char *saved_pc = thenlspc;
  char *saved_limit = nlslimit;
  char saved_car = nlscarlu;
  int saved_comment = nlsgetmotgetcomment;
  nlsgetmotgetcomment = 0;

  text.push_back('\n');
  bool found = false;
  HostLine words;
  for (size_t start = 0; !found && start < text.size();) {
    size_t nl = text.find('\n', start);
    char *line = text.data() + start;
    char *end = text.data() + nl;
    *end = '\0';
    start = nl + 1;
    if (!read_line_words(line, end, words)) continue;
    if (addr && words.addr == addr) found = true;
    if (name)
      for (const auto &n : words.names) found = found || n == name;
  }

  thenlspc = saved_pc;
  nlslimit = saved_limit;
  nlscarlu = saved_car;
  nlsgetmotgetcomment = saved_comment;

  if (found) {
    matched_line = words;
    if (name)
      OKU_LOG(60, kLookupModule, 50, "Found main_name=`%s',# aliases=%d", words.names[0].c_str(),
              static_cast<int>(words.names.size()) - 1);
    else
      OKU_LOG(60, kLookupModule, 60, "Found host address=`%s', # aliases=%d", words.addr.c_str(),
              static_cast<int>(words.names.size()) - 1);
    return -1;
  }
  if (name)
    OKU_LOG(60, kLookupModule, 70, "Host name `%s' not found in host file %s", name, phostfile);
  else
    OKU_LOG(60, kLookupModule, 80, "Host address `%s' not found in host file %s", addr ? addr : "",
            phostfile);
  return 0;
}

void set_myhost() {
  if (matched_line.names.empty()) return;
  // The entry is kept only when the line is the same one: a name listed on two
  // lines must not answer the address of the other line (the forward check of a
  // peer's name would then confirm any address).
  if (myhostent.h_name && my_line.addr == matched_line.addr && my_line.names == matched_line.names)
    return;
  my_line = matched_line;
  my_name = matched_line.names[0];
  my_aliases.assign(matched_line.names.begin() + 1, matched_line.names.end());
  my_alias_ptrs.clear();
  for (auto &a : my_aliases) my_alias_ptrs.push_back(a.data());
  my_alias_ptrs.push_back(nullptr);
  // The file's first column is an address by its place: ALPHA_HOSTS, which says how
  // to read a host text that may be a name, does not apply to it.
  my_addr = std::strcmp(my_line.addr.c_str(), "NOTDEFINED") == 0 ? INADDR_NONE
                                                                   : inet_addr(my_line.addr.c_str());
  my_addr_list[0] = reinterpret_cast<char *>(&my_addr);
  my_addr_list[1] = nullptr;
  myhostent.h_name = my_name.data();
  myhostent.h_aliases = my_alias_ptrs.data();
  myhostent.h_addrtype = AF_INET;
  myhostent.h_length = 4;
  myhostent.h_addr_list = my_addr_list;
}

namespace {
// The private hosts file first (by name or by address text), then the system
// resolver when it may be asked. Null with the failure point in nl_line.
template <typename Resolve>
struct hostent *look_up(const char *name, const char *addr, Resolve resolve, int no_answer,
                        int not_allowed) {
  if (!prefs_read) readhostprefs();
  if (phostfile && readhostfile(name, addr) == -1) {
    set_myhost();
    return &myhostent;
  }
  if (!use_default) {
    nl_line = not_allowed;
    return nullptr;
  }
  struct hostent *e = resolve();
  if (!e) nl_line = no_answer;
  return e;
}

struct hostent *bad_addr(int point, const char *text) {
  nl_line = point;
  OKU_LOG(10, kLookupModule, 140, "Bad end (`%s')", text);
  return nullptr;
}
}  // namespace

StartupLookups::StartupLookups() { ++startup_depth; }

StartupLookups::~StartupLookups() {
  if (--startup_depth == 0) startup_addrs.clear();
}

struct hostent *mygethostbyname(const char *name) {
  if (!name) name = "";
  struct hostent *e = look_up(name, nullptr, [name] { return resolve_name(name); }, 267, 257);
  if (!e) {
    OKU_LOG(10, kLookupModule, 90, "Bad end %s", name);
  } else if (startup_depth > 0 && !startup_addr(name) && e->h_addrtype == AF_INET && e->h_length == 4 &&
             e->h_addr_list && e->h_addr_list[0]) {
    startup_addrs.emplace_back(name, first_addr(e));
  }
  return e;
}

struct hostent *mygethostbyaddr(const void *addr, int len, int family) {
  // Family and length are checked before the address is read, so that a short
  // foreign address is never read past its end.
  if (family != AF_INET) {
    OKU_LOG(10, kLookupModule, 110, "Host is of wrong family %d", family);
    return bad_addr(306, "");
  }
  if (len != 4 || !addr) {
    OKU_LOG(10, kLookupModule, 120, "Host address length is wrong (%d instead of %d)", len, 4);
    return bad_addr(313, "");
  }
  uint32_t naddr = 0;
  std::memcpy(&naddr, addr, 4);
  std::string text = dotted(naddr);
  if (text.empty()) return bad_addr(296, "");
  OKU_LOG(60, kLookupModule, 100, "looking for host with address `%s'", text.c_str());
  struct hostent *e = look_up(nullptr, text.c_str(), [naddr] { return resolve_addr(naddr); }, 322, 321);
  return e ? e : bad_addr(nl_line, text.c_str());
}

uint32_t myinet_addr(const char *text) {
  if (!text || std::strcmp(text, "NOTDEFINED") == 0) {
    nl_line = 36;
    OKU_LOG(50, kAddrModule, 10, "Bad end");
    return INADDR_NONE;
  }
  const char *alpha = nlppref("ALPHA_HOSTS");
  if (alpha && *text && std::strchr(alpha, *text)) {
    nl_line = 38;
    OKU_LOG(50, kAddrModule, 10, "Bad end");
    return INADDR_NONE;
  }
  return inet_addr(text);
}

uint32_t getninaddr(const char *host, uint16_t *err) {
  if (!host || std::strcmp(host, "NOTDEFINED") == 0) {
    OKU_LOG(10, kAddrModule, 40, "getninaddr() : retnon");
    return 0;
  }
  uint32_t a = myinet_addr(host);
  if (a != INADDR_NONE) return a;
  if (const uint32_t *known = startup_addr(host)) {
    OKU_LOG(50, kAddrModule, 30, "obtained address for host %s, expanded format is %s", host,
            dotted(*known).c_str());
    return *known;
  }
  OKU_LOG(50, kAddrModule, 20, "Calling mygethostbyname(%s)", host);
  struct hostent *e = mygethostbyname(host);
  if (!e || !e->h_addr_list || !e->h_addr_list[0]) {
    if (err) *err = NLE_OPENFAIL;
    OKU_LOG(10, kAddrModule, 40, "getninaddr() : retnon");
    return 0;
  }
  a = first_addr(e);
  OKU_LOG(50, kAddrModule, 30, "obtained address for host %s, expanded format is %s", host,
          dotted(a).c_str());
  return a;
}

uint32_t gethinaddr(const char *host, uint16_t *err) {
  uint32_t a = ntohl(getninaddr(host, err));
  if (a == 0) OKU_LOG(10, kAddrModule, 50, "gethinaddr() : retnon");
  return a;
}

int mygethostname(char *buf, int size) {
  OKU_LOG_FUNCTION();
  auto fail = [](int point) {
    nl_line = point;
    OKU_LOG(20, kLookupModule, 290, "Bad end");
    return 0;
  };
  char sysname[256];
  if (size <= 1 || gethostname(sysname, sizeof sysname) != 0) {
    OKU_LOG(50, kLookupModule, 200, "Trouble in gethostname function");
    return fail(358);
  }
  sysname[sizeof sysname - 1] = '\0';
  std::string name = sysname;
  if (!nlp_strip_domain && name.find('.') == std::string::npos) {
    if (struct hostent *e = mygethostbyname(name.c_str())) {
      uint32_t a = first_addr(e);
      if (struct hostent *r = mygethostbyaddr(&a, 4, AF_INET)) {
        if (r->h_name && std::strlen(r->h_name) < static_cast<size_t>(size)) {
          name = r->h_name;
          OKU_LOG(40, kLookupModule, 210, "additional search for FQDN gives: %s", name.c_str());
        }
      }
    }
  }
  copy_cut(buf, size, name.c_str());
  lower(buf);
  if (nlp_strip_domain) {
    if (char *dot = std::strchr(buf, '.')) {
      OKU_LOG(20, kLookupModule, 220, "Warning - domainname %s in host name %s discarded", dot + 1,
              buf);
      *dot = '\0';
    }
  }
  if (const char *wanted = nlppref("NLP_HOSTNAME")) {
    OKU_LOG(40, kLookupModule, 230, "NLP_HOSTNAME: %s", wanted);
    if (std::strlen(wanted) >= static_cast<size_t>(size)) {
      OKU_LOG(20, kLookupModule, 240, "Warning - NLP_HOSTNAME `%s' too long !", wanted);
      return fail(404);
    }
    std::string own = buf;
    uint32_t wanted_addr = gethinaddr(wanted, nullptr);
    if (wanted_addr == 0) {
      OKU_LOG(20, kLookupModule, 250, "Warning ! Could not get internet address for NLP_HOSTNAME `%s'",
              wanted);
    } else if (wanted_addr == gethinaddr(own.c_str(), nullptr)) {
      copy_cut(buf, size, wanted);
    } else {
      OKU_LOG(20, kLookupModule, 260,
              "Warning ! Internet address for NLP_HOSTNAME `%s' different to that of local host `%s'",
              wanted, own.c_str());
    }
  }
  OKU_LOG(60, kLookupModule, 280, "Normal end ('%s')", buf);
  return -1;
}

int mygetdomainname(char *buf, int size) {
  OKU_LOG_FUNCTION();
  auto fail = [](int point) {
    nl_line = point;
    OKU_LOG(10, kLookupModule, 390, "Bad end");
    return 0;
  };
  if (size <= 0) return 0;
  std::string domain;
  if (const char *pref = nlppref("NLP_DOMAINNAME")) {
    if (std::strlen(pref) >= static_cast<size_t>(size)) {
      OKU_LOG(10, kLookupModule, 300, "domain name from NLP_DOMAINNAME too long");
      return fail(469);
    }
    domain = pref;
  } else {
    char sysdomain[256];
    if (getdomainname(sysdomain, sizeof sysdomain) != 0) {
      OKU_LOG(50, kLookupModule, 310, "Trouble in getdomainname function");
      return fail(479);
    }
    sysdomain[sizeof sysdomain - 1] = '\0';
    // An unset domain reads "(none)" on this system.
    if (std::strcmp(sysdomain, "(none)") == 0) sysdomain[0] = '\0';
    if (*sysdomain) {
      OKU_LOG(40, kLookupModule, 320, "getdomainname returned: %s", sysdomain);
      if (std::strlen(sysdomain) >= static_cast<size_t>(size)) {
        OKU_LOG(10, kLookupModule, 330, "domain name from getdomainname too long");
        return fail(482);
      }
      domain = sysdomain;
    } else {
      OKU_LOG(40, kLookupModule, 340, "getdomainname returned no domain");
      char sysname[256];
      if (gethostname(sysname, sizeof sysname) != 0) {
        return fail(497);
      }
      sysname[sizeof sysname - 1] = '\0';
      if (const char *dot = std::strchr(sysname, '.')) {
        if (std::strlen(dot + 1) >= static_cast<size_t>(size)) {
          OKU_LOG(10, kLookupModule, 350, "domain name from gethostname too long");
          return fail(507);
        }
        domain = dot + 1;
      } else {
        OKU_LOG(40, kLookupModule, 360, "gethostname returned no domain name part");
      }
    }
  }
  copy_cut(buf, size, domain.c_str());
  lower(buf);
  OKU_LOG(60, kLookupModule, 380, "Normal end ('%s')", buf);
  return -1;
}

int hosttoFQDN(char *name, int size) {
  char domain[256];
  if (!mygetdomainname(domain, sizeof domain)) {
    OKU_LOG(20, kLookupModule, 400, "Couldn't retrieve domaine name");
    nl_line = 546;
    return 0;
  }
  // Nothing to append: "host." would name no host.
  if (!*domain) return 0;
  size_t len = std::strlen(name);
  bool dotted_end = len > 0 && name[len - 1] == '.';
  size_t total = len + (dotted_end ? 0 : 1) + std::strlen(domain);
  if (size <= 0 || total > static_cast<size_t>(size - 1)) {
    OKU_LOG(20, kLookupModule, 410, "host %s + domain %s too long !", name, domain);
    nl_line = 556;
    return 0;
  }
  if (!dotted_end) std::strcat(name, ".");
  std::strcat(name, domain);
  OKU_LOG(60, kLookupModule, 420, "Normal end ('%s')", name);
  return -1;
}

int rhostby_init() {
  if (const char *v = nlppref("STRIP_DOMAIN")) nlp_strip_domain = std::atoi(v);
  return -1;
}

int local_domain(const char *name) {
  const char *a = domain_part(name);
  const char *b = domain_part(localhost);
  if (!a || !b) return 1;
  return strcasecmp(a, b) == 0 ? 1 : 0;
}

int getpeerhost(char *buf, int fd, int *resvport) {
  OKU_LOG_FUNCTION();
  sockaddr_storage ss{};
  socklen_t sl = sizeof ss;
  auto fail = [](int point) {
    nl_line = point;
    OKU_LOG(10, kPeerModule, 90, "Bad end");
    return 0;
  };
  if (getpeername(fd, reinterpret_cast<sockaddr *>(&ss), &sl) != 0) {
    OKU_LOG(10, kPeerModule, 10, "Warning ! can't get peer name for socket %d", fd);
    return fail(65);
  }
  int family = ss.ss_family;
  uint32_t peer = 0;
  int port = 0;
  if (family == AF_INET) {
    const auto *sin = reinterpret_cast<const sockaddr_in *>(&ss);
    peer = sin->sin_addr.s_addr;
    port = ntohs(sin->sin_port);
  }
  if (resvport) *resvport = is_reserved_port(port) ? 1 : 0;
  struct hostent *e = mygethostbyaddr(&peer, family == AF_INET ? 4 : 0, family);
  if (!e) {
    OKU_LOG(10, kPeerModule, 20, "Could not get name of machine from which request came");
    return fail(88);
  }
  if (!e->h_name) {
    OKU_LOG(10, kPeerModule, 30, "Host entry found for address, but name not specified");
    return fail(94);
  }
  if (!e->h_addr_list) {
    OKU_LOG(10, kPeerModule, 40, "Host entry found for addr, but addr list not specified");
    return fail(100);
  }
  std::string name = e->h_name;
  if (nlp_strip_domain) {
    name = name.substr(0, name.find('.'));
    OKU_LOG(60, kPeerModule, 50, "modified peer machine name: '%s'", name.c_str());
  }
  // The name may decide access: accept it only when it leads back to the peer's
  // address, whatever its domain.
  struct hostent *fwd = mygethostbyname(name.c_str());
  if (!fwd || !fwd->h_addr_list) {
    OKU_LOG(10, kPeerModule, 60, "Couldn't look up address for remote host %s", name.c_str());
    return fail(120);
  }
  bool listed = false;
  for (char **a = fwd->h_addr_list; *a && !listed; a++) listed = std::memcmp(*a, &peer, 4) == 0;
  if (!listed) {
    OKU_LOG(10, kPeerModule, 70, "Host address mismatch");
    OKU_LOG(40, kPeerModule, 80, "Host addr %s is not listed for host %s", dotted(peer).c_str(),
            name.c_str());
    return fail(131);
  }
  name = fwd->h_name ? fwd->h_name : name;
  if (nlp_strip_domain) name = name.substr(0, name.find('.'));
  copy_cut(buf, 256, name.c_str());
  OKU_LOG(60, kPeerModule, 100, "Normal end");
  return -1;
}

int is_local_host(const char *name) {
  if (!name) return 0;
  if (strcasecmp(name, "localhost") == 0) return -1;
  if (local_addr_count < 0) {
    struct hostent *e = localhost ? mygethostbyname(localhost) : nullptr;
    if (!e || !e->h_addr_list) {
      OKU_LOG(10, kLocalModule, 10, "Couldn't look up address for local host %s",
              localhost ? localhost : "(null)");
      return 0;
    }
    int n = 0;
    for (char **a = e->h_addr_list; *a; a++) {
      if (n == kMaxLocalAddrs) {
        OKU_LOG(10, kLocalModule, 20, "Can't to test all addresses for local host %s", localhost);
        break;
      }
      std::memcpy(&local_addrs[n++], *a, 4);
    }
    local_addr_count = n;
  }
  const char *mine = domain_part(localhost);
  const char *theirs = domain_part(name);
  if (mine && theirs && strcasecmp(mine, theirs) != 0) {
    OKU_LOG(50, kLocalModule, 30, "Hosts %s and %s are not in same domain", localhost, name);
    return 0;
  }
  struct hostent *e = mygethostbyname(name);
  if (!e || !e->h_addr_list) {
    OKU_LOG(10, kLocalModule, 40, "Couldn't look up address for test host %s", name);
    return 0;
  }
  for (char **a = e->h_addr_list; *a; a++)
    for (int i = 0; i < local_addr_count; i++)
      if (std::memcmp(*a, &local_addrs[i], 4) == 0) {
        OKU_LOG(60, kLocalModule, 50, "Hosts %s and %s are identical", localhost, name);
        return -1;
      }
  OKU_LOG(60, kLocalModule, 60, "Normal end. Hosts %s and %s are not the same", localhost, name);
  return 0;
}
