// Lists for the console's list benchmarks: a copy as a screen makes it
// (o3ui_copy_list), a copy laid out as the transport's receiver lays out a list it
// receives, and the seconds a step took.
#pragma once
#include <chrono>
#include <vector>

#include "bench/bench_support.h"
#include "console/framework/o3ui_lists.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace benchsupport {

using Clock = std::chrono::steady_clock;

inline plist *copy_of(plist *src) {
  plist *copy = newlist();
  must(copy && o3ui_copy_list(src, copy) == -1, "o3ui_copy_list");
  return copy;
}

// src as a fresh answer brings it: its list-level properties, then each element's
// record and its properties' records and values in their order, carved one after the
// other from one arena, as the receiver carves what it decodes.
inline plist *received_copy(plist *src) {
  plist *copy = newlist();
  must(copy != nullptr, "a received list");
  std::vector<plist_prop *> props;
  for (plist_prop *p = src->props; p; p = p->next) props.push_back(p);
  for (auto p = props.rbegin(); p != props.rend(); ++p)
    must(xlputprop(copy, (*p)->name, (*p)->value ? merge_str((*p)->value, nullptr) : nullptr) != nullptr,
         "a list-level property");
  xmem_arena arena;
  plist_elem *last = nullptr;
  for (plist_elem *e = src->elems; e; e = e->next) {
    last = xpielem_carved(last, copy, &arena);
    must(last && (!e->props || xelmcpy_inorder_carved(last, e, &arena)), "a received element");
  }
  xmem_arena_close(&arena);
  return copy;
}

inline double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace benchsupport
