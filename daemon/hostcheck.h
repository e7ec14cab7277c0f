// Network checks that the daemon answers for other hosts: the comparison of names and
// addresses (how the caller reaches this host, who the caller is, which admin server
// each side uses, and on the backup server what the host list says), served as
// OKU_CHECKHOST and as the old request 77; and the ping of a named host from a forked
// child (request 81), so that the daemon never waits for the ping's time-out.
#pragma once
#include <sys/types.h>

#include <cstdint>

struct pacx;
struct pconn;

// Codes of the check (OKU_CHECKHOST); request 77 answers CHK_ADMIN_NAME to
// CHK_TARGET_ADDR as old codes (checkhost_oldcode).
enum : int {
  CHK_OK = 0,              // consistent
  CHK_REJECTED = 1,        // bad request, or the answer could not be sent
  CHK_ADMIN_NAME = 2,      // admin server names differ (text: this host's)
  CHK_ADMIN_ADDR = 3,      // admin server addresses differ (text: this host's, dotted)
  CHK_CALLER_UNKNOWN = 4,  // the caller name does not resolve here
  CHK_CALLER_ADDR = 5,     // no address of the caller name is the caller address
  CHK_LIST_ADDR = 6,       // (backup server) the host list has the name under another address
  CHK_LIST_NAME = 7,       // (backup server) the host list has the address under another name
  CHK_MASTER_UNKNOWN = 8,  // as 4, the caller being the backup server
  CHK_MASTER_ADDR = 9,     // as 5, the caller being the backup server
  CHK_TARGET_NAME = 10,    // this host's name is not the target name
  CHK_TARGET_ADDR = 11,    // no address of the target name is the target address
  CHK_MEMORY = 12,         // memory exhausted
};

// The eight values of a check request. Flags are non-zero for yes; texts may be null
// (read as empty).
struct checkhost_request {
  int test;                        // only whether the daemon answers
  const char *target_name;         // the name by which the caller reaches this host
  const char *target_addr;         // the caller's dotted address for it
  const char *caller_name;         // the caller's own name
  const char *caller_addr;         // and dotted address
  int master;                      // the caller is the backup server
  const char *caller_server;       // the caller's admin server name
  const char *caller_server_addr;  // and dotted address
};

// Room of a check's detail text.
constexpr int CHECKHOST_TEXT_SIZE = 1024;

// Runs the check. Returns the code (CHK_OK ... CHK_MEMORY) and leaves its detail
// text in text (CHECKHOST_TEXT_SIZE bytes; longer texts are cut).
int checkhost_code(const checkhost_request &req, char *text);
// The old code of request 77 for a check code: 65, 67, 69 to 76 for codes 2 to 11;
// 0 for the others.
int checkhost_oldcode(int code);

// OKU_CHECKHOST (version 1): eight values, DTS_INT4 test flag, four DTS_ASCIIZ,
// DTS_INT4 master flag, two DTS_ASCIIZ. Answers one last vector: DTS_INT4 code and
// DTS_ASCIIZ text (code 1 "    No Message" for a bad count or types). Non-zero when
// the code is 0 and the answer was sent.
int oku_checkhost(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
// Request 77: the eight values as the strings of the request packet (already read by
// the main loop). Code 0 answers NR_OK, parameter 0, the text and the system name
// of this build; codes 2 to 11 answer NR_NOTOK with the old code as parameter and
// the text. Unreadable strings are not answered. The connection is always closed
// here. -1 when NR_OK was answered; else 0 with a transport error code in *param.
int checkhost(pconn *conn, std::uint16_t *param);

// Starts the child of a ping; fork by default (tests replace it).
extern pid_t (*pfn_pingfork)();
// Request 81: the host name in the request packet (already read by the main loop).
// A child pings it and answers a header-only NR_OK (alive, or no way to tell) or
// NR_NOTOK (unreachable, or no name), then ends; the daemon's copy of the connection
// is released without a word. When no child can be made, the daemon answers NR_NOTOK
// itself and serves on. The connection is always closed here. -1 in the daemon once
// the child runs; 0 with a transport error code in *param otherwise.
int pinghost(pconn *conn, std::uint16_t *param);
