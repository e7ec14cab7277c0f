// The start-restore screen strst_win and its two small windows: the paths to
// restore in the run-long list "$strst_list", the restore options (a bitmask the
// server reads, two bits of which the console reads too), the redirection of a
// source path to a destination, and the launch of the restore or verification.
#pragma once
#include <cstdint>
#include <string>

struct gui_object;
struct plist;
struct plist_elem;
struct screen_request;
struct tsa;

// ---- the paths to restore ----
extern plist_elem *cur_elem;
// The name handed to the element history, kept whole.
extern std::string curcpt;
// The pending OKURST_EXEC or OKURST_EXEC_VERIFY.
extern screen_request okurst_exec_ptsa;

// A path as the server names it: a ":" and a "/" somewhere in it.
bool rst_path_acceptable(const char *path);
// Where a typed path fails: 0 when it may be added, else the catalogue's message
// (49 empty, 50 no host or path) and its help key. Modifying checks only emptiness.
int rst_path_refusal(const char *path, bool adding, const char **key);

// The list sent to the server: a copy of the paths (list-level properties
// included) with, in front of the paths, copies of the tapes of `tapes` that carry
// no SELECT, in that list's order. Null when a copy cannot be made.
plist *rst_request_list(plist *paths, plist *tapes);
// True when an element of the list has a FULLNAME.
bool rst_has_fullname(plist *paths);

// The accepted launch: the job's id ("%x" of the third value) and port (the fourth)
// into rstid and rst_port, then the restore monitor. Nothing below four values.
void restore_is_started(tsa *answer);

// ---- options ----
extern std::int32_t rstprop;
constexpr std::int32_t RST_DEFAULT_OPTIONS = 4379;
constexpr std::int32_t RST_VERIFY = 0x0200;
constexpr std::int32_t RST_VERIFY_LEVEL1 = 0x0800;
// The bitmask after the button turned on (state 1) or off (state 2); unknown
// buttons and the level buttons turned off change nothing.
std::int32_t rstopt_apply(std::int32_t prop, const char *button, int state);
// What the options window shows of a bitmask: each button on or off, the two level
// buttons shown or hidden.
struct rstopt_view {
  bool btime, bperm, buser1, buser2, bchktime, btype1, btype2, bexist, bposixacl, bveriflvl1, bveriflvl2;
  bool levels_shown;
};
rstopt_view rstopt_view_of(std::int32_t prop);
// The stored bitmask of "$strst_optlist" ("4379" stored when absent); 0 without
// the list.
std::int32_t rstopt_stored();

// ---- redirection ----
// The chosen redirection, kept whole.
extern std::string s_redir_src, s_redir_dst;
extern int s_launched_nav;
// The verdict of a redirection check on a source and a destination: the message
// (0 none), its help key and the zone to focus; ask44 when the source begins none
// of the paths (asked, never a stop).
struct redir_verdict {
  int message;
  const char *key;
  const char *focus;
  bool ask44;
};
// Checks the pair and sets or removes s_trcsrc and s_trcdest of the paths as it
// goes (a failure leaves what the steps before it did).
redir_verdict redir_check(plist *paths, const char *src, const char *dst);
// The same shown: the message in the error dialog with the focus on its zone,
// message 44 asked when `ask`. -1 when the launch may go on, else 0.
int check_redirection(const char *src, const char *dst, bool ask = true);
// The OK of the start-restore screen: the redirection its zones show, checked;
// accepted, it is the chosen one (s_redir_src, s_redir_dst) the launch carries.
// -1, or 0 after the message that refuses it.
int confirm_redirection();
// The launch: the chosen redirection checked again into the paths; message 44 is
// not asked again for the pair the screen's OK confirmed. -1, or 0 after a message.
int launch_redirection();
// The start-restore screen opening: its empty zones show the chosen redirection.
void show_chosen_redirection();
int update_redir(const char *path);
int init_redir_screen();

// ---- actions and procedures ----
int start_strst(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int strst_creat(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int strst_modify(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int strst_delete(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int strst_delete_all(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int strst_info(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int strst_option(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int strst_search(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int launch_restore(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int start_nav_src(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int start_nav_dst(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int strst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   std::intptr_t lparam);
int rstopt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam);
int rstredir_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      std::intptr_t lparam);
// Registers the screen's procedures and actions; -1.
int strst_init();
