// Launched multi-connection servers: NR_LAUNCH asks the daemon for the server of a
// service under an identifier; the daemon answers the port of a listed live server, or
// starts the program with a call-back port, hands the client's arguments to the new
// server once it has called back from this host, records it in the process list and
// relays its port.
#pragma once
#include <sys/types.h>

#include <cstdint>

struct pconn;

// Seconds a launched server has to call back.
constexpr int LAUNCH_CALLBACK_TIMEOUT = 15;
// Room of the launched server's argument vector (end mark included).
constexpr int LAUNCH_MAX_ARGV = 20;
// Argument words a services line may give a launched server: the daemon adds "-p"
// <port> "-i" <id> and the end mark.
constexpr int LAUNCH_MAX_WORDS = LAUNCH_MAX_ARGV - 5;

// Handler of NR_LAUNCH (the request packet already read). -1 when the port was
// answered (or a stop request found no server to stop); 0 on failure, with the
// transport error code in *param: 16 a request or exchange that broke, 5 an unknown
// service, 4 or 8 refused by the access rules, 7 a program the user may not execute.
// The connection is always closed.
int nrlaunch(pconn *conn, std::uint16_t *param);

// Forks the server: the child takes the user and group (supplementary groups, group,
// user; any failure ends it), keeps no descriptor of the daemon ("/dev/null" on 0 to 2)
// and executes the program with the words of args, then "-p" <port> "-i" <id>, and the
// daemon's private environment. The child's pid in the daemon, or 0 when the fork
// failed.
pid_t launchserv(int port, const char *id, const char *program, char **args, int nargs, uid_t uid, gid_t gid);
