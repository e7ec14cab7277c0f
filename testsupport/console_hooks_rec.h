// Recording console hooks for toolkit test programs: every call of
// gui_validate_screen and o3ui_addhist is noted as one line, and the screen check
// answers what the test set.
#pragma once
#include <string>
#include <vector>

namespace consolehooks {
// "gui_validate_screen(<name>,<notify>)" and
// "o3ui_addhist(<status>,<sellist>,<list>,<text>)" ("(null)" for a null text).
std::vector<std::string> &calls();
// The answer of gui_validate_screen (-1 at start: every window may open).
int &validate_answer();
}  // namespace consolehooks
