// Host names and addresses: host text to IPv4 address, name to host entry and
// address back to name, the local host's own name and domain, the name of an
// accepted connection's peer, and whether a name designates this host. A private
// hosts file (NLP_HOSTFILE) is searched before the system resolver, which
// NLP_ONLYHOSTFILE keeps out altogether. A line of that file is an address and its
// names, separated by blanks, each word quoted or not; "#" starts a comment.
// Addresses are IPv4 only.
#pragma once
#include <netdb.h>

#include <cstdint>

// Look-up settings, read once per process at the first look-up (readhostprefs).
extern char *phostfile;       // the private hosts file, or null
extern int use_default;       // non-zero: the system resolver may be asked
extern int prefs_read;        // non-zero once the two settings above are read
extern int nlp_strip_domain;  // STRIP_DOMAIN, read by rhostby_init at start-up

// The host entry built from the private hosts file's last matching line; rebuilt
// only when the official name changes.
extern struct hostent myhostent;

// Host entry of a name: from the private hosts file, else from the system resolver
// when allowed. The entry belongs to the look-up and is overwritten by the next
// one (callers copy what they keep); null when the name is unknown.
struct hostent *mygethostbyname(const char *name);
// Host entry of an address (AF_INET, length 4): from the private hosts file by its
// dotted text, else from the resolver's reverse look-up when allowed. Same
// ownership as mygethostbyname; null when unknown or not IPv4.
struct hostent *mygethostbyaddr(const void *addr, int len, int family);
// Reads NLP_HOSTFILE and NLP_ONLYHOSTFILE into phostfile and use_default.
void readhostprefs();
// Searches the private hosts file for a line naming `name` (when not null) or
// having the address text `addr` (when not null). -1 a line matched (its words kept
// for set_myhost), 0 none matched, -2 the file could not be read.
int readhostfile(const char *name, const char *addr);
// Builds myhostent from the line readhostfile matched last.
void set_myhost();
// IPv4 address of a dotted text, in network order; all bits set for "NOTDEFINED",
// for a text that ALPHA_HOSTS marks as a name, and for a text that is no address.
uint32_t myinet_addr(const char *text);
// While one exists, the first address that a look-up by name found serves the
// later getninaddr and gethinaddr of the same name without asking again: a
// program's start-up asks for the local host's name, for NLP_HOSTNAME and for the
// backup server, often for one name more than once. Only the start-up (nlp_inienv2)
// makes one, for its own duration; what it kept is dropped when the last one ends.
class StartupLookups {
 public:
  StartupLookups();
  ~StartupLookups();
  StartupLookups(const StartupLookups &) = delete;
  StartupLookups &operator=(const StartupLookups &) = delete;
};
// IPv4 address of a host text (address or name), in network order, or 0; an
// unknown name leaves 15 ("Connection open failed") in *err when err is given.
uint32_t getninaddr(const char *host, uint16_t *err);
// getninaddr in host byte order.
uint32_t gethinaddr(const char *host, uint16_t *err);
// The local host's name (lower case, fully qualified when the resolver knows it,
// without domain under STRIP_DOMAIN, or NLP_HOSTNAME when that has the same
// address) in buf of `size` bytes. -1, or 0 on failure.
int mygethostname(char *buf, int size);
// The local domain (NLP_DOMAINNAME, the system's domain name, or the part of the
// host name after its first "."), lower case, possibly empty. -1, or 0 on failure.
int mygetdomainname(char *buf, int size);
// Appends "." and the local domain to the name in place (no second dot after a
// name ending in "."). -1 when appended; 0 when the domain is unknown or empty,
// or the result would not fit size - 1 characters (the name is then unchanged).
int hosttoFQDN(char *name, int size);
// Reads STRIP_DOMAIN into nlp_strip_domain when the setting exists. -1.
int rhostby_init();
// 1 when the name may be in the local domain: it has no ".", the local host name
// has none, or both agree from their first "." on (case ignored); else 0.
int local_domain(const char *name);
// Name of the peer of a connected socket in buf (256 bytes), for access decisions:
// the reverse name is accepted only when its forward look-up gives the peer's
// address back; *resvport = 1 when the peer's port is reserved (512-1023), else 0.
// -1 done, 0 on any failure (callers then use "unknown").
int getpeerhost(char *buf, int fd, int *resvport);
// -1 when the name designates this host ("localhost" in any case, or a name with
// one of the local host's addresses), else 0.
int is_local_host(const char *name);
