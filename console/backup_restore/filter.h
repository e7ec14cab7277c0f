// The file-name filter wizard filter_win: up to four simple conditions on the last
// component of a path turned into one regular expression for another screen's zone,
// and the escaping and joining that the restore search shares with it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct gui_object;

// The text with a backslash before each of "$ ( ) . [ ] ^"; everything else as is.
std::string regexp_escape(std::string_view text);
// Joins one more alternative: the first piece alone, each further one as
// "(" so far ")|(" piece ")" (so far wrapped only once).
void regexp_join(std::string &expr, const std::string &piece);

// One condition of the wizard: is exactly, contains, ends with, starts with.
enum filter_kind { FILTER_EXACT, FILTER_CONTAIN, FILTER_FINISH, FILTER_START, FILTER_KINDS };
// The conditions' texts, null or "" for one that does not count.
std::string filter_expression(const char *const texts[FILTER_KINDS]);

int filter_wizard(const char *zone);
int filter_init();
// From the screen: the expression, shown in "filter_sresult".
std::string set_regexp();
int filter_ok();
int filter_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam);
