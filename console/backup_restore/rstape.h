// The restore-from-tape screen rstape_win (the tapes a restore needs, deselected
// tapes kept and sent in front of the paths) and the file list view rstfile_win of
// the files the restore would read.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;
struct screen_request;
struct tsa;

extern const char *rstape_sellist, *rstape_window;
// The pending OKURST_LIST_TAPE or OKURST_LIST_FILES (one slot for both).
extern screen_request rstape_ptsa;

// The OK step of the start-restore screen: the redirection zones checked, the
// options copied into the paths, rstape_win opened; -1 when it was opened.
int start_rstape();
// The tapes of an answer over the shown ones: every tape named selected, a shown
// tape the answer no longer names kept at the head without SELECT. A null answer
// empties the shown list. Returns the new list (the caller's), null on failure.
plist *rstape_merge(plist *answer, plist *shown);
// Asks the tapes (files false) or the files to read (files true); -1 when posted.
int rstape_analyze(bool files);
int rstape_selectall(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int rstape_deselectall(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int rstape_refresh(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int rstape_info(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int rstape_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam);
int rstapehst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       std::intptr_t lparam);
int rstape_init();

// ---- the file list view ----
// A given list replaces the view's elements (taken over); null empties it. The
// editor follows its list and the wait pointer goes.
int rstfile_refresh_edit(plist *files);
int rstfile_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     std::intptr_t lparam);
int rstfile_init();
