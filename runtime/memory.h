// Memory pools: the upper allocator (oku_malloc/xmfree) serves small tagged blocks
// from 26 size classes carved out of chunks; the lower one (mymalloc/myfree) stands
// over the system allocator. Both have a checking mode with guard bytes, and both
// can write an allocation log. Faults are reported through pspace, never fatal.
#pragma once

// OKU_ASAN is defined when AddressSanitizer is on, with gcc or clang; the pools
// then poison free blocks so that a use after xmfree is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define OKU_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OKU_ASAN 1
#endif
#endif
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Block layout of the upper allocator on this platform: a 16-byte header in front
// of the caller's area, which is aligned to 16 bytes. Header bytes 0-1 hold the tag
// (XMEM_TAG | class, XMEM_LARGE for a block of the lower allocator); a free pooled
// block keeps its free-list link in header bytes 8-15 and the released mark
// XMEM_RELEASED in the first byte of the caller's area. With the upper checking
// mode on, header bytes 12-15 hold the front guard. A block carved from an arena
// (XMEM_CARVED) keeps its size in header bytes 4-7 and its arena block in 8-15.
constexpr unsigned XMEM_HDR = 16;
constexpr std::uint16_t XMEM_TAG = 0xA500;
constexpr std::uint16_t XMEM_LARGE = 0xA51A;
constexpr std::uint16_t XMEM_CARVED = 0xA51B;
constexpr unsigned char XMEM_RELEASED = 0xA5;
constexpr int XMEM_CLASSES = 26;
constexpr int XMEM_TABSIZE = 5000;  // entries of each live-block table

// One size class. `size` is the class's block size as the pools count it (the
// 4-byte tag word included: the largest request is size - 4); `stride` is the room
// a block really takes in its chunk (header and alignment included).
struct tabtyp_row {
  int size;
  int count;   // blocks carved from one chunk
  void *free;  // head of the free list (block headers), null when empty
  int stride;
  void *chunks;  // chunks of this class, linked through their first word
};
extern tabtyp_row tabtyp[XMEM_CLASSES];

// Entry of a live-block table: the caller's address (null = free entry) and size.
struct memtab_entry {
  void *addr;
  unsigned size;
};
extern memtab_entry *xmemtab;  // upper layer, made at the first xmchk switch-on
extern memtab_entry *memtab;   // lower layer, made at the first mchk switch-on

// Guard pattern: front guard = characters 0-3, back guard = characters 4,3,2,1.
extern const char mpatt[];

extern int zmcheck;          // upper checking mode: 0 off, else the sampling period
extern int mcheck;           // lower checking mode: 0 off, -1 on
extern int stxmemused;       // bytes of pooled blocks in use (class sizes)
extern int maxxmemused;      // the highest stxmemused has been
extern int xbloclen;         // caller's size of the block last verified by xvbloc, -1 unknown
extern int bloclen;          // the same for vbloc
extern unsigned moduchk;     // calls of xvbloc, for the sampling
extern int malloc_logging;   // allocation log mask: 1 lower, 2 upper, 4 flush upper; 0 off
extern FILE *fpmemlog;       // the open allocation log

// Upper layer: pooled or large block; null on failure. A fresh block reads as "".
void *oku_malloc(unsigned int size);
// Releases an oku_malloc block: -1 released, 0 refused (null, freed twice, foreign);
// a refused block and the free lists are left untouched.
int xmfree(void *p);
// Lower layer over malloc/free, with guards and a live-block table when mcheck is on.
// mymalloc answers null on failure; myfree refuses (and reports) a damaged block.
void *mymalloc(unsigned int size);
void myfree(void *p);

// Upper checking mode: 0 off, N >= 1 on with sampling period N. -1 done, 0 when the
// live-block table cannot be had or N is negative (the mode is left as it was).
int xmchk(int n);
// Lower checking mode: 0 off, any other value on. -1 done, 0 when the table cannot
// be had (the mode is left as it was).
int mchk(int flag);

// Verify one live block of the upper/lower layer: null when sound, else the fault
// text ("unknown block", "bad block header", "bad block footer"; "bloc" below).
const char *xvbloc(void *p);
const char *vbloc(void *p);
// Verify every live block: null when all are sound, else a message in a static
// buffer that the next call overwrites.
const char *xvmtab();
const char *vmtab();

// A carving arena: many small blocks cut one after another from larger ones, for a
// receiver that makes thousands of them at once. Each carved block is an ordinary
// upper-layer block for its owner: xmfree releases it on its own, in any order, and
// it may outlive the arena and every other block. When the arena has moved on from
// an arena block and its last carved block is released, the arena block is kept for
// the next arena to carve from, as a class keeps its chunks: xmfree_all hands the
// kept ones back to myfree.
struct xmem_arena {
  unsigned char *block = nullptr;  // block being carved, null before the first carve
  std::size_t used = 0, cap = 0;
};
// A block of n bytes carved from the arena (a fresh block reads as ""); with a null
// arena, a large n, the checking mode or the allocation log on, an oku_malloc block.
// Null on failure.
void *xmem_carve(xmem_arena *arena, unsigned int n);
// Carves `count` blocks of the given sizes one after another from one arena block,
// as xmem_carve carves each (starting a fresh block when the current one is short),
// into out[0] to out[count - 1]. False, nothing carved, when xmem_carve would not
// carve one of them (too large, the checking mode or the allocation log on), they
// do not fit together in one arena block, or no block can be had.
bool xmem_carve_run(xmem_arena *arena, const unsigned int *sizes, std::size_t count, void **out);
// Leaves the arena empty; the blocks carved from it stay valid until released.
void xmem_arena_close(xmem_arena *arena);

// Hands the chunks of every class whose blocks are all free back to myfree, and the
// arena blocks kept for reuse; classes with a block in use are left as they are.
void xmfree_all();

// Switches the allocation log on from VUSK_LOGMEM / VUSK_LOGMEM_FILE: -1 when the
// log is on or was not asked for, 0 when it could not be set up (reported).
int inimemlog();
// Writes a mark line "C k text brk" into the allocation log when it is on.
void allocmsg(int k, const char *text);
