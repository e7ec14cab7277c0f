#include "runtime/memory.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

namespace {

std::uint16_t tag_of(const void *p) {
  std::uint16_t t;
  std::memcpy(&t, static_cast<const unsigned char *>(p) - 16, 2);
  return t;
}

std::string hex(const void *p) {
  char b[32];
  std::snprintf(b, sizeof b, "%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
  return b;
}

bool aligned16(const void *p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

// Block sizes of the 26 classes as the pools count them: a request of n bytes is
// served by the first class whose size is at least n + 4.
const int kClassSize[26] = {6,   8,   12,  16,  24,  32,  48,  64,  80,  96,   112,  128,  160,
                            192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1032, 1536, 2048};

}  // namespace

// --- class boundaries --------------------------------------------------------

TEST(OkuMalloc, ClassBoundaries) {
  struct Case {
    unsigned n;
    std::uint16_t tag;
    int counted;  // added to stxmemused
  } cases[] = {
      {0, 0xA500, 6},       {2, 0xA500, 6},       {3, 0xA501, 8},       {4, 0xA501, 8},
      {5, 0xA502, 12},      {1028, 0xA517, 1032}, {1029, 0xA518, 1536}, {2044, 0xA519, 2048},
      {2045, 0xA51A, 0},    {100000, 0xA51A, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    int before = stxmemused;
    auto *p = static_cast<char *>(oku_malloc(c.n));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tag_of(p), c.tag);
    EXPECT_TRUE(aligned16(p));
    EXPECT_STREQ(p, "");
    EXPECT_EQ(stxmemused - before, c.counted);
    std::memset(p, 'x', c.n);  // the whole request is usable
    EXPECT_EQ(xmfree(p), -1);
    EXPECT_EQ(stxmemused, before);
  }
  EXPECT_TRUE(testhooks::reports().empty());
}

TEST(OkuMalloc, EveryClassKeepsItsLargestRequest) {
  for (int c = 0; c < 26; c++) {
    SCOPED_TRACE(c);
    unsigned largest = kClassSize[c] - 4;
    void *a = oku_malloc(largest);
    void *b = oku_malloc(largest + 1);
    EXPECT_EQ(tag_of(a), 0xA500 | c);
    EXPECT_EQ(tag_of(b), c == 25 ? 0xA51A : 0xA500 | (c + 1));
    std::memset(a, 1, largest);
    EXPECT_EQ(xmfree(a), -1);
    EXPECT_EQ(xmfree(b), -1);
  }
}

TEST(OkuMalloc, MaxUsageFollowsPeak) {
  void *a = oku_malloc(100);  // class 10: 112
  void *b = oku_malloc(10);   // class 3: 16
  EXPECT_EQ(stxmemused, 128);
  xmfree(a);
  EXPECT_EQ(stxmemused, 16);
  EXPECT_EQ(maxxmemused, 128);
  xmfree(b);
  EXPECT_EQ(stxmemused, 0);
}

// --- reuse ---------------------------------------------------------------------

TEST(OkuMalloc, FreeListIsLastInFirstOutAndReusedBlockReadsEmpty) {
  auto *a = static_cast<char *>(oku_malloc(20));
  auto *b = static_cast<char *>(oku_malloc(20));
  auto *c = static_cast<char *>(oku_malloc(20));
  std::strcpy(a, "first");
  std::strcpy(b, "second");
  EXPECT_EQ(xmfree(a), -1);
  EXPECT_EQ(xmfree(b), -1);
  auto *x = static_cast<char *>(oku_malloc(17));  // same class (24)
  auto *y = static_cast<char *>(oku_malloc(20));
  EXPECT_EQ(x, b);
  EXPECT_EQ(y, a);
  EXPECT_STREQ(x, "");
  EXPECT_STREQ(y, "");
  EXPECT_EQ(tag_of(x), 0xA504);
  for (void *p : {static_cast<void *>(c), static_cast<void *>(x), static_cast<void *>(y)}) EXPECT_EQ(xmfree(p), -1);
}

TEST(OkuMalloc, ChunkHandsOutDistinctAlignedBlocks) {
  // Class 7 carves 32 blocks per chunk; take two chunks' worth.
  std::vector<char *> blocks;
  for (int i = 0; i < 64; i++) {
    auto *p = static_cast<char *>(oku_malloc(60));
    ASSERT_TRUE(aligned16(p));
    std::memset(p, i, 60);
    blocks.push_back(p);
  }
  for (int i = 0; i < 64; i++) {
    for (int k = 0; k < 60; k++) ASSERT_EQ(blocks[i][k], static_cast<char>(i));
    EXPECT_EQ(xmfree(blocks[i]), -1);
  }
}

// --- bad releases ----------------------------------------------------------------

TEST(Xmfree, NullIsReportedAndRefused) {
  EXPECT_EQ(xmfree(nullptr), 0);
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"xmfree(0):trying to free a nul pointer"});
}

TEST(Xmfree, SecondReleaseIsReportedAndLeavesTheFreeListAlone) {
  void *a = oku_malloc(10);
  void *b = oku_malloc(10);
  EXPECT_EQ(xmfree(b), -1);
  EXPECT_EQ(xmfree(a), -1);
  int used = stxmemused;
  EXPECT_EQ(xmfree(a), 0);
  EXPECT_EQ(xmfree(b), 0);
  EXPECT_EQ(testhooks::texts(),
            (std::vector<std::string>{"Error xmfree: block freed twice", "Error xmfree: block freed twice"}));
  EXPECT_EQ(stxmemused, used);
  // The list still holds a then b, each once.
  void *x = oku_malloc(10);
  void *y = oku_malloc(10);
  void *z = oku_malloc(10);
  EXPECT_EQ(x, a);
  EXPECT_EQ(y, b);
  EXPECT_NE(z, a);
  EXPECT_NE(z, b);
}

TEST(Xmfree, ForeignAddressesAreReportedAndRefused) {
  alignas(16) static unsigned char zeros[64];
  auto *pooled = static_cast<unsigned char *>(oku_malloc(40));
  std::memset(pooled, 0x11, 40);
  std::vector<void *> foreign = {zeros + 32, pooled + 16};
#if defined(OKU_ASAN)
  // Without AddressSanitizer the bytes in front of a system block are the system
  // allocator's own and may be anything.
  void *sys = std::malloc(64);
  foreign.push_back(sys);
#endif
  int used = stxmemused;
  for (void *p : foreign) {
    testhooks::clear();
    EXPECT_EQ(xmfree(p), 0);
    EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"Error xmfree: not created by xmalloc"});
  }
  EXPECT_EQ(stxmemused, used);
  EXPECT_EQ(pooled[0], 0x11);
  EXPECT_EQ(xmfree(pooled), -1);
#if defined(OKU_ASAN)
  std::free(sys);
#endif
}

TEST(OkuMalloc, ImpossibleSizeIsReportedAndAnsweredNull) {
  EXPECT_EQ(oku_malloc(0xFFFFFFF0u), nullptr);
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::texts()[0].rfind("Error allocating block of size ", 0), 0u);
  EXPECT_NE(testhooks::texts()[0].find(", stxmemused = 0, maxxmemused = 0"), std::string::npos);
}

#if defined(OKU_ASAN)
// The pools stay visible to AddressSanitizer: released blocks and the bytes
// behind a request are poisoned.
TEST(OkuMallocDeathTest, UseAfterReleaseIsCaught) {
  EXPECT_DEATH(
      {
        auto *p = static_cast<volatile char *>(oku_malloc(20));
        xmfree(const_cast<char *>(p));
        p[3] = 'x';
      },
      "use-after-poison");
}

TEST(OkuMallocDeathTest, ReadOfReleasedMarkByCallerIsCaught) {
  EXPECT_DEATH(
      {
        auto *p = static_cast<volatile char *>(oku_malloc(20));
        xmfree(const_cast<char *>(p));
        std::printf("%d\n", p[0]);
      },
      "use-after-poison");
}

TEST(OkuMallocDeathTest, WritePastRequestInPoolIsCaught) {
  EXPECT_DEATH(
      {
        auto *p = static_cast<volatile char *>(oku_malloc(5));  // class 2, room for 8
        p[5] = 'x';
      },
      "use-after-poison");
}
#endif

// --- lower checking mode ------------------------------------------------------

TEST(Mymalloc, PlainModeIsTheSystemAllocator) {
  auto *p = static_cast<char *>(mymalloc(100));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(aligned16(p));
  std::memset(p, 0, 100);
  myfree(p);
  myfree(nullptr);
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"myfree(0):trying to free a nul pointer"});
}

TEST(Mymalloc, CheckingModeFramesBlocksWithGuards) {
  ASSERT_EQ(mchk(1), -1);
  EXPECT_EQ(mcheck, -1);
  auto *p = static_cast<unsigned char *>(mymalloc(10));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(aligned16(p));
  EXPECT_EQ(std::memcmp(p - 4, "AZER", 4), 0);
  EXPECT_EQ(std::memcmp(p + 10, "TREZ", 4), 0);
  EXPECT_EQ(vbloc(p), nullptr);
  EXPECT_EQ(bloclen, 10);
  myfree(p);
  EXPECT_TRUE(testhooks::reports().empty());
  EXPECT_STREQ(vbloc(p), "unknown bloc");
  EXPECT_EQ(bloclen, -1);
}

TEST(Mymalloc, ByteWrittenPastBlockIsFoundByNextCall) {
  ASSERT_EQ(mchk(1), -1);
  auto *p = static_cast<char *>(mymalloc(10));
  p[10] = 'x';  // the back guard: inside the system block
  const std::string fault = "bloc " + hex(p) + "H,(len:10):bad bloc footer";
  EXPECT_STREQ(vmtab(), fault.c_str());

  auto *q = static_cast<char *>(mymalloc(5));
  ASSERT_NE(q, nullptr);  // reported, and still allocated
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"mymalloc(5):" + fault});

  testhooks::clear();
  myfree(q);  // refused while a block is damaged
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"\rmyfree(" + hex(q) + "H):" + fault});
  EXPECT_EQ(vbloc(q), nullptr);

  p[10] = 'T';
  testhooks::clear();
  myfree(q);
  myfree(p);
  EXPECT_TRUE(testhooks::reports().empty());
}

TEST(Mymalloc, DamagedOrUnknownBlockIsRefused) {
  ASSERT_EQ(mchk(1), -1);
  auto *p = static_cast<char *>(mymalloc(8));
  p[-1] = 0;
  EXPECT_STREQ(vbloc(p), "bad bloc header");
  EXPECT_EQ(vmtab(), "bloc " + hex(p) + "H,(len:8):bad bloc header");
  p[-1] = 'R';
  alignas(16) static char other[32];
  myfree(other + 16);
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"\rmyfree(" + hex(other + 16) + "H): " + hex(other + 16) +
                                                         "H:unknown bloc"});
  myfree(p);
  EXPECT_EQ(vmtab(), nullptr);
}

TEST(Mymalloc, CheckingModeCarriesThePools) {
  ASSERT_EQ(mchk(1), -1);
  std::vector<void *> blocks;
  for (unsigned n : {0u, 10u, 700u, 2044u, 3000u}) blocks.push_back(oku_malloc(n));
  for (void *b : blocks) EXPECT_EQ(xmfree(b), -1);
  EXPECT_EQ(vmtab(), nullptr);
  EXPECT_TRUE(testhooks::reports().empty());
}

// --- upper checking mode -----------------------------------------------------

TEST(Xmchk, GuardsAndLiveTable) {
  ASSERT_EQ(xmchk(1), -1);
  auto *p = static_cast<unsigned char *>(oku_malloc(10));
  EXPECT_TRUE(aligned16(p));
  EXPECT_EQ(tag_of(p), 0xA504);  // 10 + 8 guard bytes + 4 = 22: class 4 (24)
  EXPECT_EQ(std::memcmp(p - 4, "AZER", 4), 0);
  EXPECT_EQ(std::memcmp(p + 10, "TREZ", 4), 0);
  EXPECT_EQ(xvbloc(p), nullptr);
  EXPECT_EQ(xbloclen, 10);
  EXPECT_EQ(xmfree(p), -1);
  EXPECT_STREQ(xvbloc(p), "unknown block");
  EXPECT_EQ(xbloclen, -1);
  EXPECT_EQ(xmfree(p), 0);
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"xmfree(" + hex(p) + "H): " + hex(p) + "H:unknown block"});
}

TEST(Xmchk, RequestCountsTheGuards) {
  ASSERT_EQ(xmchk(1), -1);
  void *a = oku_malloc(2036);
  void *b = oku_malloc(2037);
  EXPECT_EQ(tag_of(a), 0xA519);
  EXPECT_EQ(tag_of(b), 0xA51A);
  EXPECT_EQ(xmfree(a), -1);
  EXPECT_EQ(xmfree(b), -1);
}

TEST(Xmchk, DamageIsReportedByNextCalls) {
  ASSERT_EQ(xmchk(1), -1);
  auto *p = static_cast<char *>(oku_malloc(10));
  p[10] = 'x';
  const std::string fault = "block " + hex(p) + "H,(len:aH):bad block footer";
  auto *q = static_cast<char *>(oku_malloc(3));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"xmalloc(3H):" + fault});
  testhooks::clear();
  EXPECT_EQ(xmfree(q), 0);
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"xmfree(" + hex(q) + "H):" + fault});
  p[10] = 'T';
  p[-2] = 'x';
  EXPECT_STREQ(xvbloc(p), "bad block header");
  p[-2] = 'E';
  EXPECT_EQ(xmfree(q), -1);
  EXPECT_EQ(xmfree(p), -1);
}

TEST(Xmchk, SamplingVerifiesEveryNthCall) {
  ASSERT_EQ(xmchk(3), -1);
  auto *p = static_cast<char *>(oku_malloc(4));
  p[4] = 0;
  std::vector<bool> found;
  for (int i = 0; i < 6; i++) found.push_back(xvbloc(p) != nullptr);
  EXPECT_EQ(found, (std::vector<bool>{true, false, false, true, false, false}));
  p[4] = 'T';
  EXPECT_EQ(xmfree(p), -1);
  EXPECT_EQ(xmchk(0), -1);
  EXPECT_EQ(zmcheck, 0);
  EXPECT_EQ(xmchk(-1), 0);
  EXPECT_EQ(zmcheck, 0);
}

// --- freeing the pools --------------------------------------------------------

TEST(XmfreeAll, ReleasesOnlyClassesWithoutBlocksInUse) {
  void *a = oku_malloc(100);  // class 10
  void *b = oku_malloc(10);   // class 3
  xmfree(a);
  xmfree_all();
  EXPECT_EQ(tabtyp[10].chunks, nullptr);
  EXPECT_EQ(tabtyp[10].free, nullptr);
  EXPECT_NE(tabtyp[3].chunks, nullptr);
  EXPECT_EQ(xmfree(b), -1);
  void *c = oku_malloc(100);  // a new chunk
  EXPECT_EQ(tag_of(c), 0xA50A);
  EXPECT_EQ(xmfree(c), -1);
}

// --- allocation log -----------------------------------------------------------

namespace {
std::vector<std::string> files_in(const std::string &dir) {
  std::vector<std::string> out;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
  }
  return out;
}

// Replaces each trailing program break ("0x<hex>\n") by "0xBRK\n".
std::string mask_break(const std::string &log) {
  return std::regex_replace(log, std::regex(" 0x[0-9a-f]+\n"), " 0xBRK\n");
}
}  // namespace

TEST(AllocLog, UnnamedFileIsPrivateAndUnpredictable) {
  testsupport::ProductTree tree;
  std::string tmp = tree.path("logtmp");
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  setenv("TMPDIR", tmp.c_str(), 1);
  void *warm = oku_malloc(10);  // the class has its chunk already
  setenv("VUSK_LOGMEM", "2", 1);
  unsetenv("VUSK_LOGMEM_FILE");
  ASSERT_EQ(inimemlog(), -1);
  EXPECT_EQ(malloc_logging, 2);
  auto names = files_in(tmp);
  ASSERT_EQ(names.size(), 1u);
  std::string prefix = "N" + std::to_string(getpid()) + "_";
  EXPECT_EQ(names[0].rfind(prefix, 0), 0u);
  EXPECT_EQ(names[0].size(), prefix.size() + 6);
  struct stat st;
  ASSERT_EQ(stat((tmp + "/" + names[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  void *p = oku_malloc(10);
  EXPECT_EQ(xmfree(p), -1);
  void *m = mymalloc(5);  // lower layer not asked for
  myfree(m);
  std::fflush(fpmemlog);
  EXPECT_EQ(mask_break(testsupport::read_file(tmp + "/" + names[0])),
            "X 14 0x" + hex(p) + " 0xBRK\nG 0x" + hex(p) + " 0xBRK\n");
  xmfree(warm);
}

TEST(AllocLog, NamedFileGetsEveryLayerAndMarks) {
  testsupport::ProductTree tree;
  std::string file = tree.path("mem.log");
  void *warm = oku_malloc(3000);
  xmfree(warm);
  setenv("VUSK_LOGMEM", "7", 1);
  setenv("VUSK_LOGMEM_FILE", file.c_str(), 1);
  ASSERT_EQ(inimemlog(), -1);
  void *big = oku_malloc(3000);  // large block: the lower call is logged first
  void *low = mymalloc(33);
  myfree(low);
  allocmsg(-5, "checkpoint");
  xmfree(big);
  xmfree(nullptr);
  std::string want = "M 3016 0x" + hex(static_cast<char *>(big) - 16) + " 0xBRK\n" +  //
                     "X 3004 0x" + hex(big) + " 0xBRK\n" +                              //
                     "M 33 0x" + hex(low) + " 0xBRK\n" +                                //
                     "F 0x" + hex(low) + " 0xBRK\n" +                                   //
                     "C -5 checkpoint 0xBRK\n" +                                        //
                     "G 0x" + hex(big) + " 0xBRK\n" +                                   //
                     "F 0x" + hex(static_cast<char *>(big) - 16) + " 0xBRK\n" +         //
                     "G 0x0 0xBRK\n";
  EXPECT_EQ(mask_break(testsupport::read_file(file)), want);
}

TEST(AllocLog, OffOrUnusable) {
  testsupport::ProductTree tree;
  unsetenv("VUSK_LOGMEM");
  EXPECT_EQ(inimemlog(), -1);
  setenv("VUSK_LOGMEM", "0", 1);
  EXPECT_EQ(inimemlog(), -1);
  EXPECT_EQ(malloc_logging, 0);
  allocmsg(1, "nothing");
  EXPECT_EQ(fpmemlog, nullptr);

  setenv("VUSK_LOGMEM", "1", 1);
  setenv("VUSK_LOGMEM_FILE", tree.path("no/such/dir/mem.log").c_str(), 1);
  EXPECT_EQ(inimemlog(), 0);
  EXPECT_EQ(malloc_logging, 0);
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"Error initializing memory logging"});
}

// --- carving arenas -------------------------------------------------------------

TEST(Carving, BlocksAreAlignedDistinctFreshAndTagged) {
  xmem_arena a;
  std::vector<char *> got;
  for (unsigned n : {0u, 1u, 5u, 16u, 17u, 100u, 1024u}) {
    auto *p = static_cast<char *>(xmem_carve(&a, n));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned16(p));
    EXPECT_EQ(p[0], 0) << n;
    EXPECT_EQ(tag_of(p), XMEM_CARVED) << n;
    if (n) std::memset(p, 'x', n);
    got.push_back(p);
  }
  for (size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i] - got[i - 1], 16) << i;
  // Each keeps its bytes while its neighbours are written.
  EXPECT_EQ(std::string(got[2], 5), "xxxxx");
  xmem_arena_close(&a);
  for (char *p : got) EXPECT_EQ(xmfree(p), -1);
  EXPECT_TRUE(testhooks::texts().empty());
}

TEST(Carving, OrdinaryBlocksWhereCarvingWouldNotServe) {
  xmem_arena a;
  void *no_arena = xmem_carve(nullptr, 10);
  void *large = xmem_carve(&a, 1025);
  EXPECT_EQ(tag_of(no_arena), XMEM_TAG | 3);
  EXPECT_EQ(tag_of(large), XMEM_TAG | 23);
  ASSERT_EQ(xmchk(1), -1);
  void *checked = xmem_carve(&a, 10);
  EXPECT_EQ(xvbloc(checked), nullptr);  // in the live-block table, with its guards
  EXPECT_EQ(xmfree(checked), -1);
  ASSERT_EQ(xmchk(0), -1);
  EXPECT_EQ(a.block, nullptr);
  EXPECT_EQ(xmfree(no_arena), -1);
  EXPECT_EQ(xmfree(large), -1);
}

// Blocks released one by one in any order, some before the arena is closed and some
// long after, over many arena blocks: every release is accepted, no arena block is
// handed back while a block carved from it lives (AddressSanitizer would see the
// reads below), and none is left behind (LeakSanitizer).
TEST(Carving, BlocksAreReleasedOneByOneAndOutliveTheArena) {
  xmem_arena a;
  std::vector<char *> blocks;
  for (int i = 0; i < 5000; ++i) {
    std::string t = "value " + std::to_string(i);
    auto *p = static_cast<char *>(xmem_carve(&a, static_cast<unsigned>(t.size() + 1)));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, t.c_str(), t.size() + 1);
    blocks.push_back(p);
  }
  for (size_t i = 0; i < blocks.size(); i += 2) {  // every other one, arena still open
    EXPECT_EQ(xmfree(blocks[i]), -1);
    blocks[i] = nullptr;
  }
  xmem_arena_close(&a);
  for (size_t i = blocks.size(); i-- > 0;) {  // the rest from the end, arena closed
    if (!blocks[i]) continue;
    EXPECT_EQ(std::string(blocks[i]), "value " + std::to_string(i));
    EXPECT_EQ(xmfree(blocks[i]), -1);
  }
  EXPECT_TRUE(testhooks::texts().empty());
}

// A run is carved whole or not at all: its blocks are xmem_carve's blocks one after
// another in one arena block (a fresh one when the current block is short); a size
// xmem_carve would not carve, a run larger than a block, or the checking mode
// leaves the arena as it was. Every block is released on its own.
TEST(Carving, RunsAreCarvedWholeOrNotAtAll) {
  xmem_arena a;
  void *first = xmem_carve(&a, 8);
  const xmem_arena before = a;
  void *none[2] = {};
  const unsigned too_large[] = {10, 1025};
  EXPECT_FALSE(xmem_carve_run(&a, too_large, 2, none));
  std::vector<unsigned> block_and_more(40, 1000);  // 40 rooms of 1,024 bytes: more than an arena block
  std::vector<void *> unused(block_and_more.size());
  EXPECT_FALSE(xmem_carve_run(&a, block_and_more.data(), block_and_more.size(), unused.data()));
  EXPECT_FALSE(xmem_carve_run(nullptr, too_large, 1, none));
  ASSERT_EQ(xmchk(1), -1);
  EXPECT_FALSE(xmem_carve_run(&a, too_large, 1, none));
  ASSERT_EQ(xmchk(0), -1);
  EXPECT_EQ(a.block, before.block);
  EXPECT_EQ(a.used, before.used);
  EXPECT_EQ(none[0], nullptr);
  EXPECT_TRUE(xmem_carve_run(&a, too_large, 0, none));

  // Runs of 0 to 1,024 bytes until several arena blocks are used.
  std::vector<char *> got;
  const unsigned sizes[] = {0, 1, 15, 16, 17, 100, 1024};
  for (int round = 0; round < 30; ++round) {
    void *run[std::size(sizes)];
    ASSERT_TRUE(xmem_carve_run(&a, sizes, std::size(sizes), run)) << round;
    for (size_t i = 0; i < std::size(sizes); ++i) {
      auto *p = static_cast<char *>(run[i]);
      EXPECT_TRUE(aligned16(p));
      EXPECT_EQ(p[0], 0);
      EXPECT_EQ(tag_of(p), XMEM_CARVED);
      // One after another: each right behind the room of the one before.
      if (i) {
        EXPECT_EQ(p - static_cast<char *>(run[i - 1]), 16 + (sizes[i - 1] ? (sizes[i - 1] + 15) / 16 * 16 : 16));
      }
      if (sizes[i]) std::memset(p, 'a' + static_cast<int>(i), sizes[i]);
      got.push_back(p);
    }
  }
  EXPECT_NE(a.block, before.block);
  for (size_t i = 0; i < got.size(); ++i) {
    if (sizes[i % std::size(sizes)] > 1) {
      EXPECT_EQ(got[i][1], 'a' + static_cast<int>(i % std::size(sizes))) << i;
    }
  }
  // Released from the middle outwards, some before the arena is closed.
  for (size_t i = got.size() / 2; i < got.size(); ++i) EXPECT_EQ(xmfree(got[i]), -1);
  xmem_arena_close(&a);
  for (size_t i = got.size() / 2; i-- > 0;) EXPECT_EQ(xmfree(got[i]), -1);
  EXPECT_EQ(xmfree(first), -1);
}

// An arena block whose carved blocks are all released is kept for the next arena,
// which carves again from the same memory; beyond the blocks kept, released ones go
// back to the system allocator. Every block stays usable on both roads.
TEST(Carving, ReleasedArenaBlocksServeTheNextArena) {
  xmfree_all();  // no arena block kept from an earlier test
  xmem_arena a;
  auto *first = static_cast<char *>(xmem_carve(&a, 10));
  xmem_arena_close(&a);
  EXPECT_EQ(xmfree(first), -1);
  xmem_arena b;
  auto *again = static_cast<char *>(xmem_carve(&b, 10));
  EXPECT_EQ(again, first);
  EXPECT_EQ(again[0], 0);

  // Some 80 arena blocks of 1,000-byte blocks (2.5 MiB), released in turn: every
  // one is kept, and the next arena carves the same memory again.
  std::vector<char *> blocks;
  for (int i = 0; i < 80 * 31; ++i) {
    auto *p = static_cast<char *>(xmem_carve(&b, 1000));
    ASSERT_NE(p, nullptr);
    std::memset(p, 'a' + i % 26, 1000);
    blocks.push_back(p);
  }
  xmem_arena_close(&b);
  EXPECT_EQ(xmfree(again), -1);
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_EQ(blocks[i][999], 'a' + static_cast<int>(i % 26)) << i;
    EXPECT_EQ(xmfree(blocks[i]), -1);
  }
  // The kept arena blocks may come back in another order and another block's grid:
  // each new block lies within one carve's room (1,024 bytes) of a released one,
  // where a fresh arena block's blocks would lie two rooms or more from them all.
  std::set<std::uintptr_t> released;
  for (char *p : blocks) released.insert(reinterpret_cast<std::uintptr_t>(p));
  xmem_arena c;
  for (int i = 0; i < 80 * 31; ++i) blocks[static_cast<size_t>(i)] = static_cast<char *>(xmem_carve(&c, 1000));
  xmem_arena_close(&c);
  int fresh = 0;
  for (char *b : blocks) {
    const auto p = reinterpret_cast<std::uintptr_t>(b);
    auto it = released.lower_bound(p);
    const bool near = (it != released.end() && *it - p < 1024) || (it != released.begin() && p - *std::prev(it) < 1024);
    if (!near) ++fresh;
  }
  EXPECT_EQ(fresh, 0);
  for (char *p : blocks) EXPECT_EQ(xmfree(p), -1);
  xmfree_all();
  EXPECT_TRUE(testhooks::texts().empty());
}

TEST(Carving, SecondReleaseIsReported) {
  xmem_arena a;
  void *p = xmem_carve(&a, 10);
  void *keep = xmem_carve(&a, 10);  // keeps the arena block alive
  xmem_arena_close(&a);
  EXPECT_EQ(xmfree(p), -1);
  EXPECT_EQ(xmfree(p), 0);
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{"Error xmfree: block freed twice"});
  EXPECT_EQ(xmfree(keep), -1);
}

#if defined(OKU_ASAN)
TEST(CarvingDeathTest, UseAfterReleaseIsCaught) {
  EXPECT_DEATH(
      {
        xmem_arena a;
        auto *p = static_cast<volatile char *>(xmem_carve(&a, 20));
        void *keep = xmem_carve(&a, 20);
        (void)keep;
        xmfree(const_cast<char *>(p));
        p[3] = 'x';
      },
      "use-after-poison");
}

TEST(CarvingDeathTest, WritePastRequestIsCaught) {
  EXPECT_DEATH(
      {
        xmem_arena a;
        auto *p = static_cast<volatile char *>(xmem_carve(&a, 5));
        p[8] = 'x';
      },
      "use-after-poison");
}
#endif
