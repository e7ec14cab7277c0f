// Running checksums of the archive stream.
#include "sysdbsvc/archive/okuar_chksum.h"

#include <immintrin.h>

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
// at most 4096 bytes keep the weighted sum within 32 bits.

// The sum and the weighted sum of len bytes, scalar.
static void block_sums(const unsigned char *p, std::uint32_t len, std::uint64_t *sum, std::uint64_t *wsum) {
  std::uint32_t s = 0, w = 0;
  for (std::uint32_t i = 0; i < len; ++i) {
    s += p[i];
    w += (len - i) * p[i];
  }
  *sum = s;
  *wsum = w;
}

// The same over a multiple of 32 bytes with AVX2: per 32-byte group its byte sum
// (sad), its bytes weighted 32 down to 1 (maddubs), and the sums of the groups before
// it, which weigh 32 times each group that follows.
__attribute__((target("avx2"))) static void block_sums_avx2(const unsigned char *p, std::uint32_t len,
                                                             std::uint64_t *sum, std::uint64_t *wsum) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                           14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  __m256i vs = zero, vprev = zero, vw = zero;
  for (std::uint32_t i = 0; i < len; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
    vprev = _mm256_add_epi64(vprev, vs);
    vs = _mm256_add_epi64(vs, _mm256_sad_epu8(v, zero));
    vw = _mm256_add_epi32(vw, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
  }
  alignas(32) std::uint64_t s4[4], p4[4];
  alignas(32) std::uint32_t w8[8];
  _mm256_store_si256(reinterpret_cast<__m256i *>(s4), vs);
  _mm256_store_si256(reinterpret_cast<__m256i *>(p4), vprev);
  _mm256_store_si256(reinterpret_cast<__m256i *>(w8), vw);
  std::uint64_t w = 0;
  for (std::uint32_t x : w8) w += x;
  *sum = s4[0] + s4[1] + s4[2] + s4[3];
  *wsum = 32 * (p4[0] + p4[1] + p4[2] + p4[3]) + w;
}

void okuar_fletcher_add(unsigned *sum1, unsigned *sum2, const unsigned char *p, std::size_t n) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  std::uint64_t s1 = *sum1 % 255, s2 = *sum2 % 255;
  while (n > 0) {
    const std::uint32_t k = n < 4096 ? static_cast<std::uint32_t>(n) : 4096;
    std::uint32_t head = avx2 ? k & ~31u : 0;
    std::uint64_t sum = 0, wsum = 0, tsum, twsum;
    if (head) block_sums_avx2(p, head, &sum, &wsum);
    block_sums(p + head, k - head, &tsum, &twsum);
    // The head's bytes weigh (k - i): (head - i) plus one for each byte of the tail.
    wsum += (k - head) * sum + twsum;
    sum += tsum;
    s2 = (s2 + k * s1 + wsum) % 255;
    s1 = (s1 + sum) % 255;
    p += k;
    n -= k;
  }
  *sum1 = static_cast<unsigned>(s1);
  *sum2 = static_cast<unsigned>(s2);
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
      okuar_fletcher_add(&flsum1, &flsum2, p, n);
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
