// Running checksums of the archive stream: every entry's checksum record carries a
// text computed over the bytes the writer emitted for the entry. The state is
// process-wide, so only one writer emits at a time.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 Fletcher's sums modulo 255, 1 CRC-32 (most significant bit first), 2 byte sum.
extern int chksumtype;
extern unsigned flsum1;
extern unsigned flsum2;
extern std::uint32_t ulchksum;
extern std::uint16_t uschksum;
extern std::uint32_t crc32_table[256];

// Chooses the kind from the preference CHECKSUM ("1" CRC, "2" byte sum, anything
// else Fletcher), logs which through err_log at priority 3, and fills crc32_table.
void inichksum();
// Start of an entry: kind 0, all sums at their start values, crc32_table rebuilt.
void okuar_chksum_reset();
// Adds the n bytes of one flush to the running state of the current kind.
void okuar_chksum_update(const unsigned char *p, std::size_t n);
// Adds n bytes to Fletcher's sums (kind 0); both come out reduced modulo 255, as
// the writer leaves them after a flush. The reader checks entries with it.
void okuar_fletcher_add(unsigned *sum1, unsigned *sum2, const unsigned char *p, std::size_t n);
// The checksum record's text for the current kind into out (at least 16 bytes).
void okuar_chksum_text(char *out, std::size_t size);
