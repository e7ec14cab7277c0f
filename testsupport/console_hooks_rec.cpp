// The recording of the console hooks' calls and the answer of the screen check,
// which the toolkit's screen fixtures set.
#include "testsupport/console_hooks_rec.h"

namespace consolehooks {
std::vector<std::string> &calls() {
  static auto *v = new std::vector<std::string>;  // outlives static destructors
  return *v;
}
int &validate_answer() {
  static int answer = -1;
  return answer;
}
}  // namespace consolehooks
