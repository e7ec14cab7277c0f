// Memory pools: the upper allocator (oku_malloc/xmfree) serves small tagged blocks
// from 26 size classes carved out of chunks; the lower one (mymalloc/myfree) stands
// over the system allocator. Both have a checking mode with guard bytes, and both
// can write an allocation log. Faults are reported through pspace, never fatal.
#pragma once
#include <cstdio>

// Upper layer: pooled or large block; null on failure. A fresh block reads as "".
void *oku_malloc(unsigned int size);
// Releases an oku_malloc block: -1 released, 0 refused (null, freed twice, foreign).
int xmfree(void *p);
// Lower layer over malloc/free, with guards and a live-block table when mcheck is on.
void *mymalloc(unsigned int size);
void myfree(void *p);
