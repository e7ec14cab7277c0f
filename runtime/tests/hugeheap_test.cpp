// The heap put on huge pages: where the system has them, the blocks allocated next
// lie on one; in every case the allocator goes on working, for blocks made before
// the call as for those made after it, past the reserve too. Each case runs in a child
// process: the call changes the process's allocator for good.
#include "runtime/hugeheap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "runtime/memory.h"

namespace {

// The kilobytes on huge pages in the mapping that holds the address, or -1.
long huge_kb_at(const void *p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(p);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long lo = 0, hi = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2 && line.find(':') > line.find(' ')) {
      inside = lo <= at && at < hi;
      continue;
    }
    long kb = 0;
    if (inside && std::sscanf(line.c_str(), "AnonHugePages: %ld kB", &kb) == 1) return kb;
  }
  return -1;
}

// Huge pages for ordinary memory that the system gives to a region marked for them
// at its first touch, tried on a region of this test's own.
bool system_gives_huge_pages() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  if (!std::getline(enabled, line) || line.find("[never]") != std::string::npos) return false;
  std::ifstream size_file("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
  size_t huge = 0;
  if (!(size_file >> huge) || huge == 0 || (huge & (huge - 1)) != 0) return false;
  void *region = mmap(nullptr, 2 * huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return false;
  auto *aligned = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(region) + huge - 1) & ~(huge - 1));
  bool given = madvise(aligned, huge, MADV_HUGEPAGE) == 0;
  if (given) {
    *aligned = 1;
    given = huge_kb_at(aligned) > 0;
  }
  munmap(region, 2 * huge);
  return given;
}

// Blocks of many sizes, each filled with its own byte, kept in a table of their own.
struct Blocks {
  static constexpr int kCount = 3000;
  char *block[kCount] = {};
  size_t size[kCount] = {};
  bool make(int first, int step) {
    for (int i = first; i < kCount; i += step) {
      size[i] = 16 + (static_cast<size_t>(i) * 7919) % (i % 50 == 0 ? 300000 : 2000);
      if (!(block[i] = static_cast<char *>(std::malloc(size[i])))) return false;
      std::memset(block[i], i & 0xff, size[i]);
    }
    return true;
  }
  bool intact(int i) const {
    for (size_t k = 0; k < size[i]; ++k)
      if (static_cast<unsigned char>(block[i][k]) != (i & 0xff)) return false;
    return true;
  }
  bool all_intact() const {
    for (int i = 0; i < kCount; ++i)
      if (block[i] && !intact(i)) return false;
    return true;
  }
  void release(int first, int step) {
    for (int i = first; i < kCount; i += step) {
      std::free(block[i]);
      block[i] = nullptr;
    }
  }
};

// What the child finds, as its exit status.
enum Finding { kFine, kWrongResult, kNotOnHugePage, kAllocationFailed, kBlockChanged };

int child(bool expected) {
  static Blocks blocks;
  if (!blocks.make(0, 2)) return kAllocationFailed;  // half of them before the call
  const bool placed = heap_on_huge_pages(4u << 20);
  if (placed != expected) return kWrongResult;
  // Larger than any free block the call left behind: from the allocator's top, its
  // end past the lead of two pages, on a huge page once written.
  auto *next = static_cast<char *>(std::malloc(1u << 20));
  if (!next) return kAllocationFailed;
  std::memset(next, 1, 1u << 20);
  if (placed && huge_kb_at(next + (1u << 20) - 1) <= 0) return kNotOnHugePage;
  std::free(next);
  if (!blocks.make(1, 2) || !blocks.all_intact()) return kBlockChanged;
  blocks.release(0, 2);  // the blocks made before the call go back
  if (!blocks.make(0, 2) || !blocks.all_intact()) return kBlockChanged;
  // Far past the reserve, then grown in place or moved.
  for (int round = 0; round < 3; ++round) {
    blocks.release(round, 3);
    if (!blocks.make(round, 3) || !blocks.all_intact()) return kBlockChanged;
  }
  char *grown = static_cast<char *>(std::realloc(blocks.block[7], 8u << 20));
  if (!grown) return kAllocationFailed;
  blocks.block[7] = grown;
  blocks.size[7] = 8u << 20;
  std::memset(grown, 7, 8u << 20);
  if (!blocks.all_intact()) return kBlockChanged;
  blocks.release(0, 1);
  return kFine;
}

TEST(HugeHeap, NextBlocksOnAHugePageAndTheAllocatorWorksOn) {
#ifdef OKU_ASAN
  constexpr bool kLibraryAllocator = false;  // the sanitizer's allocator replaces it
#else
  constexpr bool kLibraryAllocator = true;
#endif
  const bool expected = kLibraryAllocator && system_gives_huge_pages();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(child(expected));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  static const char *const what[] = {"", "the call's result is not the system's state", "the next block is not on a huge page",
                                     "an allocation failed", "a block's bytes changed"};
  const int found = WEXITSTATUS(status);
  EXPECT_EQ(found, kFine) << (found <= kBlockChanged ? what[found] : "unexpected status")
                          << " (huge pages expected: " << expected << ")";
}

}  // namespace
