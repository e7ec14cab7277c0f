// List caches: eight invisible objects that fetch a server list once through the
// router, answer every screen that asks while they hold it, refetch and broadcast it
// when a screen says it changed, and publish it as a GUI list. A failed fetch is
// answered with no list for one second. One shared machine; the caches differ by
// the row of their table.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;
struct tsa;

// A requester waiting for the list: the newest is at the head.
struct buf_req {
  buf_req *next;
  gui_object *requester;
};

// State bits.
constexpr int BUF_BROADCAST = 1;
constexpr int BUF_HELD = 2;
constexpr int BUF_ERROR = 4;

// One cache: its row (what differs) and its state.
struct buf_cache {
  const char *name;        // the cache object
  const char *trans;       // fetch transaction, version 2, to OKUTRANS
  int typefile;            // list kind code: wparam of the notifications
  const char *gui_list;    // name under which the list is published
  int table;               // log module and message table
  bool with_criteria;      // PER_SCHEDULE: "ALL" and a criteria text, sorted on TIME
  buf_req *req_queue;
  plist *list;             // held list
  plist *old_list;         // previous list, freed after the notifications
  tsa *ptsa;               // running fetch
  gui_object *broadcast_requester;
  bool broadcast_wait;     // the broadcast requester was given the wait pointer
  int state;
  int list_created;        // -1 once published
  char *criteria;          // held criteria (with_criteria only)
  bool refetch;            // invalidated while fetching: the answer may predate the change
};

// The cache of an object, by its name; null for another object.
buf_cache *buf_cache_of(gui_object *obj);
// The procedure every cache's own procedure stands for.
int buf_cache_proc(buf_cache *c, gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam);
// Takes one answer of the running fetch.
int buf_perform_info(buf_cache *c, tsa *answer, gui_object *obj);

int perform_request(gui_object *cache_obj, char *criteria = nullptr);
buf_req *buf_add_req(buf_req *stack, gui_object *requester);
void buf_setwait(buf_req *stack);
void buf_unsetwait(buf_req *stack);
void buf_send_info(const char *cache_name, buf_req *stack, gui_object *broadcast_requester, const char *text);
buf_req *buf_notify_list(const char *cache_name, buf_req *stack, int typefile, plist *list);
buf_req *buf_notify_error(const char *cache_name, buf_req *stack, int typefile);
void broadcast_master_list(const char *cache_name, int typefile, plist *list);
void broadcast_error(const char *cache_name, int typefile);

// The eight caches: procedure, registrar and answer taker of each.
#define OKU_BUF_CACHE_DECL(kind, obj)                                                                     \
  int obj##_proc(gui_object *o, int msg, gui_object *src, gui_object *dest, unsigned short wparam,      \
                 intptr_t lparam);                                                                      \
  int kind##_perform_info(tsa *answer, gui_object *o);
OKU_BUF_CACHE_DECL(device, buffer_device)
OKU_BUF_CACHE_DECL(drive, buffer_drive)
OKU_BUF_CACHE_DECL(drvpk, buffer_drvpk)
OKU_BUF_CACHE_DECL(pool, buffer_pool)
OKU_BUF_CACHE_DECL(savepack, buffer_savepack)
OKU_BUF_CACHE_DECL(sch, buffer_sch)
OKU_BUF_CACHE_DECL(tape, buffer_tape)
OKU_BUF_CACHE_DECL(usr, buffer_usr)
#undef OKU_BUF_CACHE_DECL
int bufdevice_init();
int bufdrive_init();
int bufdrvpk_init();
int bufpool_init();
int bufsavepack_init();
int bufsch_init();
int buftape_init();
int bufusr_init();
