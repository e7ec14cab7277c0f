#include "runtime/memory.h"

#include <sanitizer/asan_interface.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "runtime/hooks.h"
#include "runtime/progenv.h"

// Pointers in reports and log lines are written as bare hexadecimal digits
// ("%lx"), so that the "0x%p" of the log lines does not double the prefix that
// this C library's %p puts in front.
#define PFMT "%lx"
static unsigned long hexp(const void *p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)); }

// Rows: block size as counted (tag word included), blocks per chunk. The stride is
// the block size widened by the 16-byte header and rounded to 16 bytes, so that
// every class still takes its largest request (size - 4) at an aligned address.
#define ROW(size, count) {size, count, nullptr, ((size) - 4 + (int)XMEM_HDR + 15) / 16 * 16, nullptr}
tabtyp_row tabtyp[XMEM_CLASSES] = {
    ROW(6, 512),   ROW(8, 256),  ROW(12, 256), ROW(16, 256), ROW(24, 256), ROW(32, 256), ROW(48, 128),
    ROW(64, 32),   ROW(80, 24),  ROW(96, 20),  ROW(112, 20), ROW(128, 20), ROW(160, 6),  ROW(192, 5),
    ROW(224, 4),   ROW(256, 4),  ROW(320, 3),  ROW(384, 2),  ROW(448, 2),  ROW(512, 2),  ROW(640, 1),
    ROW(768, 1),   ROW(896, 1),  ROW(1032, 1), ROW(1536, 1), ROW(2048, 1),
};
#undef ROW

const char mpatt[] = "AZERTYUIOPASDFG";
static const unsigned char front_guard[4] = {'A', 'Z', 'E', 'R'};
static const unsigned char back_guard[4] = {'T', 'R', 'E', 'Z'};

memtab_entry *xmemtab = nullptr;
memtab_entry *memtab = nullptr;
int zmcheck = 0;
int mcheck = 0;
int stxmemused = 0;
int maxxmemused = 0;
int xbloclen = 0;
int bloclen = 0;
unsigned moduchk = 0;
int malloc_logging = 0;
FILE *fpmemlog = nullptr;

// A chunk starts with one 16-byte word pair linking it to the next chunk of its
// class (for xmfree_all); its blocks follow, each header 16-byte aligned.
constexpr std::size_t CHUNK_HDR = 16;
constexpr std::size_t POOL_LIMIT = 2048;  // largest need served by a class
constexpr std::size_t LOWER_FRONT = 16;   // lower checking mode: bytes before the area

static void *program_break() { return sbrk(0); }

static void report(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void report(const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  pspace(buf);
}

static void logline(bool flush, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void logline(bool flush, const char *fmt, ...) {
  if (!fpmemlog) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(fpmemlog, fmt, ap);
  va_end(ap);
  if (flush) std::fflush(fpmemlog);
}

static std::uint16_t get_tag(const unsigned char *hdr) {
  std::uint16_t t;
  std::memcpy(&t, hdr, sizeof t);
  return t;
}
static void set_tag(unsigned char *hdr, std::uint16_t t) { std::memcpy(hdr, &t, sizeof t); }
static void *get_link(const unsigned char *hdr) {
  void *l;
  std::memcpy(&l, hdr + 8, sizeof l);
  return l;
}
static void set_link(unsigned char *hdr, void *l) { std::memcpy(hdr + 8, &l, sizeof l); }

// Live-block tables --------------------------------------------------------

static memtab_entry *find_entry(memtab_entry *tab, const void *p) {
  if (!tab) return nullptr;
  for (int i = 0; i < XMEM_TABSIZE; i++)
    if (tab[i].addr == p) return &tab[i];
  return nullptr;
}

// Guards around the caller's area p of n bytes, and their fill at release.
static void put_guards(unsigned char *p, unsigned n) {
  std::memcpy(p - 4, front_guard, 4);
  std::memcpy(p + n, back_guard, 4);
}
static void wipe_guarded(unsigned char *p, unsigned n) {
  std::memset(p - 4, 0xBB, n + 8);
  p[-4] = 0xAA;
  p[n + 3] = 0xCC;
}

struct LayerTexts {
  const char *unknown, *header, *footer;
};
static const LayerTexts upper_texts = {"unknown block", "bad block header", "bad block footer"};
static const LayerTexts lower_texts = {"unknown bloc", "bad bloc header", "bad bloc footer"};

static const char *verify(memtab_entry *tab, const void *p, int &len, const LayerTexts &t) {
  memtab_entry *e = find_entry(p ? tab : nullptr, p);
  if (!e) {
    len = -1;
    return t.unknown;
  }
  len = static_cast<int>(e->size);
  auto *c = static_cast<const unsigned char *>(p);
  if (std::memcmp(c - 4, front_guard, 4) != 0) return t.header;
  if (std::memcmp(c + e->size, back_guard, 4) != 0) return t.footer;
  return nullptr;
}

const char *xvbloc(void *p) {
  if (zmcheck > 1 && moduchk++ % static_cast<unsigned>(zmcheck) != 0) return nullptr;
  return verify(xmemtab, p, xbloclen, upper_texts);
}

const char *vbloc(void *p) { return verify(memtab, p, bloclen, lower_texts); }

// Verifies every used entry of a table with `one`; at the first fault writes the
// layer's message (address, size, fault) into buf and answers it.
template <std::size_t N>
static const char *verify_all(memtab_entry *tab, const char *(*one)(void *), const char *fmt, char (&buf)[N]) {
  if (!tab) return nullptr;
  for (int i = 0; i < XMEM_TABSIZE; i++) {
    if (!tab[i].addr) continue;
    if (const char *f = one(tab[i].addr)) {
      std::snprintf(buf, N, fmt, hexp(tab[i].addr), tab[i].size, f);
      return buf;
    }
  }
  return nullptr;
}

const char *xvmtab() {
  static char msg[256];
  return verify_all(xmemtab, xvbloc, "block " PFMT "H,(len:%xH):%s", msg);
}

const char *vmtab() {
  static char msg[256];
  return verify_all(memtab, vbloc, "bloc " PFMT "H,(len:%u):%s", msg);
}

int xmchk(int n) {
  if (n < 0) return 0;
  if (n > 0 && !xmemtab) {
    void *t = mymalloc(sizeof(memtab_entry) * XMEM_TABSIZE);
    if (!t) return 0;
    std::memset(t, 0, sizeof(memtab_entry) * XMEM_TABSIZE);
    xmemtab = static_cast<memtab_entry *>(t);
  }
  zmcheck = n;
  return -1;
}

int mchk(int flag) {
  if (flag && !memtab) {
    memtab = static_cast<memtab_entry *>(std::calloc(XMEM_TABSIZE, sizeof(memtab_entry)));
    if (!memtab) return 0;
  }
  mcheck = flag ? -1 : 0;
  return -1;
}

// Lower layer ---------------------------------------------------------------

void *mymalloc(unsigned int size) {
  void *answer = nullptr;
  if (!mcheck) {
    answer = std::malloc(size);
  } else {
    if (const char *m = vmtab()) report("mymalloc(%d):%s", static_cast<int>(size), m);
    memtab_entry *slot = find_entry(memtab, nullptr);
    // The area starts 16 bytes into the system block (front guard in bytes
    // 12-15), so that it keeps the system allocator's alignment.
    std::size_t total = static_cast<std::size_t>(size) + LOWER_FRONT + 4;
    if (!slot) {
      report("mymalloc: no space on memtab");
    } else if (auto *start = static_cast<unsigned char *>(std::malloc(total)); !start) {
      report("mymalloc(%d):malloc(%d):no memory", static_cast<int>(size), static_cast<int>(total));
    } else {
      unsigned char *p = start + LOWER_FRONT;
      put_guards(p, size);
      slot->addr = p;
      slot->size = size;
      answer = p;
    }
  }
  if (malloc_logging & 1) logline(true, "M %u 0x" PFMT " 0x" PFMT "\n", size, hexp(answer), hexp(program_break()));
  return answer;
}

void myfree(void *p) {
  if (malloc_logging & 1) logline(true, "F 0x" PFMT " 0x" PFMT "\n", hexp(p), hexp(program_break()));
  if (!p) {
    report("myfree(0):trying to free a nul pointer");
    return;
  }
  if (!mcheck) {
    std::free(p);
    return;
  }
  if (const char *m = vmtab()) {
    report("\rmyfree(" PFMT "H):%s", hexp(p), m);
    return;
  }
  if (const char *f = vbloc(p)) {
    report("\rmyfree(" PFMT "H): " PFMT "H:%s", hexp(p), hexp(p), f);
    return;
  }
  memtab_entry *e = find_entry(memtab, p);
  auto *c = static_cast<unsigned char *>(p);
  wipe_guarded(c, e->size);
  std::free(c - LOWER_FRONT);
  e->addr = nullptr;
  e->size = 0;
}

// Upper layer ---------------------------------------------------------------

// Poisoning for AddressSanitizer: a free pooled block's caller area is poisoned
// (the header never is, so the pools can read tags and links); a live block's area
// is open for the bytes asked for only.
static void poison_area(unsigned char *hdr, int stride) {
  ASAN_POISON_MEMORY_REGION(hdr + XMEM_HDR, stride - XMEM_HDR);
}

// Carves one new chunk for class c and makes its blocks the free list.
static bool new_chunk(int c) {
  tabtyp_row &row = tabtyp[c];
  std::size_t bytes = CHUNK_HDR + static_cast<std::size_t>(row.stride) * row.count;
  auto *chunk = static_cast<unsigned char *>(mymalloc(static_cast<unsigned>(bytes)));
  if (!chunk) return false;
  std::memcpy(chunk, &row.chunks, sizeof row.chunks);
  row.chunks = chunk;
  unsigned char *first = chunk + CHUNK_HDR;
  for (int i = 0; i < row.count; i++) {
    unsigned char *b = first + static_cast<std::size_t>(i) * row.stride;
    set_tag(b, 0);
    set_link(b, i + 1 < row.count ? b + row.stride : nullptr);
    poison_area(b, row.stride);
  }
  row.free = first;
  return true;
}

// Takes a block of class c or above; null when no class can serve.
static unsigned char *take_pooled(int c) {
  for (; c < XMEM_CLASSES; c++) {
    tabtyp_row &row = tabtyp[c];
    if (!row.free && !new_chunk(c)) continue;
    auto *hdr = static_cast<unsigned char *>(row.free);
    row.free = get_link(hdr);
    std::memset(hdr, 0, XMEM_HDR);
    set_tag(hdr, static_cast<std::uint16_t>(XMEM_TAG | c));
    stxmemused += row.size;
    if (stxmemused > maxxmemused) maxxmemused = stxmemused;
    return hdr;
  }
  return nullptr;
}

// The smallest class whose blocks take `need` bytes (need <= POOL_LIMIT), read from
// a table of every need made from the rows once: screens make thousands of small
// blocks at a time, and a scan of the rows was most of an allocation's work.
static int class_for(std::size_t need) {
  static const std::array<unsigned char, POOL_LIMIT + 1> by_need = [] {
    std::array<unsigned char, POOL_LIMIT + 1> t{};
    int c = 0;
    for (std::size_t n = 0; n <= POOL_LIMIT; n++) {
      while (c < XMEM_CLASSES && static_cast<std::size_t>(tabtyp[c].size) < n) c++;
      t[n] = static_cast<unsigned char>(c);
    }
    return t;
  }();
  return by_need[need];
}

void *oku_malloc(unsigned int n) {
  const bool checking = zmcheck != 0;
  memtab_entry *slot = nullptr;
  if (checking) {
    if (const char *m = xvmtab()) report("xmalloc(%xH):%s", n, m);
    slot = find_entry(xmemtab, nullptr);
    if (!slot) {
      report("xmalloc: no space on xmemtab");
      return nullptr;
    }
  }
  std::size_t request = static_cast<std::size_t>(n) + (checking ? 8 : 0);
  std::size_t need = request + 4;

  unsigned char *hdr = need <= POOL_LIMIT ? take_pooled(class_for(need)) : nullptr;
  if (!hdr) {
    std::size_t total = XMEM_HDR + request;
    if (total <= 0xFFFFFFFFu) hdr = static_cast<unsigned char *>(mymalloc(static_cast<unsigned>(total)));
    if (!hdr) {
      if (checking)
        report("xmalloc(%xH):malloc(%xH):no memory", n, static_cast<unsigned>(n + 8));
      else
        report("Error allocating block of size %d, stxmemused = %d, maxxmemused = %d", static_cast<int>(need),
               stxmemused, maxxmemused);
      return nullptr;
    }
    std::memset(hdr, 0, XMEM_HDR);
    set_tag(hdr, XMEM_LARGE);
  }
  unsigned char *p = hdr + XMEM_HDR;
  // Open the caller's bytes (and the back guard) to AddressSanitizer; the rest of
  // a pooled block stays poisoned, so that a write past the request is caught.
  std::size_t open = static_cast<std::size_t>(n) + (checking ? 4 : 0);
  ASAN_UNPOISON_MEMORY_REGION(p, open ? open : 1);
  p[0] = 0;
  if (checking) {
    put_guards(p, n);
    slot->addr = p;
    slot->size = n;
  }
  if (malloc_logging & 2)
    logline(malloc_logging & 4, "X %d 0x" PFMT " 0x" PFMT "\n", static_cast<int>(need), hexp(p),
            hexp(program_break()));
  return p;
}

// Reads the released mark of a block whose tag is not valid. Under
// AddressSanitizer the header must be readable (ours always is) and the mark's
// byte is opened just for the read when it is poisoned.
static bool header_readable(const unsigned char *hdr) {
#if defined(OKU_ASAN)
  return __asan_region_is_poisoned(const_cast<unsigned char *>(hdr), XMEM_HDR) == nullptr;
#else
  (void)hdr;
  return true;
#endif
}
static unsigned char released_mark(unsigned char *p) {
#if defined(OKU_ASAN)
  if (__asan_address_is_poisoned(p)) {
    ASAN_UNPOISON_MEMORY_REGION(p, 1);
    unsigned char m = p[0];
    ASAN_POISON_MEMORY_REGION(p, 1);
    return m;
  }
#endif
  return p[0];
}

// Carving arenas -----------------------------------------------------------

// An arena block starts with the number of its carved blocks not yet released
// (plus one while the arena still carves from it) and its size; carved blocks
// follow, each a 16-byte header and its area rounded up to 16 bytes.
constexpr std::size_t ARENA_BLOCK = 32 * 1024;  // stays below the system allocator's mmap threshold
constexpr std::size_t ARENA_HDR = 16;
constexpr unsigned CARVE_LIMIT = 1024;  // larger needs are better served by the classes

static long arena_live(const unsigned char *block) {
  long n;
  std::memcpy(&n, block, sizeof n);
  return n;
}

// Arena blocks whose carved blocks are all released wait here for the next arena,
// as pooled blocks wait in their free lists and chunks stay with their class: a
// screen that refills a list of thousands of elements carves again from the same
// memory, where handing it to myfree would let the C library give it back to the
// system and the next fill fault every page in again. A kept block's first word
// (its count of users, none) links it to the next kept one.
static unsigned char *kept_blocks = nullptr;

static void keep_block(unsigned char *block) {
  std::memcpy(block, &kept_blocks, sizeof kept_blocks);
  kept_blocks = block;
}

static unsigned char *take_kept() {
  unsigned char *block = kept_blocks;
  if (block) std::memcpy(&kept_blocks, block, sizeof kept_blocks);
  return block;
}

// One user of the arena block fewer; the last one hands it to the kept blocks.
static void arena_drop(unsigned char *block) {
  long n = arena_live(block) - 1;
  if (n > 0) {
    std::memcpy(block, &n, sizeof n);
    return;
  }
  keep_block(block);
}

static bool arena_refill(xmem_arena *a) {
  unsigned char *block = take_kept();
  if (!block) block = static_cast<unsigned char *>(mymalloc(static_cast<unsigned>(ARENA_BLOCK)));
  if (!block) return false;
  xmem_arena_close(a);
  long n = 1;
  std::size_t bytes = ARENA_BLOCK;
  std::memcpy(block, &n, sizeof n);
  std::memcpy(block + 8, &bytes, sizeof bytes);
  ASAN_POISON_MEMORY_REGION(block + ARENA_HDR, ARENA_BLOCK - ARENA_HDR);
  a->block = block;
  a->used = ARENA_HDR;
  a->cap = ARENA_BLOCK;
  return true;
}

// The checking mode and the allocation log account for every block one by one:
// nothing is carved while either is on.
static bool carving() { return !zmcheck && !(malloc_logging & 2); }

// The room of a carve of n bytes (at most CARVE_LIMIT) in an arena block.
static std::size_t carve_room(unsigned int n) {
  return XMEM_HDR + (n ? (static_cast<std::size_t>(n) + 15) / 16 * 16 : 16);
}

// Makes the carved block of n bytes whose header is at offset `at` of the arena
// block; the caller moves the arena on and counts the block among its users.
static unsigned char *cut(unsigned char *block, std::size_t at, unsigned int n) {
  unsigned char *hdr = block + at;
  ASAN_UNPOISON_MEMORY_REGION(hdr, XMEM_HDR + (n ? n : 1));
  std::memset(hdr, 0, XMEM_HDR);
  set_tag(hdr, XMEM_CARVED);
  std::uint32_t size = n;
  std::memcpy(hdr + 4, &size, sizeof size);
  set_link(hdr, block);
  unsigned char *p = hdr + XMEM_HDR;
  p[0] = 0;
  return p;
}

// The arena's block counts `users` more carved blocks.
static void count_users(xmem_arena *a, long users) {
  long live = arena_live(a->block) + users;
  std::memcpy(a->block, &live, sizeof live);
}

void *xmem_carve(xmem_arena *a, unsigned int n) {
  if (!a || n > CARVE_LIMIT || !carving()) return oku_malloc(n);
  const std::size_t room = carve_room(n);
  if ((!a->block || a->used + room > a->cap) && !arena_refill(a)) return oku_malloc(n);
  count_users(a, 1);
  unsigned char *p = cut(a->block, a->used, n);
  a->used += room;
  return p;
}

bool xmem_carve_run(xmem_arena *a, const unsigned int *sizes, std::size_t count, void **out) {
  if (!a || !carving()) return false;
  if (count == 0) return true;
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (sizes[i] > CARVE_LIMIT) return false;
    total += carve_room(sizes[i]);
  }
  if (total > ARENA_BLOCK - ARENA_HDR) return false;
  if ((!a->block || a->used + total > a->cap) && !arena_refill(a)) return false;
  count_users(a, static_cast<long>(count));
  unsigned char *block = a->block;
  std::size_t at = a->used;
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = cut(block, at, sizes[i]);
    at += carve_room(sizes[i]);
  }
  a->used = at;
  return true;
}

void xmem_arena_close(xmem_arena *a) {
  if (!a) return;
  if (a->block) arena_drop(a->block);
  *a = xmem_arena{};
}

// Releases a carved block: its area is poisoned again and its arena block loses a user.
static void release_carved(unsigned char *hdr) {
  unsigned char *p = hdr + XMEM_HDR;
  std::uint32_t size;
  std::memcpy(&size, hdr + 4, sizeof size);
  p[0] = XMEM_RELEASED;
  set_tag(hdr, 0);
  ASAN_POISON_MEMORY_REGION(p, size ? size : 1);
  arena_drop(static_cast<unsigned char *>(get_link(hdr)));
}

int xmfree(void *vp) {
  if (malloc_logging & 2)
    logline(malloc_logging & 4, "G 0x" PFMT " 0x" PFMT "\n", hexp(vp), hexp(program_break()));
  if (!vp) {
    report("xmfree(0):trying to free a nul pointer");
    return 0;
  }
  auto *p = static_cast<unsigned char *>(vp);
  memtab_entry *entry = nullptr;
  if (zmcheck) {
    if (const char *m = xvmtab()) {
      report("xmfree(" PFMT "H):%s", hexp(p), m);
      return 0;
    }
    if (const char *f = xvbloc(p)) {
      report("xmfree(" PFMT "H): " PFMT "H:%s", hexp(p), hexp(p), f);
      return 0;
    }
    // With sampling the verification may have been skipped: the size comes
    // from the table itself.
    entry = find_entry(xmemtab, p);
  }
  unsigned char *hdr = p - XMEM_HDR;
  std::uint16_t tag = header_readable(hdr) ? get_tag(hdr) : 0;
  if (tag == XMEM_CARVED) {
    release_carved(hdr);
    return -1;
  }
  int c = tag & 0xFF;
  if ((tag & 0xFF00) != XMEM_TAG || c > XMEM_CLASSES) {
    if (header_readable(hdr) && released_mark(p) == XMEM_RELEASED)
      report("Error xmfree: block freed twice");
    else
      report("Error xmfree: not created by xmalloc");
    return 0;
  }
  if (entry) {
    wipe_guarded(p, entry->size);
    entry->addr = nullptr;
    entry->size = 0;
  }
  p[0] = XMEM_RELEASED;
  set_tag(hdr, 0);
  if (c == XMEM_CLASSES) {
    myfree(hdr);
    return -1;
  }
  tabtyp_row &row = tabtyp[c];
  set_link(hdr, row.free);
  row.free = hdr;
  stxmemused -= row.size;
  poison_area(hdr, row.stride);
  return -1;
}

void xmfree_all() {
  while (unsigned char *block = take_kept()) {
    ASAN_UNPOISON_MEMORY_REGION(block, ARENA_BLOCK);
    myfree(block);
  }
  for (tabtyp_row &row : tabtyp) {
    if (!row.chunks) continue;
    long chunks = 0, blocks = 0;
    for (void *k = row.chunks; k; std::memcpy(&k, k, sizeof k)) chunks++;
    for (void *b = row.free; b; b = get_link(static_cast<unsigned char *>(b))) blocks++;
    if (blocks != chunks * row.count) continue;  // a block is still in use
    void *k = row.chunks;
    while (k) {
      void *next;
      std::memcpy(&next, k, sizeof next);
      ASAN_UNPOISON_MEMORY_REGION(k, CHUNK_HDR + static_cast<std::size_t>(row.stride) * row.count);
      myfree(k);
      k = next;
    }
    row.chunks = nullptr;
    row.free = nullptr;
  }
}

// Allocation log ------------------------------------------------------------

// Opens a fresh log file that no one can have prepared: made by mkstemp (mode
// 0600) in TMPDIR or /tmp, never opened by a predictable name.
static FILE *open_private_log() {
  const char *dir = std::getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  // No std::string here: the module must not carry library instantiations that
  // a test program's link could pull it in for.
  char name[4096];
  if (std::snprintf(name, sizeof name, "%s/N%ld_XXXXXX", dir, static_cast<long>(getpid())) >= static_cast<int>(sizeof name))
    return nullptr;
  int fd = mkstemp(name);
  if (fd < 0) return nullptr;
  FILE *f = fdopen(fd, "w");
  if (!f) close(fd);
  return f;
}

// The log file the settings name, never through a symbolic link planted there.
static FILE *open_named_log(const char *name) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!f && fd >= 0) close(fd);
  return f;
}

// The allocation log's settings come from the private environment once the
// program has set it up, else from the process environment.
static const char *logmem_var(const char *name) { return myenviron ? mygetenv(name) : std::getenv(name); }

int inimemlog() {
  malloc_logging = 0;
  const char *v = logmem_var("VUSK_LOGMEM");
  if (!v) return -1;
  int mask = static_cast<int>(std::strtol(v, nullptr, 10));
  if (mask == 0) return -1;
  if (fpmemlog) {
    std::fclose(fpmemlog);
    fpmemlog = nullptr;
  }
  const char *name = logmem_var("VUSK_LOGMEM_FILE");
  FILE *f = name && *name ? open_named_log(name) : open_private_log();
  if (!f) {
    report("Error initializing memory logging");
    return 0;
  }
  fpmemlog = f;
  malloc_logging = mask;
  return -1;
}

void allocmsg(int k, const char *text) {
  if (!malloc_logging) return;
  logline(true, "C %d %s 0x" PFMT "\n", k, text ? text : "", hexp(program_break()));
}
