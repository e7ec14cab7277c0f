// Blocking list transactions on a session the caller holds (never one the router
// watches): start, send one vector, read to the last one, hand every display
// message to a callback, and return the list or the status.
#pragma once
#include <cstdint>

struct pacx;
struct plist;

// Called with (text, 0) for each display message of the answer.
using ts_dsp_callback = void (*)(const char *text, int flags);

int get_serverlist(pacx *conn, const char *trans, int version, plist **result, void *value, int type,
                   ts_dsp_callback callback);
int get_serverlist2(pacx *conn, const char *trans, int version, plist **result, std::int32_t *first,
                    std::int32_t *second, ts_dsp_callback callback);
int modify_serverlist(pacx *conn, const char *trans, int version, plist *list, ts_dsp_callback callback);
int ts_load_sk_all(pacx *conn, ts_dsp_callback callback, plist **result);
int ts_load_pl_all(pacx *conn, ts_dsp_callback callback, plist **result);
int ts_load_dk_all(pacx *conn, ts_dsp_callback callback, plist **result);
int ts_load_per_all(pacx *conn, ts_dsp_callback callback, plist **result);
int ts_load_per_one(pacx *conn, ts_dsp_callback callback, plist **result, std::int32_t first, std::int32_t second);
int ts_modify_per(pacx *conn, ts_dsp_callback callback, plist *list);
int ts_create_per(pacx *conn, ts_dsp_callback callback, plist *list);
