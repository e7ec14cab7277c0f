// Client administration of the console (log module 1451): the backup server's client
// hosts listed, added and removed, a host's daemon settings read, changed and its
// daemon restarted, and the host's and its plug-ins' configuration values edited.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/media/media_screen.h"

struct gui_object;
struct okuml_doc;
struct plist;
struct plist_elem;
struct tsa;

constexpr int ADMIN_LOG_MODULE = 1451;

// ---- Registration and the host list (adminmain_win, add_client_win) ----
int admin_init();
void adminmain_init();
int screen_init(const char *screen);
void admin_refresh_sel(plist *hosts);
plist *build_detailed_list(plist *hosts);
int adminmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
int add_client_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                        intptr_t lparam);
int add_client();
int admin_remove_client();
int admin_client_info();
int admin_client_config();
int admin_plugin_config();

// ---- Client settings (admin_client_info_win) ----
int admin_client_info_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                               intptr_t lparam);
void get_client_info();
int set_client_info(const char *setting, const char *value);
void examine_client_info(tsa *answer);
int change_servname();
int change_servport();
int change_cliport();
int change_virthost();
int change_hostfile();
int change_loglevel();
int change_logsize();
int restart_okumend();

// ---- Configuration values (admin_client_config_win, admin_plugin_config_win) ----
int admin_client_config_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest,
                                 unsigned short wparam, intptr_t lparam);
int admin_plugin_config_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest,
                                 unsigned short wparam, intptr_t lparam);
void get_client_config();
void examine_client_config(tsa *answer);
void examine_plugin_config(tsa *answer);
int plugin_screen_init(const char *screen);
void admin_plugin_refresh_sel(okuml_doc *plugins);
void get_plugin_config();
int check_set_plugin_config();
void refresh_client_config_description();
void refresh_plugin_config_description();
void refresh_value_widget();
void refresh_plugin_value_widget();
int set_client_config(int reset);
int set_plugin_config(int reset);
int apply_set_config();
int reset_set_config();
int apply_set_plugin_config();
int reset_set_plugin_config();

// ---- Encrypted trees (admin_crypt_config_win, add_crypt_win, view_keys_win) ----
int crypt_config();
int admin_crypt_config_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest,
                                unsigned short wparam, intptr_t lparam);
int add_crypt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
int view_keys_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
void listall_cryptree();
void listall_cryptree_refresh_sel(plist *trees);
int admin_remove_crypt();
int apply_crypt();
void view_keys();
void view_keys_refresh(plist *keys);
int modify_crypt();

// ---- Machine information, WMI and WFP (admin_machine_info_win, admin_wmi_get_win, admin_wfp_get_win) ----
int admin_machine_info();
int wmi_get();
int wfp_get();
int wmi_next();
int admin_machine_info_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest,
                                unsigned short wparam, intptr_t lparam);
int admin_wmi_get_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                           intptr_t lparam);
int admin_wfp_get_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                           intptr_t lparam);
void get_machine_info();
void examine_machine_info(tsa *answer);
void wmi_init();
void wmi_all_refresh_sel(plist *classes);
void wmi_get_info();
void examine_wmi_info(tsa *answer);
void show_wmi_info(int position);
void wfp_get_info();
void examine_wfp_info(plist *wfp);

// ---- No-backup lists (admin_nobackup_listall_win, admin_nobackup_config_nav_win) ----
int listall_dir();
int nobackup_config_nav();
int admin_nobackup_listall_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest,
                                    unsigned short wparam, intptr_t lparam);
int admin_nobackup_config_nav_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest,
                                       unsigned short wparam, intptr_t lparam);
int listall_refresh(int again);
int listall_do_refresh();
// Whether a search of the no-backup list runs (its last answer not taken yet).
bool listall_searching();
void listall_refresh_sel(plist *dirs);
int listall_remove();
int exclude_dir();
int include_dir();
int absolute_exclude_dir();
int absolute_include_dir();
// The host's path of a tree item: its FULL_FILE_NAME after the first ":"; none
// without a ":".
std::optional<std::string> nobackup_path(std::string_view full_file_name);

// ---- What the windows share ----

// Every window of the module writes into one history.
constexpr const char *ADMIN_HIST_SELLIST = "adminmainhst_histo";
constexpr const char *ADMIN_HIST_LIST = "adminmainhst_histolst";

// The host of every per-host request, the host list window's selection.
constexpr const char *ADMIN_HOSTS_SEL = "adminmain_sel1";

// The current element of a selection list and its NAME (null when either lacks).
const char *admin_current_name(const char *sellist, plist_elem **elem = nullptr);
// What the per-host windows do alike, and *handled for it: focus on GM_AFTER_INIT,
// nothing on GM_CLOSE and GM_CREATE, the history on GM_DSP_MESSAGE, the end of their
// requests, and their answers (a lone display message freed unshown, the display
// message of any other answer of two values or more posted to the window, the
// handler told of answers of a pending kind). False for another message.
bool admin_common_message(const media_screen &s, gui_object *obj, int msg, intptr_t lparam, media_request *kinds,
                          int count, media_answer_fn answered, int &handled);
// Posts a request of the host and at most one more value (a text copied, or a list
// the request then owns); false when it cannot be made (the list is then freed).
bool admin_post_host(const media_screen &s, int code, media_request &kind, const char *host, const char *text,
                     plist *list);
// GM_ABORT, GM_GETZONES_DONE and GM_OK: the messages that close a window.
bool admin_closing(int msg);
// Aborts a pending request of the window (clears its marker, removes the pointer).
void admin_abort(const media_screen &s, media_request &kind);

inline constexpr media_screen CLIENT_CONFIG_WIN{"admin_client_config_win", ADMIN_LOG_MODULE,
                                                "admin_client_config_histo", ADMIN_HIST_SELLIST, ADMIN_HIST_LIST,
                                                SD_NO_COUNT_CHECK | SD_DROP_PROGRESS};
inline constexpr media_screen PLUGIN_CONFIG_WIN{"admin_plugin_config_win", ADMIN_LOG_MODULE,
                                                "admin_plugin_config_histo", ADMIN_HIST_SELLIST, ADMIN_HIST_LIST,
                                                SD_NO_COUNT_CHECK | SD_DROP_PROGRESS};

// The objects of a window that edits configuration values, and its state: the
// editor kind its apply reads (each window keeps its own, so that an apply in one
// never reads the editor the other window chose) and its set request.
struct value_window {
  const media_screen *screen;
  const char *value_sel;  // the value selection list
  const char *desc_ed;
  const char *desc_ed_lst;
  const char *choice;
  const char *choice_lst;
  const char *spin;
  const char *bool_true;
  const char *bool_false;
  const char *string;
  const char *passwd;      // null: no password editor (PASSWD fits no form)
  const char *host_sel;    // whose current NAME is the host of a request
  const char *plugin_sel;  // null: no plug-in argument
  media_request *set_kind;
  int s_current_widget;
};
extern value_window client_values;
extern value_window plugin_values;
// Hides every editor of the window and forgets its kind.
void hide_value_editors(value_window &w);

// ---- Lines and forms, without X ----

// The image, INSENS and DONT_GREY that an ADMIN_VERSION asks for: "BEFORE_V5" and
// "V5_0" their own icon and unselectable, "AFTER_V5_0" the "ok" image, any other
// text (letter case and blanks count) nothing. Null icon: left as received.
struct host_generation {
  const char *icon;
  bool unselectable;
};
host_generation generation_of(const char *admin_version);
// Marks the generations on the elements that have a NAME; false when a property
// cannot be set.
bool mark_generations(plist *hosts);
// "%s\t%s\t%s\t%s": VNAME (or NOM), INETADDR, PORT, VERSION, each of the last three
// "unknown" when absent; at full length.
std::string detailed_line(plist_elem *host);
// "%s\t%5s\t%10s" at full length.
std::string value_line(const char *name, const char *curval, const char *dflt);
// The same appended to the line (a caller making many lines reuses one text).
void append_value_line(std::string &line, const char *name, const char *curval, const char *dflt);
// "%s\t%5s" of a machine item or a WMI value, at full length.
std::string machine_row(const char *name, const char *value);
// The same appended to the line.
void append_machine_row(std::string &line, const char *name, const char *value);
// The display rows of the elements with NAME, in the reverse order of the list;
// null when none can be made.
plist *machine_rows(plist *source);
// The page shown after `index` of a kept WMI answer of argc values: 2, 3, ...,
// argc-1, then 2 again.
int wmi_page_after(int index, int argc);
// The description's lines: cut at every backslash followed by "n".
std::vector<std::string> description_lines(std::string_view description);

// The editor a value's TYPE_DESC asks for, in the order the forms are tried.
enum value_kind { VK_NONE = 0, VK_BOOL = 1, VK_CHOICE = 2, VK_RANGE = 3, VK_STRING = 4, VK_PASSWD = 5 };
value_kind type_desc_kind(const char *type_desc, bool passwd_allowed);
// The choices of a list in their written order: the first as written, blanks after
// each comma skipped, trailing blanks kept, empty choices kept.
std::vector<std::string> type_desc_choices(std::string_view type_desc);
// The bounds of a range "min..max" (runs of full stops), each read as a leading
// decimal number.
void type_desc_range(std::string_view type_desc, long &minimum, long &maximum);
// A leading decimal whole number: leading blanks and a sign allowed, 0 without digits.
long leading_number(std::string_view text);
