// What the restore road's screens share: the dispatch of an answer by its number of
// values (a lone display message, a final answer of two to `most` values, any other
// count reported), copies of elements with their properties in order, and the
// request-list copy helpers.
#pragma once

#include <cstdint>

struct plist;
struct screen_request;
struct plist_elem;
struct xmem_arena;
struct tsa;

// GM_TSA_INFO of a restore screen: one display-message value goes to `screen` as
// GM_DSP_MESSAGE; two to `most` values: value 1 goes there too and `handler` gets
// the answer (still the caller's); any other count posts to `report_to` the "E"
// message of the module, code 20, prefixed with the transaction. The answer is freed.
void rst_take_answer(const char *screen, const char *report_to, int module, tsa *answer, int most,
                     void (*handler)(tsa *answer));
// A copy of the element appended after `after` (at the head when null) in the
// list, its properties in their order (a name that comes twice once, with its last
// value); null when it cannot be made. With an arena, the copy's blocks are carved
// from it (a caller copying many elements keeps one arena for them all).
plist_elem *rst_copy_elem(plist *list, plist_elem *after, plist_elem *src, xmem_arena *arena = nullptr);
// A new list that copies src whole; null for a null src or a failed copy.
plist *rst_copy_list(plist *src);
// Posts to the router from the screen the OKURST transaction with the list (taken
// over, freed with the request) and, when `level` is not 0, that DTS_INT4; the
// slot holds it until its GM_TSA_FREE. When the record cannot be made, the list is
// freed and the "E" message of the module, code 60, goes to the screen. -1 when
// posted.
int rst_post_request(const char *screen, int module, screen_request &slot, const char *trans, int version,
                     plist *list, std::int32_t level);
// The name of the screen just under the named one in the stack of open screens,
// or null.
const char *rst_screen_below(const char *screen);
