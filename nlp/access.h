// Access rules of the services of this host and the identity a started service
// takes: the access files ("auth[_<service>].cfg") say whether a remote user on a
// remote host may use a service, the user-mapping files ("proxy[_<service>].cfg")
// as which local user and group it then runs. Both are read again at every decision.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

// Applies the access file, then the user-mapping file, for the remote user on the
// remote host asking for the service (resvport non-zero: the caller's source port is
// reserved). -1 with *uid and *gid set to the mapped local user and group; 0 with
// *err 4 (the access file refuses) or 8 (no mapping, an empty local user, or a local
// user or group unknown to this host), the ids then -1 unless the user was found.
// *err is meaningful only on failure (8 is left in it on success).
int doproxauth(std::uint16_t *err, const char *service, const char *rhost, const char *ruser, int resvport,
               uid_t *uid, gid_t *gid);

// doproxauth, then switches the process to the mapped identity: supplementary groups
// (when running as the super-user), group, then user. -1 with *err 67 (NR_OK) when
// the process now runs as the mapped user; 0 with *err 4 or 8 (nothing changed) or
// 23 (a switch failed: what had been switched is put back as far as the system
// allows; callers answer their peer and then end the session).
int nlp_impersonnate(std::uint16_t *err, const char *service, const char *rhost, const char *ruser,
                     int resvport);

// The access file alone: -1 granted, 0 refused (no file, no matching line, or a
// matching line saying DENY).
int nlp_auth1(const char *service, const char *rhost, const char *ruser, int resvport);

// The user-mapping file alone. luser and lgroup hold 1024 bytes each. -1 with the
// mapped user (the remote user's own name for a local user beginning with "*") and
// group ("" when the line gives none); 0 with "nobody" and "nogroup" when no line
// maps the caller or there is no file.
int nlp_proxy1(const char *rhost, int resvport, const char *service, const char *ruser, char *luser,
               char *lgroup);

// Opens the file of the kind ("auth" or "proxy") for the service in the daemon
// directory: "<kind>_<service>.cfg" when it opens, else "<kind>.cfg". A service name
// that is empty or holds a "/" has no file of its own. An open stream for the
// caller to close, or null (no file, no daemon directory, or a path over 1024 bytes).
std::FILE *fopenproxauthfile(const char *service, const char *kind);

// Reads one word at pos into word (which must hold as many bytes as the text left
// plus one; 1024 for a line of these files). Null when there is no word there (end
// of text, "#" or a line feed); else the position to read on from: just after a
// separator of seps (may be null) that follows the word after blanks, else one
// character after the word's end (never past the text's end).
char *memgetmot(char *pos, char *word, const char *seps);

// -1 when value matches the name list ("*" alone matches everything; otherwise
// alternatives separated by "|", each compared exactly), else 0.
int matchword(const char *list, const char *value);
