// The archive stream's byte format, shared by its writer and its reader: 16-byte
// record heads ("b_00", NUL, five digits of L + 5, NUL, five digits of L), property
// records of name and value pairs, data records of a head and up to 4096 file bytes.
#pragma once
#include <cstddef>

constexpr int OKUAR_MODULE = 5500;       // module number of the archive stream's log lines
constexpr int OKUAR_HEAD_LEN = 16;       // one record head
constexpr int OKUAR_BUFSIZE = 63487;     // the writer's buffer: one whole record
constexpr int OKUAR_MAX_BODY = OKUAR_BUFSIZE - OKUAR_HEAD_LEN;  // 63471
constexpr int OKUAR_DATA_BLOCK = 4096;   // file bytes of one data record at most
constexpr int OKUAR_TOKEN_MAX = 4095;    // longest name or value the reader takes
constexpr int OKUAR_READ_BLOCK = 65535;  // bytes of one read of a file source
constexpr char OKUAR_MAGIC[] = "b_00";

// Writes the head of a body of len bytes (0 <= len <= 99994) at p.
inline void okuar_put_head(char *p, int len) {
  auto digits = [](char *d, int v) {
    for (int i = 4; i >= 0; --i, v /= 10) d[i] = static_cast<char>('0' + v % 10);
  };
  p[0] = 'b';
  p[1] = '_';
  p[2] = '0';
  p[3] = '0';
  p[4] = '\0';
  digits(p + 5, len + 5);
  p[10] = '\0';
  digits(p + 11, len);
}
