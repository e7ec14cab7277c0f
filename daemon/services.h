// Per-connection services of the host daemon: an NR_FORK request names a service and
// a remote user; the daemon finds the service's program (services file, then the
// plug-in list), maps the user through the access rules, checks that the mapped user
// may execute the program and forks a child that runs it with the connection on
// descriptor 3. The service "OKUMEND" is one transaction served in the daemon itself.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct pconn;

// Room of the program path and of the child's argument vector; the daemon's own
// arguments take up to SERVICE_DAEMON_ARGS slots of the vector (end mark included).
constexpr int SERVICE_PATH_SIZE = 1024;
constexpr int SERVICE_MAX_ARGV = 20;
constexpr int SERVICE_DAEMON_ARGS = 10;
constexpr int SERVICE_MAX_WORDS = SERVICE_MAX_ARGV - SERVICE_DAEMON_ARGS;

// Set (-1) by nrfork when the request was for "OKUMEND": the connection was served
// and closed inside the daemon, and the caller must not touch it again; 0 otherwise.
extern int nrfork_served_inside;

// Handler of NR_FORK (the request packet already read, its option mask applied).
// -1 when the service was started (the connection now belongs to the child: the
// caller releases its copy) or served inside; 0 on failure, with the transport error
// code in *param (the peer got NR_NOTGRANTED with it unless the exchange broke).
int nrfork(pconn *conn, std::uint16_t *param);

// Looks the service up in the daemon directory's "services" file: the program path
// (under the product's "bin" directory when relative) into program (1024 bytes) and
// the argument words of the line into args (pointers into a buffer of this module,
// rewritten by the next look-up; args has room for max_words + 1 pointers). The
// number of words, or -1 when the service is not there, the file cannot be read or
// the line is malformed (more than max_words words counts as malformed: a forked
// service takes at most SERVICE_MAX_WORDS, a launched server more).
int rgetserv(const char *service, char *program, char **args, int max_words = SERVICE_MAX_WORDS);

// A service of the services file and the path of its program.
struct service_program {
  std::string service;
  std::string program;
};
// The services whose program (its path as rgetserv gives it) has this base name, in
// the order of the file; empty when none does or the file cannot be read.
std::vector<service_program> services_of_program(const char *base_name);

// Forks the child that runs the program for the connection: the child takes the
// mapped user and group, keeps the socket as descriptor 3 and nothing else of the
// daemon, has "/dev/null" on 0 to 2, and executes the program with the words of
// args, then "-S" "3" "-h" <host> "-u" <user> "-s" <service> and "-R" for a
// reserved-port peer. -1 in the daemon once forked, 0 when the fork failed or when
// the daemon has read bytes ahead on the connection that the child would never see
// (the peer sends nothing until the service speaks: such bytes are refused, logged).
int forkserv(pconn *conn, int sockfd, const char *program, char **args, int nargs, const char *user, uid_t uid,
             gid_t gid);

// Non-zero when the user (uid, gid; -1 for the daemon's own effective id) may execute
// the file: for the super-user any execute bit, else the owner's, group's or
// others' bit as the file's owner and group say.
int canexec(const char *program, int uid, int gid);

// How a setting of "okumend.cfg" that hands out the super-user's power stands:
// SETTING_OFF when it is missing or its value lacks bit 1; SETTING_UNTRUSTED when it
// is on but the settings file is not a regular file of the super-user that no one
// else can write (the caller then keeps it off and warns); SETTING_ON otherwise.
enum root_setting { SETTING_OFF, SETTING_UNTRUSTED, SETTING_ON };
root_setting root_setting_state(const char *name);

// True when services are started without the access rules and as the super-user:
// NLP_ALLOW_INTERNAL_STACK with bit 1 in an "okumend.cfg" owned by the super-user
// and writable by no one else. Decided once at start-up (internal_stack_init).
extern int internal_stack_allowed;
// Decides internal_stack_allowed from the settings file and logs a warning when it
// is on. Returns internal_stack_allowed.
int internal_stack_init();
