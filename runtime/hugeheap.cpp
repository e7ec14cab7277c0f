// The heap on huge pages. The C library's allocator takes the space it grows into
// from the break, and accepts that the program moves the break itself (it then
// starts its next space where the break stands). So the break is moved to two pages
// short of a huge-page boundary, the allocator is made to grow there by at least the
// reserve, and the space past the boundary is marked for huge pages before anything
// is written there: the allocator's block headers stay in the two pages before it,
// and each huge page is made whole at its first touch (one fault, no copy).
#include "runtime/hugeheap.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/memory.h"

#ifndef OKU_ASAN
namespace {

// The first bytes of a small system file (a line of its state), or empty.
struct SmallFile {
  char text[64];
  std::string_view view;
  explicit SmallFile(const char *path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const ssize_t n = read(fd, text, sizeof text);
    close(fd);
    if (n > 0) view = std::string_view(text, static_cast<size_t>(n));
  }
};

// The size of a huge page for ordinary memory, or 0 when the system gives none.
uintptr_t huge_page_size() {
  const SmallFile enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  if (enabled.view.empty() || enabled.view.find("[never]") != std::string_view::npos) return 0;
  const SmallFile size("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
  uintptr_t bytes = 0;
  std::from_chars(size.view.data(), size.view.data() + size.view.size(), bytes);
  // A power of two of at least a page, or nothing.
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return bytes >= page && (bytes & (bytes - 1)) == 0 ? bytes : 0;
}

// Blocks taken to make the allocator grow: small enough that the one it carves from
// its new space, and the header of what is left after it, lie within the lead of two
// pages before the huge pages; enough of them to use up a top of a megabyte.
constexpr size_t kGrowBlock = 4000;
constexpr int kGrowBlocks = 256;

}  // namespace
#endif

bool heap_on_huge_pages(std::size_t reserve) {
#ifdef OKU_ASAN
  (void)reserve;
  return false;  // the sanitizer's allocator does not grow from the break
#else
  const uintptr_t huge = huge_page_size();
  if (!huge) return false;
  if (reserve < huge) reserve = huge;
  if (reserve > static_cast<std::size_t>(INT_MAX)) return false;  // mallopt takes an int
  std::free(std::malloc(1));  // the heap exists
  auto *const old_break = static_cast<char *>(sbrk(0));
  if (old_break == reinterpret_cast<char *>(-1)) return false;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t lead = 2 * page;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(old_break) + lead + huge - 1) & ~(huge - 1);
  if (sbrk(static_cast<intptr_t>(start - lead - reinterpret_cast<uintptr_t>(old_break))) == reinterpret_cast<void *>(-1))
    return false;
  if (!mallopt(M_TOP_PAD, static_cast<int>(reserve))) return false;
  // Use up what is left above the old top, until the allocator grows from the moved
  // break; then give the blocks back (they join the new top).
  void *blocks[kGrowBlocks];
  int taken = 0;
  while (taken < kGrowBlocks && reinterpret_cast<uintptr_t>(sbrk(0)) <= start - lead) {
    if (!(blocks[taken] = std::malloc(kGrowBlock))) break;
    ++taken;
  }
  const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
  const bool placed =
      end >= start + huge && madvise(reinterpret_cast<void *>(start), (end - start) & ~(huge - 1), MADV_HUGEPAGE) == 0;
  while (taken) std::free(blocks[--taken]);
  return placed;
#endif
}
