// Tape duplication: the start screen dupstart_win (source tape and drive, the drive
// writing the copy, optionally a library and slot, force) sending DUP_DUPLICATE to
// OKUDUP, and the duplication monitor dup_win following the job once a second with
// its progress bar and gauge, and aborting it.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;
struct tsa;

// Sends DUP_DUPLICATE from the zones with text (the library and slot only with the
// library box on, FORCE "1" with the force box on); a second launch while one runs
// rings the bell. -1, or 0 when the request cannot be made.
int launch_dup();
// An accepted start's answer: dupid ("%x") and dup_port from its third and fourth
// values, then the monitor; nothing with fewer than four values.
void duplication_is_started(tsa *answer);
// Asks message 93 and aborts the job on yes (action dup_stop); -1.
int abort_duplication(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);

// The monitor's view of one statistics list: "No flow" or flow "1" missing leave it
// as it was (0); else the texts, the bar and the gauge are set (-1).
int dup_treat_statistics(plist *stats);
// The part copied: 0 for a total of 0, 1 once the size reaches the total.
float dup_fraction(std::uint32_t size, std::uint32_t total);
// The gauge's top after a reading: raised to the next multiple of the increment
// above an instant at or over it, lowered by one increment (to 30 at least) when
// both the instant and the average are well below it.
std::uint32_t dup_scale(std::uint32_t end, std::uint32_t increment, std::uint32_t instant, std::uint32_t average);

int dupstart_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      std::intptr_t lparam);
int dup_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 std::intptr_t lparam);
// Registers both screens, their history windows and dup_stop; -1.
int duplication_init();
