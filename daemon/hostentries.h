// Entries of the backup server's host list: one element per host of the backup
// network, kept in memory by the server's daemon and written whole to "rhost.lst" after
// each change; and this host's own id, which every daemon keeps in "nlp.id". The
// registration and the transactions that read and change the list are in
// daemon/hostlist.h.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

struct plist;

// Property names of a host entry; every value is a text.
#define HOST_ID "ID"              // id given by the backup server ("N": the server itself, no id yet)
#define HOST_NOM "NOM"            // name the host reports
#define HOST_VNAME "VNAME"        // virtual name it reports; absent when none
#define HOST_OLDNAME "OLDNAME"    // displayed name before a rename not yet confirmed
#define HOST_INETNUM "INETNUM"    // IPv4 address as one number, first byte most significant ("%u")
#define HOST_INETADDR "INETADDR"  // the same, dotted
#define HOST_ISDIR "ISDIR"        // always "h"
#define HOST_NUMPOINTS "NUMPOINTS"
#define HOST_VERSION "VERSION"
#define HOST_PORT "PORT"          // daemon port; absent for port 0

// Room of a host id buffer: 16 characters, one spare byte of a read, the NUL.
constexpr int HOSTID_MAX = 16;
constexpr int HOSTID_SIZE = 18;
// The point count every daemon of this system reports.
constexpr int NLP_POINTS = 997;

// The host list; exists only on the backup server (null elsewhere).
extern plist *hostlist;
// The backup server's start time, set when it enters itself; first half of new ids.
extern std::time_t srv_part_id;
// Path of "nlp.id" in the daemon directory, built at the first use ("" before).
extern char idfile[1024];
// This host's id as last read from or written to "nlp.id"; "" when it has none.
extern char myhostid[HOSTID_SIZE];

// Makes or empties hostlist, loads "rhost.lst", gives the server's own "N" entry the
// id of "nlp.id" when there is one, enters or refreshes the server's own entry and
// saves the file when something changed (so a missing file is created). -1 when
// "rhost.lst" was read, 0 when it was not (the list is made all the same).
int loadhostlist();
// Writes hostlist to "rhost.lst" (mode 0644). -1, or 0 when it could not be written
// (logged; the list in memory stays as it is).
int savehostlist();

// One change of the host list that a transaction answers as done only once it is in
// "rhost.lst": made before the change, it keeps the list as it stands; save() writes
// the changed list and, when the file cannot be written, puts the list back as it
// was, so that the daemon never holds (and answers) what a restart would forget.
class hostlist_change {
 public:
  hostlist_change();
  // -1 written; 0 not written (logged), hostlist as it was when this was made.
  int save();

 private:
  std::string before_;  // the list in the form of its file
  bool kept_ = false;
};

// Enters or updates one host: found by its id when `id` is not empty, else a new
// entry at the head of the list (replacing an entry of the old protocol with the same
// address). `id` (HOSTID_SIZE bytes) receives the entry's id; `naddr` is the address
// in network order; vname and version may be null or empty. *changed tells whether
// the file needs writing (a new point count alone does not). -1, or 0 when memory ran
// out (what was done so far stays, *changed false).
int addhost(char *id, const char *name, int port, const char *vname, std::uint32_t naddr, const char *version,
            int points, int *changed);
// Enters or updates a host of the old protocol (no id), found by its address. -1; 0
// when the name is known under another address (nothing changed) or memory ran out.
int oldaddhost(const char *name, std::uint32_t naddr, const char *version, int points, int *changed);
// Fills an empty id buffer with a new id ("%x%x" of srv_part_id and the clock); a
// non-empty one is kept unless an entry has it, in which case the clock part grows
// until the id is unique.
void newhostid(char *id);

// The address (network order) of the first entry whose NOM is the name; 0 when none.
std::uint32_t getnlphostbyname(const char *name);
// The NOM of the first entry with that address (network order); null when none. The
// text belongs to the list.
char *getnlphostbyaddr(std::uint32_t naddr);
// The point count this daemon reports: NLP_POINTS.
int nlp_points();

// Reads "nlp.id" into myhostid (at most 17 bytes; emptied first). -1 when read, 0
// when the file is missing or unreadable (myhostid "").
int get_client_id();
// Writes the id (cut to 16 characters) to "nlp.id" (no line end; mode 0600 when
// created) and into myhostid, unless it equals myhostid. -1, or 0 when it could not
// be written.
int store_client_id(const char *id);
