// Running checksums of the archive stream.
#include "sysdbsvc/archive/okuar_chksum.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/log.h"
#include "runtime/prefs.h"

int chksumtype = 0;
unsigned flsum1 = 0;
unsigned flsum2 = 0;
std::uint32_t ulchksum = 0xFFFFFFFFu;
std::uint16_t uschksum = 0;
std::uint32_t crc32_table[256];

static constexpr std::uint32_t CRC_POLY = 0x04C11DB7u;
static constexpr std::uint32_t CRC_LAST = 0xB1F740B4u;  // the table's entry 255

static void fill_crc32_table() {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i << 24;
    for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ CRC_POLY : c << 1;
    crc32_table[i] = c;
  }
}

void inichksum() {
  const char *v = getpref("CHECKSUM");
  int kind = v ? std::atoi(v) : 0;
  if (kind == 1) {
    chksumtype = 1;
    err_log(3, "Using CRC checksum for file checking");
  } else if (kind == 2) {
    chksumtype = 2;
    err_log(3, "Using byte summation checksum for file checking");
  } else {
    chksumtype = 0;
    err_log(3, "Using Fletcher's algorithm for file checking");
  }
  fill_crc32_table();
}

void okuar_chksum_reset() {
  chksumtype = 0;
  flsum1 = flsum2 = 0;
  uschksum = 0;
  ulchksum = 0xFFFFFFFFu;
  // The table comes out the same every time: once it is right it stays so.
  if (crc32_table[1] != CRC_POLY || crc32_table[255] != CRC_LAST) fill_crc32_table();
}

// Fletcher's sums over blocks: after the bytes b[0..k) the running flsum1 values add
// up to k times the flsum1 before them plus the sum of (k - i) * b[i], and flsum2 is
// only ever used modulo 255, so neither sum needs reducing inside a block. Blocks of
// at most 4096 bytes keep the weighted sum within 32 bits; the loop has no chain from
// one byte to the next, so it runs in vector registers (AVX2 where the processor
// has it).
__attribute__((target_clones("avx2", "default"))) static void fletcher(const unsigned char *p, std::size_t n) {
  std::uint64_t s1 = flsum1, s2 = flsum2;
  while (n > 0) {
    const std::uint32_t k = n < 4096 ? static_cast<std::uint32_t>(n) : 4096;
    std::uint32_t sum = 0, wsum = 0;
    for (std::uint32_t i = 0; i < k; ++i) {
      sum += p[i];
      wsum += (k - i) * p[i];
    }
    s2 = (s2 + k * s1 + wsum) % 255;
    s1 = (s1 + sum) % 255;
    p += k;
    n -= k;
  }
  flsum1 = static_cast<unsigned>(s1);
  flsum2 = static_cast<unsigned>(s2);
}

void okuar_chksum_update(const unsigned char *p, std::size_t n) {
  switch (chksumtype) {
    case 1: {
      std::uint32_t c = ulchksum;
      for (std::size_t i = 0; i < n; ++i) c = (c << 8) ^ crc32_table[(c >> 24) ^ p[i]];
      ulchksum = c;
      break;
    }
    case 2: {
      std::uint16_t s = uschksum;
      for (std::size_t i = 0; i < n; ++i) s = static_cast<std::uint16_t>(s + p[i]);
      uschksum = s;
      break;
    }
    default:
      fletcher(p, n);
      break;
  }
}

void okuar_chksum_text(char *out, std::size_t size) {
  switch (chksumtype) {
    case 1:
      std::snprintf(out, size, "%u", static_cast<unsigned>(~ulchksum));
      break;
    case 2:
      std::snprintf(out, size, "%hu", uschksum);
      break;
    default:
      std::snprintf(out, size, "%u", flsum1 * 256 + flsum2);
      break;
  }
}
