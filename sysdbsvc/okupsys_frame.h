// The frame of the system-database service okupsys: its message table (26), the
// session language hook, the declaration of its three transactions, the option scan
// of the service modes, the multi-connection port hook and peer check, and two
// general helpers.
#pragma once
#include <cstdint>

struct pacx;
struct dsp_msg_table;

constexpr int OKUPSYS_MSG_ID = 26;
constexpr int OKUPSYS_MSG_COUNT = 85;
// Handshake versions of the per-connection service and of the multi-connection loop.
constexpr int OKUPSYS_SERVER_VERSION = 191;
constexpr int OKUPSYS_LOOP_VERSION = 852224;  // 0xD0100
// The program's own version, printed by its usage hook.
constexpr const char *OKUPSYS_PROG_VERSION = "0.1.0";

extern dsp_msg_table okupsys_dsp_msg;
// Set by a "-f..." option: the multi-connection mode even without a port.
extern int s_force_acx_loop;
// Name of the transaction being served (source of the directory and cosmetic answers).
extern const char *ts_name_gl;
// Set when the process runs the multi-connection loop: the handlers then serve only
// this host and the backup server (okupsys_peer_allowed).
extern int okupsys_multi_conn;
// The program's name as it was started (argv[0]), for the usage hook.
extern const char *okupsys_started_as;

// Session language hook: loads table 26 in that language and installs it. -1 or 0.
int get_lang(const char *lang);
// Installs the loaded table 26. -1 or 0.
int okupsys_init_error_msg();
// Declares PLUGIN_FILE_INFO, PLUGIN_RESTORATION and PLUGIN_NAVIGATE (version 1). -1,
// or 0 at the first failure (logged).
int okupsys_dcl_trans();
// The option scan of the service modes: the port of the last "-p <port>" when every
// word was used, else 0; "-f..." sets s_force_acx_loop.
int check_okupsys_args(int argc, char **argv);
// Port hook of the multi-connection loop: accepts every port.
int okupsys_port_dcl(int port);

// True when the session may be served: always in the per-connection mode (the daemon
// checked the caller); in the multi-connection mode only a peer on this host or at an
// address of the configured backup server (servliname). A refusal is logged.
bool okupsys_peer_allowed(pacx *acx, const char *transname);
// The "this host" test of okupsys_peer_allowed: peer_is_local by default. Only tests
// point it elsewhere (every 127/8 address is this host, so a stranger on loopback
// needs a narrower test).
extern int (*pfn_peer_is_local)(pacx *acx);

// The next line of the descriptor without its new line, in a new block (xmfree), or
// null at the end of the file or on a read error. One static 512-byte buffer, dropped
// when another descriptor is asked.
char *get_next_line(int fd);
// The decimal text's value, digit by digit, without checking the characters.
std::int64_t str2llong(const char *text);
