// label: guikit
// links: guikit
// Parses the input up to its first zero byte as an anchor. An anchor that parses
// must write back (or be refused as too long) into text that parses to the same
// record; every conversion must stay within the output size; going up must reach
// the empty anchor; a component added must come back as the last component.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "guikit/anchor.h"
#include "runtime/memory.h"

namespace {

void check(bool ok, const char *what) { fuzzsupport::check(ok, "anchor_fuzz", what); }

bool same(const anchor_rec &a, const anchor_rec &b) {
  return std::strcmp(a.host, b.host) == 0 && std::strcmp(a.plugin, b.plugin) == 0 &&
         std::strcmp(a.volume, b.volume) == 0 && std::strcmp(a.dir, b.dir) == 0 &&
         std::strcmp(a.cpnt, b.cpnt) == 0;
}

// A conversion either fails with an empty buffer or fits it.
void check_output(char *result, char *buf) {
  if (result) {
    check(result == buf, "result not in the caller's buffer");
    check(std::strlen(buf) < ANC_TEXT_SIZE, "result longer than the buffer");
  } else {
    check(buf[0] == '\0', "refused conversion left text in the buffer");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();

  anchor_rec rec;
  if (!anc_to_oku(text.c_str(), &rec)) {
    char buf[ANC_TEXT_SIZE];
    check(anc_to_path(text.c_str(), buf) == nullptr, "conversion of a refused anchor");
    return 0;
  }
  char written[ANC_TEXT_SIZE];
  if (oku_to_anc(&rec, written)) {
    anchor_rec again;
    check(anc_to_oku(written, &again) != nullptr, "written anchor does not parse");
    check(same(rec, again), "written anchor parses to another record");
  }

  char buf[ANC_TEXT_SIZE];
  char *(*const conversions[])(const char *, char *) = {
      anc_to_dbn,    anc_to_path,   anc_to_host, anc_to_plugin,
      anc_to_volume, anc_to_cpnt,   anc_to_dir,
  };
  for (auto conv : conversions) {
    std::memset(buf, 'x', sizeof buf);
    check_output(conv(text.c_str(), buf), buf);
  }
  std::memset(buf, 'x', sizeof buf);
  check_output(oku_to_anc_path(&rec, buf), buf);

  // Going up ends at the empty anchor, unless a parent's name is a directory
  // name too long for the last component's field, which anc_up then refuses.
  char up[ANC_TEXT_SIZE], last[ANC_TEXT_SIZE];
  if (!oku_to_anc(&rec, up)) up[0] = '\0';
  for (int steps = 0; up[0] != '\0'; ++steps) {
    check(steps < ANC_TEXT_SIZE + 8, "anc_up does not reach the empty anchor");
    anchor_rec parent;
    bool parses = anc_to_oku(up, &parent) != nullptr;
    if (!anc_up(up, up, last)) {
      check(!parses && up[0] == '\0' && last[0] == '\0', "anc_up refused a sound anchor");
      break;
    }
  }

  // An added component becomes the last one.
  char grown[ANC_TEXT_SIZE];
  if (oku_to_anc(&rec, grown) && anc_add_cpnt(grown, "n\\/m", 'c')) {
    anchor_rec added;
    check(anc_to_oku(grown, &added) != nullptr, "grown anchor does not parse");
    check(std::strcmp(added.cpnt, "n\\/m") == 0, "added component is not the last one");
    check(std::strcmp(added.host, rec.host) == 0, "adding a component changed the host");
  }

  std::string copy = text;
  char *end = anc_unescape(copy.data());
  check(end >= copy.data() && end <= copy.data() + text.size() && *end == '\0',
        "anc_unescape end outside the text");
  return 0;
}
