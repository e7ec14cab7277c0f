// Start-up help for a program that fills much of its heap at once (the console, with
// its resource objects and message tables): the heap's next blocks are placed on the
// system's huge pages, so that its start-up takes a fault per huge page, not per page.
#pragma once

#include <cstddef>

// Moves the break of the system allocator's heap up to two pages short of the next
// huge-page boundary, makes the allocator keep at least reserve bytes above its top
// (for the rest of the run: it never gives back the huge pages) and marks the space
// past the boundary for huge pages while it is untouched, so that the system makes
// each one whole at its first touch. To be called early, once, before the program
// allocates most of what it keeps. true when the heap's next blocks, after those two
// pages, lie in space marked for huge pages; false when the system has no huge pages for ordinary
// memory, the allocator is not the C library's (a sanitizer's), the reserve is beyond
// what the allocator takes (an int) or a step fails. After a failed step the break
// may stand moved, the reserve kept and the space marked; the heap works as before.
bool heap_on_huge_pages(std::size_t reserve);
