// The console program xokumen: its start-up and exit, the registration of every
// screen module, its preferences and message names, and the names by which its
// modules (login, users, server windows, clone mode, external programs, about) meet.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct gui_object;
struct dsp_msg_table;
union prf_arg;

// The command line as started, kept for clone mode and the usage text.
extern int myargc;
extern char **myargv;
// argv0, the program name as started, is the runtime's (runtime/progenv.h).
// The console's message catalogue: table 30, 234 messages.
constexpr int OKUX_MSG_TABLE = 30;
constexpr int OKUX_MSG_COUNT = 234;
extern dsp_msg_table okux_dsp_msg;
// The console's version text (product name and version).
extern const char *const okux_version;

// ---- start-up and exit ----
// The start-up steps up to the main loop (main's steps 1 to 13): -1, or it ends the
// process through myexit (-1) at a failing step. Tests start the console with it.
int xokumen_start(int argc, char **argv, char **envp);
// The whole program: the start-up, the main loop, the exit.
[[noreturn]] void xokumen_main(int argc, char **argv, char **envp);
int main_init();
void okux_init_pref();
int prf_use_portnum(prf_arg *values, int count, FILE *stream, const char *mode);
const char *okux_msg_str(int number, unsigned short wparam, intptr_t lparam);
// Message n of the console's catalogue formatted with the arguments into out
// (1024 bytes); -1, or 0 (out emptied) when the catalogue lacks it.
int okux_message(char *out, int n, ...);

// ---- external programs ----
int call_prog(gui_object *obj, const char *item, int count, char **words);

// ---- clone mode and window actions ----
int clone(gui_object *obj, const char *item, int count, char **words);
int parse_stdin(char *host, char *login, char *passwd);
int iconify(gui_object *obj, const char *item, int count, char **words);
int maximize(gui_object *obj, const char *item, int count, char **words);
int help(gui_object *obj, const char *item, int count, char **words);
int clone_init();
// The bytes of a session hand-over for these values (a null text is empty; port 0
// an empty field).
std::string clone_handover(const char *host, const char *login, const char *passwd, int port);
// The clone's argument vector: the console's own arguments, "-clone" and then
// "-noinitsheet" added when missing.
std::vector<std::string> clone_arguments(int argc, char **argv);
// Installs a hand-over read by parse_stdin into the session (login, hash, host).
void install_handover(const char *host, const char *login, const char *passwd);

// ---- login and session ----
int login_init();
int login3_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int login2_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int login_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam);
int doquit(gui_object *obj, const char *item, int count, char **words);
int perform_login(const char *server, const char *login);
int set_passwd(const char *password);
// The crypt(3) hash of a password with the console's salt ("" for ""), or false
// with "Crypt error" logged under the module.
bool console_crypt(const char *password, std::string &hash, int log_module);
void get_user_role();
void get_role_list();
int treat_user_login(void *user_list, gui_object *login_window);
int load_server_list();
int save_server_list();
// The path of server.lst ("%s/%c%s/server.lst").
std::string server_list_path();
void login_seticon(const char *sellist);
void send_invalidate_to_buffer();
int start_serv();
const char *get_trans_comment(const char *trans);
// Test-only: the module's state back to a fresh run (flags, saved session).
void login_reset_for_tests();

// ---- users and passwords ----
int security_init();
int user_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
int pass_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
int userhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
int user_add(gui_object *obj, const char *item, int count, char **words);
int user_remove(gui_object *obj, const char *item, int count, char **words);
int start_pwd(gui_object *obj, const char *item, int count, char **words);
int pass_check_old();
int pass_set_new();
int change_made();
int different_strings(const char *a, const char *b, const char *prop);
int prop_exist(void *elem, const char *prop, const char *value);
void user_refresh();

// ---- server windows and server administration ----
int server_init();
int servadmin_init();
int server_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int server2_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
int server4_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
int server5_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
int server6_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
int change_login(gui_object *obj, const char *item, int count, char **words);
int servadmin_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
int servadminhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam);
int servadmin_remove_client(gui_object *obj, const char *item, int count, char **words);

// ---- about ----
int about_init();
int about_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam);
void info_about();
void info_about_examine(void *list);

// ---- registrars of the screens that other modules build (pending forms) ----
int admin_init();
int alert_init();
int bkp_init();
int bkpdone_init();
int cpt_init();
int dbnavsc_init();
int drive_init();
int drvpk_init();
int duplication_init();
int filter_init();
int flow_init();
int jobs_init();
int xjrnl_init();
int library_init();
int o3nav_init();
int per_init();
int pool_init();
int restore_init();
int rstape_init();
int rstdrv_init();
int rstfile_init();
int rstfilt_init();
int spk_init();
int stbkp_init();
int strst_init();
int tape_init();
int tptyp_init();
int customer_init();
int oto_init();
