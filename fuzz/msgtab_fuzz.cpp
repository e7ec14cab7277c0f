// label: runtime
// Feeds arbitrary text to the message-file loader as the English message file of a
// temporary product directory, through the XML event parser, with three tables:
// "okuml:a" of 3 records, "okuml:b" of 2 and "okuml:z" of none. Whatever the loader
// accepts or refuses must leave zero-ended texts in every record it made, and the
// load must answer -1 or 0.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/progenv.h"

namespace {

void check(bool ok, const char *what) { fuzzsupport::check(ok, "msgtab_fuzz", what); }

std::string root;

void remove_tree() {
  unlink((root + "/lang/oku_dsp_msg_EN.lang").c_str());
  rmdir((root + "/lang").c_str());
  rmdir(root.c_str());
}

// A product directory of our own, made once and removed at exit.
void setup() {
  if (!root.empty()) return;
  const char *tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/msgtabfuzz.XXXXXX";
  check(mkdtemp(tmpl.data()) != nullptr, "cannot make a directory");
  root = tmpl;
  check(mkdir((root + "/lang").c_str(), 0755) == 0, "cannot make lang");
  dirvusk = strdup(root.c_str());
  std::atexit(remove_tree);
}

void check_table(const dsp_msg_table &t) {
  if (!t.records) return;
  for (int i = 0; i < t.count; ++i)
    check(memchr(t.records[i].msg, 0, sizeof t.records[i].msg) != nullptr, "text without end");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  setup();
  FILE *f = std::fopen((root + "/lang/oku_dsp_msg_EN.lang").c_str(), "wb");
  check(f != nullptr, "cannot write the message file");
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  dsp_msg_table a{1, 3, nullptr}, b{2, 2, nullptr}, z{3, 0, nullptr};
  int result = err_load("EN", "okuml:a", &a, "okuml:b", &b, "okuml:z", &z, nullptr);
  check(result == -1 || result == 0, "load answers neither -1 nor 0");
  for (const dsp_msg_table *t : {&a, &b, &z}) {
    check_table(*t);
    if (t->records) xmfree(t->records);  // never installed: nothing else points into them
  }
  return 0;
}
