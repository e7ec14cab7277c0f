// The frame of the administration service okuadmin: its message table (27), the
// session language hook that loads it, the declaration of its transactions, and the
// two ways a handler talks to its client (intermediate display messages and the one
// final answer).
#pragma once
#include <cstdint>
#include <functional>

struct pacx;
struct plist;
struct err_obj;
struct dsp_msg_table;

// Id and size of the service's message table.
constexpr int OKUADMIN_MSG_ID = 27;
constexpr int OKUADMIN_MSG_COUNT = 91;
// The version the service announces in the handshake.
constexpr int OKUADMIN_SERVER_VERSION = 191;
// Source of the intermediate display messages.
constexpr const char *OKUADMIN_SOURCE = "OKUADMIN";

// Table 27 as the service declares it: records loaded per session language.
extern dsp_msg_table okuadmin_msg_table;

// Language hook of the session (pfacx_lang_dcl): loads table 27 in that language
// and installs it. -1, or 0 (the session is then refused).
int get_lang(const char *lang);
// Installs the loaded table 27. -1, or 0 (failure point 52).
int okuadmin_init_error_msg();

// Declares the service's transactions, in the order of the six declaration
// functions; -1, or 0 at the first that fails (its failure point in nl_line).
int okuadmin_dcl_trans();
int okuadmin_machine_info_dcl();
int okuadmin_client_info_dcl();
int okuadmin_client_config_dcl();
int okuadmin_plugin_config_dcl();
int okuadmin_nobackup_dcl();
int okuadmin_crypt_dcl();

// Sends the error object's message as an intermediate display message (source
// "OKUADMIN", last flag clear, blocking). The object keeps its code and parameters.
// -1 when sent, 0 on any failure.
int okuadmin_snd_msg(pacx *acx, err_obj *err);

// The final answer of a handler: DTS_INT4 status (trs_err of the object's code in
// table 27), DTS_DSP_MESSAGE text with the transaction name as source, and the list
// as DTS_LIST only when given and the status is 0; last flag set, blocking. -1 when
// sent, 0 on failure (logged "Bad end").
int okuadmin_answer(pacx *acx, const char *transname, err_obj *err, plist *result = nullptr);

// The frame of every handler: logs "Entering." (level 40) under the handler's name
// and module, gives the work an initialised error object and, when with_list, a new
// result list; the work leaves the answer's message in the object and answers false
// when the handler must fail. The final answer is then sent (okuadmin_answer) and
// everything freed; "NORMAL END." (40) or "BAD END." (10) closes. -1 when answered,
// 0 when the handler failed without answer.
int okuadmin_handle(pacx *acx, const char *transname, const char *func, int module, bool with_list,
                    const std::function<bool(err_obj *, plist *)> &work);
// The same frame for a handler that may send the final answer itself (a relayed
// one): the work sets *answered when it did, and no answer of its own follows.
int okuadmin_handle_relay(pacx *acx, const char *transname, const char *func, int module, bool with_list,
                          const std::function<bool(err_obj *, plist *, bool *answered)> &work);

// Sets the error object to code (table 27) with up to one text parameter. -1 or 0.
int okuadmin_raise(err_obj *err, int code, const char *param = nullptr);

// True when the code the error object holds has status 0 in table 27.
bool okuadmin_status_ok(err_obj *err);
// The text of a list-level property of a request list, null when absent.
const char *okuadmin_lprop(plist *list, const char *name);

// The leading decimal number of a text as "%d" reads it, 0 when it has none.
int okuadmin_leading_number(const char *text);

// A handler's failure (it then sends nothing): "Bad end: %s" at level 10 under the
// handler's name and module, with errstr or "No message". Always 0.
int okuadmin_fail(const char *func, int module, int line);
