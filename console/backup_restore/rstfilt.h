// The restore search by expression rstfilt_win: four simple criteria on full names
// turned into one expression, NAV_LIST_REGEXP under a start path with the paths to
// restore lent, and the found elements added to the list of the screen it was
// opened from (the start-restore screen or the backup-database navigator).
#pragma once
#include <cstdint>
#include <string>

struct gui_object;
struct plist;

// The criteria's texts (is exactly, contains, ends with, starts with; null or ""
// for one that does not count) as one expression.
std::string rstfilt_expression(const char *const texts[4]);
// The start path as the server reads it: "!file" before the first ":" when no "!"
// comes before it; ":" and plug-in paths unchanged.
std::string rstfilt_start_path(const std::string &path);
// Copies of the found elements whose FULLNAME the target lacks, at its head in the
// order found, each with DISP_BKDATE and DISP_LS; the number added.
int rstfilt_merge(plist *target, plist *found);
// True while a search holds the paths to restore lent to the server.
bool rstfilt_search_pending();

int rstfilt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     std::intptr_t lparam);
int rstfilt_init();
