// xokumen: the backup network's graphical console.
#include "console/xokumen/xokumen.h"
#include "runtime/hugeheap.h"

int main(int argc, char **argv, char **envp) {
  // The start-up fills about 1.5 MB of heap (resource objects, message tables) before
  // the first window: on huge pages that is a few faults instead of some 350.
  heap_on_huge_pages(4u << 20);
  xokumen_main(argc, argv, envp);
}
