// The console's request and answer record: every server transaction of a screen
// travels to the router in one, and every answer vector comes back in one. The
// magic tells who owns the values: the screen for a record it built, the record
// itself for an answer.
#pragma once
#include <cstdint>

struct pacx;

constexpr std::uint32_t TSA_MAGIC_CONSOLE = 0xEEA994F6;  // built by the console
constexpr std::uint32_t TSA_MAGIC_ANSWER = 0x7754CA7B;   // answer: owns its values
constexpr std::uint32_t TSA_MAGIC_FREED = 0x3BAA653D;    // stamped when freed

struct tsa {
  std::uint32_t magic;
  std::int32_t last;     // -1 last vector, 0 more follow
  std::int32_t argc;
  void **argv;           // argc value pointers, null when argc is 0
  int *types;            // argc dts type codes; an unfilled slot keeps 8
  char *trans_name;      // owned
  std::uint32_t trans_num;
  std::int32_t version;
  char *host;            // owned
  char *server;          // owned (the service)
};

// True when the record carries one of the two live magics.
inline bool tsa_is_live(const tsa *t) {
  return t && (t->magic == TSA_MAGIC_CONSOLE || t->magic == TSA_MAGIC_ANSWER);
}

// A new request with the next transaction number, copies of the texts, last -1;
// null on failure (acx_errno 12).
tsa *acx_new_trans(const char *host, const char *server, const char *trans_name, int version, int argc);
// A new console-built record, taking the current transaction of the connection when
// one is given; argc slots typed 8. Null with acx_errno 12.
tsa *tsa_alloc(pacx *conn, int argc);
// Releases a record by its magic: an answer's values with it, a console-built
// record's arrays only. Null does nothing; a record without live magic is refused.
void tsa_free(tsa *t);
