// The options of the current savepack: the options window (commands around the
// backup, compression, encryption, comment) and the advanced options window
// (retries, links, file systems, access time, ACL, filter and expressions).
#pragma once
#include <cstdint>

struct gui_object;
struct plist;

// One option zone: the savepack property it shows, the text shown while the
// property is absent, and whether "DEFAULT" stands for the absent property.
struct spk_option {
  const char *zone;
  const char *prop;
  const char *absent;
  bool default_removes;
};
// A command zone with its check box and the two properties they write.
struct spk_command_option {
  const char *zone;
  const char *box;
  const char *command;
  const char *run;
};

extern const spk_option spkopt_zones[3];
extern const spk_command_option spkopt_commands[2];
extern const spk_option spkadvopt_zones[9];

// What the zone of the option shows for the savepack.
const char *spk_option_shown(plist *savepack, const spk_option &option);
// The window's zones into the savepack, in the window's order: each option set to
// its zone's text, or removed when the zone is empty (or holds "DEFAULT" where that
// stands for the absent property); a command with its box. zone gives a zone's text
// (null when empty), box a check box's state (1 on).
void spkopt_store(plist *savepack, const char *(*zone)(const char *), int (*box)(const char *));
void spkadvopt_store(plist *savepack, const char *(*zone)(const char *));

// Set-up of the windows from the current savepack: -1, or 0 without one.
int spkopt_init();
int spkadvopt_init();
// OK of the windows: the zones into the current savepack, which is then saved.
int do_spkopt_done();
int do_spkadvopt_done();
int spkopt_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                intptr_t lparam);
int spkadvopt_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam);
