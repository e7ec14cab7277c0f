// label: cmdline
// links: okucmdline
// Feeds okuc's parameter text parsers arbitrary input. The first byte picks the
// parser: even, the line parser of parameter files, given the rest cut into lines at
// the line ends and at places the second byte chooses (as the 127-character pieces
// of long lines are); odd, the "-D" group parser, given the rest as command-line
// words split at NUL bytes. Either way the data table must stay within its bounds
// and hold only complete, owned entries, with "YES" as the value of every marker.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/cmdobj.h"
#include "cmdline/paramtext.h"
#include "cmdline/session.h"
#include "fuzz/fuzz_check.h"

namespace {
void check_table(bool words) {
  fuzzsupport::check(nb_data_arg >= 0 && nb_data_arg <= MLC_DATA_MAX, "paramtext", "entry count out of bounds");
  for (int i = 0; i < nb_data_arg; ++i) {
    const mlc_data &d = mlc_data_tab[i];
    fuzzsupport::check(d.name != nullptr, "paramtext", "entry without a name");
    // Only an empty bracket group of a -D group leaves a pair without a value.
    fuzzsupport::check(words || d.value != nullptr, "paramtext", "file entry without a value");
    if (!words && (std::strcmp(d.name, "<ITEM>") == 0 || std::strcmp(d.name, "</ITEM>") == 0))
      fuzzsupport::check(std::strcmp(d.value, "YES") == 0, "paramtext", "marker without YES");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const bool words = data[0] & 1;
  const size_t cut = data[1] ? data[1] : 127;
  const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
  mlc_parse_reset();
  if (!words) {
    std::string line;
    for (char c : text) {
      line += c;
      if (c == '\n' || line.size() >= cut) {
        if (mlc_parse_line(line.c_str()) < 0) break;
        line.clear();
      }
    }
    if (!line.empty()) mlc_parse_line(line.c_str());
    check_table(false);
  } else {
    psess = mlcsess_alloc();
    pmlc = mlcobj_alloc();
    std::vector<std::string> argv = {"okuc", "-D"};
    std::string word;
    for (char c : text) {
      if (c == '\0') {
        argv.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    argv.push_back(word);
    if (argv.size() > static_cast<size_t>(MLC_MAXARGS)) argv.resize(MLC_MAXARGS);
    std::vector<char *> ptrs;
    for (std::string &w : argv) ptrs.push_back(w.data());
    const int n = static_cast<int>(ptrs.size());
    mlcsess_set_nbarg(psess, n);
    mlcsess_set_max_pos(psess, n - 1);
    mlcsess_set_argtab(psess, ptrs.data(), n);
    const int rc = mlc_parsefromlc(pmlc, 1);
    fuzzsupport::check(rc == 0 || rc == -1, "paramtext", "-D parser result");
    if (rc < 0) {
      const int code = mlcobj_error(pmlc);
      fuzzsupport::check(code >= 50 && code <= 54, "paramtext", "-D failure outside errors 50 to 54");
    }
    check_table(true);
    mlcobj_free(pmlc);
    mlcsess_free(psess);
    pmlc = nullptr;
    psess = nullptr;
  }
  mlc_parse_reset();
  return 0;
}
