// Following a running job: the job globals that name it (id and port), the names of
// its statistics, the monitors' openers, and the requests every monitor sends to
// the job (built for OKUTRANS of the current server and posted to the router).
#pragma once
#include <cstdint>

struct gui_object;
struct plist;
struct plist_elem;
struct screen_request;
struct tsa;

// Job globals: set by the screens that start or list jobs, read by a monitor each
// time it sends.
extern std::int32_t bksid, tcp_port;
extern std::int32_t rstid, rst_port, rst_is_verify;
extern char *rst_tpid, *rst_drvid;
extern std::int32_t dupid, dup_port;
extern std::int32_t cur_flow;

// The statistics' rate and size names by display mode (0 physical, 1 disk side).
constexpr int STAT_NAME_MAX = 32;
constexpr int STAT_NAMES = 9;
extern const char StatProp[2][STAT_NAMES][STAT_NAME_MAX];

// Openers, registered as actions: the monitor of the job in the globals; -1, or 0
// when its screen cannot be opened (logged "Bad end").
int start_bkp(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int start_rst(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
// The duplication monitor dup_win for dupid and dup_port.
int start_dup(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
// Registers the openers by name; -1.
int runjob_init();

// A value of a request: an id as "%x" text, a DTS_INT4, a text. Each is a copy the
// request owns until its GM_TSA_FREE; false when it cannot be made.
bool job_arg_hex(tsa *request, int i, std::uint32_t id);
bool job_arg_int(tsa *request, int i, std::int32_t value);
bool job_arg_text(tsa *request, int i, const char *text);

// One request of the kind from the screen (module number as the table of the
// display message of a record that cannot be made): the values by a shape, one
// letter per value, 'x' an id as hexadecimal text, 'i' a DTS_INT4, 't' a text,
// taken in order from numbers and texts. Posted to the router without the wait
// pointer unless `wait`. -1 when sent; -1 too when one of the kind is pending (nothing
// sent); 0 when the record cannot be made.
int send_job_request(const char *screen, int module, screen_request &kind, const char *shape,
                     const std::int32_t *numbers, const char *const *texts, bool wait);

// The answer's status (its first value as DTS_INT4), -1 when it has none.
int answer_status(const tsa *answer);
// The list at value i of an answer, taken out of it (the caller owns it), or null.
plist *take_answer_list(tsa *answer, int i);
// A property of an element or of a list, null when absent.
const char *elem_prop(plist_elem *e, const char *name);
const char *list_prop(plist *l, const char *name);
// The element of the list whose property has that decimal number, or null.
plist_elem *find_numbered(plist *l, const char *name, int number);

// The closing log line of a monitor's procedure; returns handled.
int monitor_return(int module, int handled, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   std::intptr_t lparam);
// Message `code` of the console's catalogue (table 30) formatted with one text, or
// the text alone when the catalogue lacks it. Into out (1024 bytes).
void console_text(char *out, int code, const char *arg = "");
