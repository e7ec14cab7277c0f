// Start-up help for a program that fills much of its heap at once (the console, with
// its resource objects and message tables): the heap's next blocks are placed on the
// system's huge pages, so that its start-up takes a fault per huge page, not per page.
#pragma once

#include <cstddef>

// Moves the break of the system allocator's heap up to the next huge-page boundary,
// makes the allocator keep at least reserve bytes above its top (for the rest of the
// run: it never gives back the huge pages) and asks the system to back that space
// with huge pages, the first one at once. To be called early, once,
// before the program allocates most of what it keeps. true when the heap's next
// blocks lie on a huge page; false when the system has no huge pages for ordinary
// memory, the allocator is not the C library's (a sanitizer's), the reserve is beyond
// what the allocator takes (an int) or a step fails. After a failed step the break
// may stand moved, the reserve kept and the space marked; the heap works as before.
bool heap_on_huge_pages(std::size_t reserve);
