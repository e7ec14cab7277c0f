/*
 * Runs the list caches as message-driven state machines: a request gets the held list at once or
 * starts one fetch that later requests join. perform_request sends the transaction to the router;
 * buf_perform_info takes the list out of the answer that GM_TSA_INFO brings, and GM_TSA_FREE
 * closes the fetch and notifies the queue. Between messages all state sits in buf_cache, where a
 * non-null ptsa means a running fetch. Lists are sent by address, so a replaced one waits in
 * old_list until GM_OLDLIST_FREE, posted behind the notifications, lets it go.
 */
#include "console/framework/bufcache.h"

#include <cstring>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gevent.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "runtime/dspmsg.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1407;
static constexpr int ERROR_TIMER = 1;          // the one-second error period
static constexpr int ERROR_PERIOD_MS = 1000;
static constexpr int OLDLIST_TIMER = 2;        // retries freeing a list a copy still reads
static constexpr int OLDLIST_RETRY_MS = 20;

static gui_object *object_of(const char *name) { return name_to_object(name, 0); }

// The list travels as a bare address and stays the cache's, so receivers must copy what they want
// to keep.
static void post_list_msg(int msg, const char *cache_name, gui_object *dest, int wparam, void *list) {
  post_msg(msg, object_of(cache_name), dest, wparam, reinterpret_cast<intptr_t>(list));
}

static void post_oldlist_free(const char *cache_name) {
  gui_object *self = object_of(cache_name);
  post_msg(GM_OLDLIST_FREE, self, self, 0, 0);
}

buf_req *buf_add_req(buf_req *stack, gui_object *requester) {
  auto *node = static_cast<buf_req *>(oku_malloc(sizeof(buf_req)));
  if (!node) {
    OKU_LOG(10, LOG_MODULE, 1, "Bad end");
    return stack;
  }
  node->next = stack;
  node->requester = requester;
  return node;
}

void buf_setwait(buf_req *stack) {
  for (; stack; stack = stack->next)
    if (stack->requester) set_pointer_on_top(stack->requester, WAIT_POINTER);
}

void buf_unsetwait(buf_req *stack) {
  for (; stack; stack = stack->next)
    if (stack->requester) unset_pointer_on_top(stack->requester, WAIT_POINTER);
}

// Each receiver gets a heap copy of its own and has to free it, as buf_cache_proc does for
// GM_DSP_MESSAGE.
static void post_copy(const char *cache_name, gui_object *dest, const char *text) {
  if (char *copy = merge_str(text, nullptr)) {
    if (!post_msg(GM_DSP_MESSAGE, object_of(cache_name), dest, 0, reinterpret_cast<intptr_t>(copy)) && !gui_sync)
      xmfree(copy);
  }
}

// The broadcast requester may also stand in the queue, so it is skipped there and served once at
// the end: with A and B queued and B broadcasting, each gets one copy.
void buf_send_info(const char *cache_name, buf_req *stack, gui_object *broadcast_requester, const char *text) {
  OKU_LOG(40, LOG_MODULE, 2, "Entering (scr_name=%s, msg=%s)", cache_name, text ? text : "(null)");
  if (!text) return;
  for (; stack; stack = stack->next)
    if (stack->requester != broadcast_requester || !broadcast_requester) post_copy(cache_name, stack->requester, text);
  if (broadcast_requester) post_copy(cache_name, broadcast_requester, text);
}

// Empties the queue; a null list tells the requesters that the fetch failed. Callers must store
// the null result in req_queue, because the nodes are freed here.
static buf_req *notify(const char *cache_name, buf_req *stack, int typefile, plist *list) {
  OKU_LOG(40, LOG_MODULE, 3, "Entering (scr_name=%s, typefile=%d)", cache_name, typefile);
  while (stack) {
    buf_req *next = stack->next;
    post_list_msg(GM_INFO_MASTER, cache_name, stack->requester, typefile, list);
    xmfree(stack);
    stack = next;
  }
  post_oldlist_free(cache_name);
  return nullptr;
}

buf_req *buf_notify_list(const char *cache_name, buf_req *stack, int typefile, plist *list) {
  return notify(cache_name, stack, typefile, list);
}

buf_req *buf_notify_error(const char *cache_name, buf_req *stack, int typefile) {
  return notify(cache_name, stack, typefile, nullptr);
}

void broadcast_master_list(const char *cache_name, int typefile, plist *list) {
  i_scbroadcast(GM_MASTER_HAS_CHANGED, object_of(cache_name), typefile, reinterpret_cast<intptr_t>(list), 1);
  post_oldlist_free(cache_name);
}

void broadcast_error(const char *cache_name, int typefile) { broadcast_master_list(cache_name, typefile, nullptr); }

// Passes a display message of the cache's own on to the requesters.
static void send_own_message(buf_cache *c, gui_object *broadcast, int code, const char *prefix, const char *text) {
  char line[DSP_MSG_MAX];
  make_dsp_msg(line, 'E', c->table, code, prefix ? prefix : "", "%s", text);
  buf_send_info(c->name, c->req_queue, broadcast, line);
}

static void start_error_period(buf_cache *c, gui_object *obj) {
  c->state |= BUF_ERROR;
  add_timer(obj, ERROR_TIMER, ERROR_PERIOD_MS, 0);
}

static void drop_criteria(char *criteria) {
  if (criteria) xmfree(criteria);
}

// Takes over criteria: each path frees it or keeps it in the cache. No fetch may be running, since
// ptsa is overwritten. Returns 0 for an unknown object or a transaction that cannot be built,
// otherwise -1, even when the requesters are told of an error.
int perform_request(gui_object *cache_obj, char *criteria) {
  buf_cache *c = buf_cache_of(cache_obj);
  if (!c) {
    drop_criteria(criteria);
    return 0;
  }
  if (!c->with_criteria) {
    drop_criteria(criteria);
    criteria = nullptr;
  }
  if (c->state & BUF_HELD) {
    // Within the error period requesters are told at once that there is no list, which keeps
    // repeated requests from reaching the server.
    if (c->state & BUF_ERROR) {
      c->req_queue = buf_notify_error(c->name, c->req_queue, c->typefile);
      drop_criteria(criteria);
      return -1;
    }
    // No criteria accepts whatever is held. With "A" held, null or "A" is served from the cache
    // and "B" goes on to a fetch; so does any request when no list is held.
    if (c->list && (!criteria || (c->criteria && std::strcmp(criteria, c->criteria) == 0))) {
      c->req_queue = buf_notify_list(c->name, c->req_queue, c->typefile, c->list);
      drop_criteria(criteria);
      return -1;
    }
  }
  tsa *req = acx_new_trans(global_curhost, "OKUTRANS", c->trans, 2, c->with_criteria ? 2 : 0);
  char *all = c->with_criteria && req ? merge_str("ALL", nullptr) : nullptr;
  if (!req || (c->with_criteria && !all)) {
    if (req) tsa_free(req);
    send_own_message(c, c->broadcast_requester, 10, c->trans, acx_errmsg(acx_errno, nlp_errno));
    if (c->state & BUF_HELD)
      c->req_queue = buf_notify_error(c->name, c->req_queue, c->typefile);
    else
      broadcast_error(c->name, c->typefile);
    // The list moves to old_list because earlier notifications may still carry its address. There
    // is room for one such list only.
    if (!c->old_list) {
      c->old_list = c->list;
      c->list = nullptr;
      drop_criteria(c->criteria);
      c->criteria = nullptr;
      start_error_period(c, cache_obj);
    } else {
      assert_error(__FILE__, __LINE__);
    }
    drop_criteria(criteria);
    OKU_LOG(10, LOG_MODULE, 4, "Bad end");
    return 0;
  }
  buf_setwait(c->req_queue);
  if (c->with_criteria) {
    // Null keeps the held criteria, so a refetch repeats the last selection.
    if (criteria) {
      drop_criteria(c->criteria);
      c->criteria = criteria;
    }
    req->argv[0] = all;
    req->types[0] = DTS_ASCIIZ;
    // No criteria goes as a null text, which travels as the empty text.
    req->argv[1] = c->criteria;
    req->types[1] = DTS_ASCIIZ;
  }
  c->ptsa = req;
  upost_msg(GM_TSA_INIT, c->name, "router_win", 0, reinterpret_cast<intptr_t>(req));
  return -1;
}

// Scheduled runs in the byte order of their TIME, untimed ones last in their order.
static void sort_on_time(plist *list) {
  psortname = "TIME";
  xlpsnsort(list, psnzurp);
}

// Takes over the answer and frees it at the end. Success needs three arguments: status 0, a
// message and a list; with two there is no list and the fetch counts as failed. Telling the
// requesters the outcome is left to end_of_fetch.
int buf_perform_info(buf_cache *c, tsa *answer, gui_object *obj) {
  if (c->old_list) {
    // The previous list still waits for its notifications to be delivered.
    assert_error(__FILE__, __LINE__);
  } else {
    c->old_list = c->list;
    c->list = nullptr;
    // Failure is assumed first; only a published list clears the bit again.
    c->state |= BUF_ERROR;
    if (answer->argc == 2 || answer->argc == 3) {
      if (answer->types[1] == DTS_DSP_MESSAGE && answer->argv[1]) {
        gui_object *broadcast = c->with_criteria && c->req_queue ? nullptr : c->broadcast_requester;
        buf_send_info(c->name, c->req_queue, broadcast, static_cast<char *>(answer->argv[1]));
      }
      const bool ok = answer->types[0] == DTS_INT4 && answer->argv[0] && *static_cast<std::int32_t *>(answer->argv[0]) == 0;
      // A status 0 without a list counts as a failed fetch.
      if (ok && answer->argc == 3 && answer->types[2] == DTS_LIST && answer->argv[2]) {
        auto *list = static_cast<plist *>(answer->argv[2]);
        // Detaches the list from the answer, so that tsa_free below does not release it.
        answer->argv[2] = nullptr;
        answer->types[2] = DTS_NOT_AN_ARG;
        if (c->with_criteria) sort_on_time(list);
        c->list = list;
        if (!c->list_created) {
          // The first list takes the published name before it is added. list_created is set only
          // once add_list succeeds, so a failed publication is tried again with the next list.
          xmfree(list->name);
          list->name = merge_str(c->gui_list, nullptr);
          if (list->name && add_list(list)) {
            c->list_created = -1;
            c->state &= ~BUF_ERROR;
          }
        } else {
          gui_list_reset(c->gui_list, list, 0);
          c->state &= ~BUF_ERROR;
        }
      }
    } else {
      send_own_message(c, c->broadcast_requester, 20, answer->trans_name,
                       "Received an answer containing an illegal number of arguments");
    }
  }
  if (c->state & BUF_ERROR) add_timer(obj, ERROR_TIMER, ERROR_PERIOD_MS, 0);
  tsa_free(answer);
  return -1;
}

static void end_of_fetch(buf_cache *c, gui_object *obj) {
  if (c->with_criteria && c->ptsa->argc == 2) {
    xmfree(c->ptsa->argv[0]);
    // The criteria stays the cache's.
    c->ptsa->argv[1] = nullptr;
  }
  tsa_free(c->ptsa);
  c->ptsa = nullptr;
  // Has to come before the notifications, which free the queue.
  buf_unsetwait(c->req_queue);
  if (c->broadcast_wait && c->broadcast_requester) unset_pointer_on_top(c->broadcast_requester, WAIT_POINTER);
  c->broadcast_wait = false;
  // Invalidated during the fetch: the screens that asked are told after a fetch that
  // surely follows the change, never with a list that may predate it.
  const bool broadcast = (c->state & BUF_BROADCAST) && !c->refetch;
  if (c->state & BUF_ERROR) {
    c->req_queue = buf_notify_error(c->name, c->req_queue, c->typefile);
    if (broadcast) broadcast_error(c->name, c->typefile);
    c->state = BUF_HELD | BUF_ERROR;
  } else {
    c->req_queue = buf_notify_list(c->name, c->req_queue, c->typefile, c->list);
    if (broadcast) broadcast_master_list(c->name, c->typefile, c->list);
    c->state = BUF_HELD;
  }
  if (c->refetch) {
    c->refetch = false;
    // Without BUF_HELD the call below cannot answer from the list just received.
    // broadcast_requester stays set for the end of that second fetch.
    c->state = BUF_BROADCAST;
    perform_request(obj, nullptr);
    return;
  }
  c->broadcast_requester = nullptr;
}

// A screen that asks while a fetch runs waits under the wait pointer.
static void wait_on(gui_object *screen) {
  if (screen) set_pointer_on_top(screen, WAIT_POINTER);
}

// Runs for GM_OLDLIST_FREE and again by timer: a copy lasting about 50 ms is met at 0, 20 and 40
// ms, and the list goes at about 60.
static void free_old_list(buf_cache *c, gui_object *obj) {
  if (!c->old_list) return;
  // A copy of it is under way in an outer pass of the loop: later.
  if (o3ui_list_in_copy(c->old_list)) {
    add_timer(obj, OLDLIST_TIMER, OLDLIST_RETRY_MS, 0);
    return;
  }
  freelist(c->old_list);
  c->old_list = nullptr;
}

int buf_cache_proc(buf_cache *c, gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam) {
  int handled = -1;
  // Used by the request messages only; for others the same lparam is an answer, a transaction or a
  // text and must not be freed as criteria.
  char *criteria = c->with_criteria ? reinterpret_cast<char *>(lparam) : nullptr;
  switch (msg) {
    case GM_GET_MASTER:
      // Queued first, because perform_request may answer the queue at once.
      c->req_queue = buf_add_req(c->req_queue, src);
      if (c->ptsa) {
        wait_on(src);
        drop_criteria(criteria);
      } else {
        perform_request(obj, criteria);
      }
      break;
    case GM_INVALIDATE_CACHE:
    case GM_REFRESH_CACHE:
      if (c->ptsa) {
        // A running fetch is enough for a refresh, but an invalidation asks for one more, and a
        // later refresh does not cancel that.
        c->state = BUF_BROADCAST;
        c->refetch = c->refetch || msg == GM_INVALIDATE_CACHE;
        c->broadcast_requester = src;
        if (src && !c->broadcast_wait) {
          wait_on(src);
          c->broadcast_wait = true;
        }
        drop_criteria(criteria);
      } else if (msg == GM_INVALIDATE_CACHE || c->list) {
        // Assigned, not added: dropping BUF_HELD and BUF_ERROR forces a fetch even with a held
        // list or within an error period.
        c->state = BUF_BROADCAST;
        c->broadcast_requester = src;
        perform_request(obj, criteria);
      } else {
        drop_criteria(criteria);
      }
      break;
    case GM_TSA_INFO: {
      auto *answer = reinterpret_cast<tsa *>(lparam);
      // A late answer to an earlier fetch has another number and is only freed.
      if (c->ptsa && answer && answer->trans_num == c->ptsa->trans_num)
        buf_perform_info(c, answer, obj);
      else
        tsa_free(answer);
      break;
    }
    case GM_TSA_FREE:
      if (c->ptsa && reinterpret_cast<tsa *>(lparam) == c->ptsa) end_of_fetch(c, obj);
      break;
    case GM_OLDLIST_FREE:
      free_old_list(c, obj);
      break;
    case GM_TIMER:
      // An error timer that fires after an invalidation cleared BUF_ERROR finds the bit unset and
      // does nothing.
      if (wparam == OLDLIST_TIMER) {
        free_old_list(c, obj);
      } else if (c->state & BUF_ERROR) {
        // Nobody was handed a list that failed to be published.
        if (c->list) freelist(c->list);
        c->list = nullptr;
        // Held without a list: the next request starts a fetch.
        c->state = BUF_HELD;
      }
      break;
    case GM_DSP_MESSAGE:
      buf_send_info(c->name, c->req_queue, c->broadcast_requester, reinterpret_cast<char *>(lparam));
      xmfree(reinterpret_cast<char *>(lparam));
      break;
    default:
      handled = 0;
  }
  OKU_LOG(80, c->table, 5, handled ? "%s. Return(OUI)" : "%s. Return(NON)",
          message_str(msg, src, dest, wparam, lparam).c_str());
  return handled;
}
