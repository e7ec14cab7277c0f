// The requests of the journal screens: records filled with numbers and texts, the
// display message of a request that cannot be made, the parts of an answer (status,
// display message, list) and the record freed with what the screen put in it.
#pragma once
#include <cstdint>
#include <initializer_list>

struct plist;
struct tsa;

// A record for the session's host and OKUTRANS with argc values to fill; when it
// cannot be made, a display message of type 'E' (table, code, the transaction as
// prefix, the layer's error text) goes from src to dest, and null.
tsa *jrnl_new_request(const char *trans, int version, int argc, const char *src, const char *dest, int table, int code);
// Fill value i with a copy the record owns: false when the copy cannot be made.
bool jrnl_set_int4(tsa *request, int i, std::int32_t value);
bool jrnl_set_text(tsa *request, int i, const char *text);
// Posts the record to the router from the screen under its wait pointer.
void jrnl_post_request(const char *screen, tsa *request);
// Frees the values the screen put in its record, then the record.
void jrnl_free_request(tsa *request);

// An answer of one display message only.
bool jrnl_is_message_only(const tsa *answer);
// An answer of status 0.
bool jrnl_status_ok(const tsa *answer);
// The answer's list (value 2), left in it; null when none.
plist *jrnl_answer_list(const tsa *answer);
// The answer's list (value 2), taken from it: the caller owns it; null when none.
plist *jrnl_take_list(tsa *answer);
// The display message of slot i goes from src to dest as GM_DSP_MESSAGE (the
// receiver frees it) and leaves the answer; nothing when the slot holds none.
void jrnl_pass_message(tsa *answer, int i, const char *src, const char *dest);
// The code 20 display message of an answer of a wrong count, from src to dest.
void jrnl_bad_count(const tsa *answer, const char *src, const char *dest, int table);

// The bell of a refused command, its reason logged as a warning under the module.
void jrnl_bell(const char *screen, int module, const char *reason);
// A request that is no longer tracked (superseded or aborted): freed when its
// record comes back, and the wait pointer of the screen, when given, removed then.
// jrnl_orphan_freed frees it then (-1), or 0 when the record is none of them.
void jrnl_orphan(tsa *request, const char *wait_screen);
int jrnl_orphan_freed(tsa *record);
// A pending request given up: aborted at the router, its record freed when it
// comes back, the screen's wait pointer removed now, the pointer cleared.
void jrnl_give_up(const char *screen, tsa *&request);
// GM_TSA_FREE on a screen: the record of one of its tracked requests is freed with
// its wait pointer and the request cleared; a given-up one is freed. -1, or 0 when
// the record is none of them.
int jrnl_request_freed(const char *screen, tsa *record, std::initializer_list<tsa **> tracked);
