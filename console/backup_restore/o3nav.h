// The remote navigator: the hooks through which selection trees on navigator slots
// 10 and up list the backup server's hosts, volumes and stored directories
// (OKUNAV_LIST and OKUNAV_STOP through the router), and the path chooser o3nav_win.
#pragma once
#include <cstdint>

#include "guiwidgets/gstree.h"

struct gui_object;
struct plist;
struct screen_request;

// The tree hooks: -1 when the entries were received (or without "o3nav_win", when
// nothing is done), 0 otherwise; -1 when stopped or nothing was started.
int o3nav_list(int nav, plist *list, const char *path, stree_filter filter, int show_files);
int o3nav_stop(int nav);
// The window that receives the navigator's display messages; null or "" gives
// "o3nav_win" back.
void o3nav_redirect_msg(const char *window);
int o3nav_init();
int o3nav_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   std::intptr_t lparam);

// Module state, visible to the tests.
extern screen_request nav_list_ptsa, nav_stop_ptsa;
extern plist *Gplist;
extern int Gresult, Gnav_started, nav_running, nav_stop_running;
extern char *msg_win;
