// label: runtime
// Feeds the list-file readers arbitrary text. Whatever a reader accepts must be
// written back by gsavelist into a text that reads back to the same list: two
// readings restore the order that one reading reverses, so the text written after
// the third reading equals the one written after the first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/lexer.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "testsupport/stream_text.h"
#include "testsupport/test_hooks.h"

namespace {

std::string save(plist *l) {
  return testsupport::written_by([&](FILE *fp) { gsavelist(fp, l); });
}

int load(int (*reader)(FILE *, plist *), const std::string &text, plist *l) {
  return testsupport::read_from(text, [&](FILE *fp) { return reader(fp, l); });
}

// Names that the file format cannot carry back as what they are.
bool carried(plist *l) {
  auto bad = [](const char *n, bool list_level) {
    return std::strcmp(n, NLS_COMMENT) == 0 || std::strcmp(n, NLS_EMPTYLINE) == 0 ||
           (list_level ? std::strcmp(n, "ITEM") == 0 : std::strcmp(n, "}") == 0);
  };
  for (plist_prop *p = l->props; p; p = p->next)
    if (bad(p->name, true)) return false;
  for (plist_elem *e = l->elems; e; e = e->next)
    for (plist_prop *p = e->props; p; p = p->next)
      if (bad(p->name, false)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  const unsigned flags = data[0];

  nlsgetmotgetcomment = 0;
  nlsgetmotgetemptyline = 0;
  plist *l = newlist();
  if (load(gloadlist, text, l) >= 0 && carried(l)) {
    std::string first = save(l);
    plist *again = newlist();
    load(gloadlist, first, again);
    std::string second = save(again);
    razlist(again);
    razlprops(again);
    if (load(gloadlist, second, again) < 0 || save(again) != first) {
      std::fprintf(stderr, "list file did not read back:\n%s\n----\n%s\n", first.c_str(), second.c_str());
      std::abort();
    }
    freelist(again);
  }
  freelist(l);

  l = newlist();
  load(nloadlist, text, l);
  if (flags & 1) load(hloadlist, text, l);
  nlsgetmotgetcomment = flags & 2;
  nlsgetmotgetemptyline = flags & 4;
  load(iloadlist, text, l);
  save(l);
  nlsgetmotgetcomment = 0;
  nlsgetmotgetemptyline = 0;
  load([](FILE *fp, plist *list) { return jloadlist(fp, list, "L"); }, text, l);
  freelist(l);
  testhooks::clear();  // the recorded reports would otherwise pile up over a run
  return 0;
}
