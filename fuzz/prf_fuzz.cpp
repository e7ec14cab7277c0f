// label: guikit
// links: guikit
// Reads the input as a preference file with the toolkit's keywords registered, then
// writes the user's file from what was read. Neither may fail to end, overrun a
// value's buffer or leave the lexer's switches set.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "guikit/g_geom.h"
#include "guikit/gprf.h"
#include "runtime/lexer.h"
#include "runtime/progenv.h"

namespace {

void check(bool ok, const char *what) { fuzzsupport::check(ok, "prf_fuzz", what); }

// A private home for the written file and the path of the file read.
struct Scratch {
  std::string dir, input;
  Scratch() {
    char tmpl[] = "/tmp/prf_fuzz.XXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
    input = dir + "/in.prf";
    myhome = dir.data();
    nomapplic = const_cast<char *>("f");
    argv0 = const_cast<char *>("f");
    init_geom();
    init_prf();
  }
  ~Scratch() {
    std::remove(input.c_str());
    std::remove((dir + "/.f/f.prf").c_str());
    rmdir((dir + "/.f").c_str());
    rmdir(dir.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Scratch scratch;
  if (!fuzzsupport::write_input(scratch.input.c_str(), data, size)) return 0;
  nlscarlu = 'x';
  int r = gui_read_prf(scratch.input.c_str());
  check(r == -1 || r == 0, "result");
  check(nlscarlu == 'x' && nlsgetmotbackquote == 0, "lexer state left changed");
  for (const char *buf : {gui_lang, gui_prf_version, gui_prf3d_version, gui_prf_size, gui_prf_skin, rsc_version})
    check(std::memchr(buf, 0, PRF_TEXT_SIZE) != nullptr, "value overruns its buffer");
  check(std::memchr(last_screen_version, 0, sizeof last_screen_version) != nullptr, "value overruns its buffer");
  check(savepref() == 0, "savepref");
  nlscarlu = 0;
  return 0;
}
