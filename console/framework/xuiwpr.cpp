/*
 * Runs server requests over a fixed array of connection slots, driven by the messages that reach
 * router_win. A posted request is queued, try_next_trans gives it a slot, wpr_start_trans sends
 * its vector and watches the descriptor, and wpr_get_input then reads the answer and posts it to
 * the requester. A slot counts as busy while its request is set; ending a request clears that
 * field, and the connection may stay open for the next one. wpr_init has to run first, because it
 * allocates the slots and registers the procedure.
 */
#include "console/framework/xuiwpr.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/owned_text.h"
#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gevent.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "nlp/connection.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/dspmsg.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/prefs.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1436;
static constexpr const char *ROUTER = "router_win";

wpr_conn *pwpr_conns = nullptr;
int wpr_answer_timeout = WPR_ANSWER_TIMEOUT;
int max_conn_num = WPR_MAX_CONN;
wpr_trans *pfirst_trans = nullptr;
int display_tsa = -3;

// ---- Preferences and the trace ----

static const char *pref(const char *name) { return pfngetpref ? pfngetpref(name) : getpref(name); }

// The table holds the pointers it is given, not copies, so registered names must stay valid as
// long as the router runs. One of the 32 places is taken from the start by PASSWORD.
static constexpr int MAX_SECRET_NAMES = 32;
// A secret property, in every transaction or (trans set) in one only.
struct secret_name {
  const char *trans;
  const char *name;
};
static secret_name secret_names[MAX_SECRET_NAMES] = {{nullptr, "PASSWORD"}};
static int secret_count = 1;

// Registering the same pair twice succeeds without using a second place. The same name under
// another transaction, or under null for all of them, is a separate entry.
int wpr_add_secret_name_of(const char *trans, const char *name) {
  if (!name || !*name) return 0;
  for (int i = 0; i < secret_count; ++i)
    if (std::strcmp(secret_names[i].name, name) == 0 &&
        (secret_names[i].trans == trans ||
         (secret_names[i].trans && trans && std::strcmp(secret_names[i].trans, trans) == 0)))
      return -1;
  if (secret_count == MAX_SECRET_NAMES) return 0;
  secret_names[secret_count++] = {trans, name};
  return -1;
}

int wpr_add_secret_name(const char *name) { return wpr_add_secret_name_of(nullptr, name); }

// An entry without a transaction matches in all of them. An entry with one matches nothing when
// the vector's own transaction name is null.
static bool is_secret(const char *trans, const char *name) {
  for (int i = 0; i < secret_count; ++i)
    if (std::strcmp(name, secret_names[i].name) == 0 &&
        (!secret_names[i].trans || (trans && std::strcmp(trans, secret_names[i].trans) == 0)))
      return true;
  return false;
}

// Frees and replaces the values in place, so it may be run on copies only: on a live request it
// would destroy what is about to be sent.
static void mask_props(const char *trans, plist_prop *p) {
  for (; p; p = p->next)
    if (is_secret(trans, p->name)) {
      if (p->value) xmfree(p->value);
      p->value = merge_str("****", nullptr);
    }
}

static void mask_list(const char *trans, plist *list) {
  mask_props(trans, list->props);
  for (plist_elem *e = list->elems; e; e = e->next) mask_props(trans, e->props);
}

// Prints the request vector as the transaction layer writes it, with the values of
// secret properties replaced: lists and elements are shown through masked copies.
static void trace_request(gui_object *requester, tsa *req) {
  std::printf("\nStarting transaction %s(V%d) (node=%s, server=%s, from=%s):\n",
              req->trans_name ? req->trans_name : "(null)", req->version, req->host ? req->host : "(null)",
              req->server ? req->server : "(null)", requester->name);
  const int argc = req->argc;
  // With no arguments both arrays stay null, which is why the failure test below also asks for
  // argc > 0.
  void **shown = argc > 0 ? static_cast<void **>(oku_malloc(static_cast<unsigned>(argc) * sizeof(void *))) : nullptr;
  plist **copies = argc > 0 ? static_cast<plist **>(oku_malloc(static_cast<unsigned>(argc) * sizeof(plist *))) : nullptr;
  if (argc > 0 && (!shown || !copies)) {
    if (shown) xmfree(shown);
    if (copies) xmfree(copies);
    std::printf("(vector not shown: no memory)\n");
    std::fflush(stdout);
    return;
  }
  for (int i = 0; i < argc; ++i) {
    copies[i] = nullptr;
    shown[i] = req->types[i] == DTS_NOT_AN_ARG ? nullptr : req->argv[i];
    if (req->types[i] == DTS_LIST && req->argv[i] && (copies[i] = newlist())) {
      copy_list(static_cast<plist *>(req->argv[i]), copies[i]);
      mask_list(req->trans_name, copies[i]);
      shown[i] = copies[i];
    } else if (req->types[i] == DTS_ELEM && req->argv[i] && (copies[i] = newlist())) {
      // An element cannot be masked alone here, so it is copied into a list of its own; mask_list
      // then reaches it, and freeing that list releases it.
      plist_elem *e = xaddelem(copies[i]);
      if (e) xelmcpy(e, static_cast<plist_elem *>(req->argv[i]));
      mask_list(req->trans_name, copies[i]);
      shown[i] = e;
    }
  }
  dts_display(stdout, argc, shown, req->types, req->last);
  for (int i = 0; i < argc; ++i)
    if (copies[i]) freelist(copies[i]);
  if (shown) xmfree(shown);
  if (copies) xmfree(copies);
}

// ---- Posting to requesters ----

static gui_object *router() { return name_to_object(ROUTER, 0); }

static void post_to(gui_object *requester, int msg, void *record) {
  post_msg(msg, router(), requester, 0, reinterpret_cast<intptr_t>(record));
}

// Filter for pick_msg: picks notices addressed to the router whose user data is this slot, leaving
// those of other slots in the queue.
static int posted_input_of(gui_msg *m, void *slot) {
  return m->dest == router() && m->lparam == reinterpret_cast<intptr_t>(slot) ? -1 : 0;
}

// Removes the slot's watch and the readable notices still queued for it, so that
// no later input is taken for a request that has ended.
// The slot's answer timer: armed when its request starts, again at every input, and
// removed with its watch.
static void arm_answer_timer(wpr_conn *slot) {
  // Removing before adding restarts the count. Slot 3 uses timer 1003, and the default bound of
  // 300 seconds becomes 300000 milliseconds; the largest accepted bound, 86400 seconds, still fits
  // an int.
  remove_timer(router(), WPR_ANSWER_TIMER + slot->index);
  add_timer(router(), WPR_ANSWER_TIMER + slot->index, wpr_answer_timeout * 1000, 0);
}

static void unwatch(wpr_conn *slot) {
  remove_timer(router(), WPR_ANSWER_TIMER + slot->index);
  // Found by the slot, not by the connection: a broken connection may have lost its
  // descriptor already.
  for (gui_input *w = input_queue; w; w = w->next)
    if (w->obj == router() && w->data == reinterpret_cast<intptr_t>(slot)) {
      // The walk ends right after the removal, since w may no longer be a valid entry to step on
      // from.
      remove_input(w->fd);
      break;
    }
  while (pick_msg(nullptr, GM_INPUT, posted_input_of, slot)) {
  }
}

// The made-up final answer: INT4 200 and an 'E' display message, then the record
// handed back. Fields (number, version, host, service) come from `from` when given.
static int send_error(gui_object *requester, tsa *from, tsa *hand_back, const char *trans_name) {
  if (!requester) return 0;
  // Building and posting the answer can change both error codes, so they are kept here for the
  // message text and put back at the end for the caller.
  const int kept_acx = acx_errno, kept_nlp = nlp_errno;
  tsa *ans = tsa_alloc(nullptr, 2);
  auto *status = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
  char line[DSP_MSG_MAX];
  make_dsp_msg(line, 'E', LOG_MODULE, 10, trans_name ? trans_name : "??", "%s",
               kept_acx ? acx_errmsg(kept_acx, kept_nlp) : "An error has occurred.");
  char *text = merge_str(line, nullptr);
  if (!ans || !status || !text) {
    if (ans) tsa_free(ans);
    if (status) xmfree(status);
    if (text) xmfree(text);
    OKU_LOG(10, LOG_MODULE, 1, "Bad end: %s", acx_errstr(ACX_NOMEM));
    return 0;
  }
  if (from) {
    ans->trans_num = from->trans_num;
    ans->version = from->version;
    acx_set_text(ans->host, from->host);
    acx_set_text(ans->server, from->server);
  }
  *status = 200;
  ans->argv[0] = status;
  ans->types[0] = DTS_INT4;
  ans->argv[1] = text;
  ans->types[1] = DTS_DSP_MESSAGE;
  // Marks this as the last vector, so a requester can treat it like the end of a real answer.
  ans->last = -1;
  ans->magic = TSA_MAGIC_ANSWER;
  // The answer is posted before the request is handed back, the same order wpr_get_input uses:
  // GM_TSA_FREE is the last message of a request.
  post_to(requester, GM_TSA_INFO, ans);
  post_to(requester, GM_TSA_FREE, hand_back);
  acx_errno = kept_acx;
  nlp_errno = kept_nlp;
  return -1;
}

int wpr_send_error(gui_object *requester, tsa *request, const char *trans_name) {
  return send_error(requester, request, request, trans_name);
}

// A null on either side gives 0, the same result as two equal texts.
int wpr_strcmp(const char *a, const char *b) { return a && b ? std::strcmp(a, b) : 0; }

// ---- Start-up ----

// A whole number of the console's preferences between 1 and `most`, or `fallback`
// (logged) when it is set to anything else; `absent` when it is not set.
static int count_pref(const char *name, int absent, int most, int fallback) {
  const char *v = pref(name);
  if (!v) return absent;
  char *end = nullptr;
  errno = 0;
  const long n = std::strtol(v, &end, 10);
  if (end == v || *end != '\0' || errno == ERANGE || n < 1 || n > most) {
    OKU_LOG(20, LOG_MODULE, 2, "%s '%s' is not a number of 1 or more: %d", name, v, fallback);
    return fallback;
  }
  return static_cast<int>(n);
}

int wpr_init() {
  // A second call keeps the existing slots and their running requests.
  if (pwpr_conns) return -1;
  // No server holds the console: each packet of an answer comes within the bound, and
  // a request whose answer stops ends as failed once the bound passes without a byte.
  wpr_answer_timeout = count_pref("WPR_ANSWER_TIMEOUT", WPR_ANSWER_TIMEOUT, 86400, WPR_ANSWER_TIMEOUT);
  // Reads that wait for a packet get the same bound as the slot timers, so both ways of waiting
  // give up after the same time.
  nlp_read_bound = wpr_answer_timeout;
  max_conn_num = WPR_MAX_CONN;
  // An unusable setting leaves a single slot, so requests then run one after the other; an unset
  // one gives the default of 10.
  max_conn_num = count_pref("WPR_MAX_CONN", WPR_MAX_CONN, 4096, 1);
  pwpr_conns = static_cast<wpr_conn *>(oku_malloc(static_cast<unsigned>(max_conn_num) * sizeof(wpr_conn)));
  if (!pwpr_conns) {
    OKU_LOG(10, LOG_MODULE, 3, "Bad end: %s", acx_errstr(ACX_NOMEM));
    return 0;
  }
  // Zeroed slots have neither request nor connection, which is the state get_free_slot takes as
  // free.
  std::memset(pwpr_conns, 0, static_cast<size_t>(max_conn_num) * sizeof(wpr_conn));
  for (int i = 0; i < max_conn_num; ++i) pwpr_conns[i].index = i;
  add_func("router_win_proc", router_win_proc);
  return -1;
}

// ---- Queue ----

int wpr_add_trans(gui_object *requester, tsa *request) {
  const char *name = "??";
  if (!tsa_is_live(request)) {
    acx_errno = ACX_NOTRANS;
    OKU_LOG(10, LOG_MODULE, 4, "Bad end: %s", acx_errstr(acx_errno));
    send_error(requester, nullptr, request, name);
    return 0;
  }
  if (!requester) {
    assert_error(__FILE__, __LINE__);
    acx_errno = ACX_BADPARAM;
    return 0;
  }
  name = request->trans_name ? request->trans_name : "??";
  // The preference is looked up at the first request and the result kept, so a later change of it
  // has no effect on a running console.
  if (display_tsa == -3) display_tsa = pref("OKUX_TSA_DEBUG") ? -1 : 0;
  if (display_tsa == -1) trace_request(requester, request);
  // Both are needed to choose a slot and to connect, so a request lacking either is refused here
  // rather than in the queue.
  if (!request->host || !request->server) {
    acx_errno = ACX_BADPARAM;
  } else if (auto *node = static_cast<wpr_trans *>(oku_malloc(sizeof(wpr_trans)))) {
    node->next = nullptr;
    node->request = request;
    node->requester = requester;
    // Walking the links rather than the nodes lets the same code append to an empty queue and to a
    // filled one, which keeps the requests in order of arrival.
    wpr_trans **tail = &pfirst_trans;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    // Requests posted together are all queued before a slot is chosen.
    flush_all_guimsg();
    return -1;
  } else {
    acx_errno = ACX_NOMEM;
  }
  OKU_LOG(10, LOG_MODULE, 5, "Bad end: %s", acx_errstr(acx_errno));
  wpr_send_error(requester, request, name);
  return 0;
}

// Starts as many queued requests as there are slots, oldest first. Run it after anything that adds
// a request or frees a slot, otherwise waiting requests stay in the queue.
void try_next_trans() {
  if (!pwpr_conns) return;
  for (wpr_trans **link = &pfirst_trans; *link;) {
    wpr_trans *node = *link;
    int slot = get_free_slot(node->request->host, node->request->server);
    if (slot < 0) {
      // A request without a slot keeps its place, and the later ones are still tried.
      link = &node->next;
      continue;
    }
    // The slot is marked busy before the start, so the next get_free_slot cannot choose it again.
    // After the unlinking, link already points at the following request, so the loop does not
    // advance it.
    pwpr_conns[slot].request = node->request;
    pwpr_conns[slot].requester = node->requester;
    *link = node->next;
    xmfree(node);
    wpr_start_trans(slot);
  }
}

// Clearing the pointer marks the slot as unconnected, and wpr_start_trans then opens a new
// session. Callers that still need the error codes save them around this call.
static void close_conn(wpr_conn *s) {
  acx_close(s->conn);
  s->conn = nullptr;
}

// Returns the index of an idle slot, or -1. The first pass takes the first slot that is
// unconnected, has lost its session, or has one open to the same host and service. With a result
// other than the last, the slot has no connection on return.
int get_free_slot(const char *host, const char *service) {
  for (int i = 0; i < max_conn_num; ++i) {
    wpr_conn *s = &pwpr_conns[i];
    if (s->request) continue;
    if (!s->conn) return i;
    const int status = acx_status(s->conn);
    // A session can still have the open status when its connection has gone, so the connection
    // itself is tested too.
    if (status == ACX_NOT_CONNECTED || (status == ACX_SESSION_OPEN && !acx_is_open(s->conn))) {
      close_conn(s);
      return i;
    }
    if (status == ACX_SESSION_OPEN && wpr_strcmp(acx_remotehost(s->conn), host) == 0 &&
        wpr_strcmp(acx_process(s->conn), service) == 0) {
      // A session opened under another login or password is not reused. The slot is still the
      // right one, and the new connection is made with the current values.
      if (wpr_strcmp(acx_login(s->conn), Gsession_login) != 0 || wpr_strcmp(acx_passwd(s->conn), Gsession_passwd) != 0)
        close_conn(s);
      return i;
    }
  }
  // No slot fitted, so an idle session to another server is given up. With ten slots all holding
  // idle sessions elsewhere, slot 0 is closed and returned.
  for (int i = 0; i < max_conn_num; ++i) {
    wpr_conn *s = &pwpr_conns[i];
    if (!s->request && s->conn && acx_status(s->conn) == ACX_SESSION_OPEN) {
      close_conn(s);
      return i;
    }
  }
  OKU_LOG(60, LOG_MODULE, 6, "No free slot found");
  return -1;
}

// ---- Running ----

static bool connect_slot(wpr_conn *s) {
  // The number is taken from the clock once, at the first connection, and then shared by the later
  // ones unless something else has set it.
  if (Gsession_num == 0) Gsession_num = static_cast<int32_t>(std::time(nullptr));
  s->conn = acx_connect(Gsession_login, Gsession_passwd, static_cast<unsigned>(Gsession_num), s->request->host,
                        s->request->server, gui_get_lang());
  if (!s->conn) return false;
  server_version = acx_server_version(s->conn);
  return true;
}

// Gives 0 in all cases, so a caller can fail and return in one statement. The request ends with an
// error message built from the current acx_errno, which must therefore be set before.
static int fail_slot(int slot) {
  OKU_LOG(10, LOG_MODULE, 7, "Bad end: %s", acx_errstr(acx_errno));
  wpr_disactivate_slot(slot, 1);
  return 0;
}

// Connects if needed, starts the transaction, sends the whole vector and only then watches for the
// answer. On failure the slot is already idle again and the requester informed, so the caller has
// nothing to undo.
int wpr_start_trans(int slot) {
  wpr_conn *s = &pwpr_conns[slot];
  if (!s->request) {
    assert_error(__FILE__, __LINE__);
    return fail_slot(slot);
  }
  if (!s->conn && !connect_slot(s)) return fail_slot(slot);
  tsa *req = s->request;
  // Each of the two results gets one new connection, so acx_rexec runs at most three times: for
  // instance -2, then 0, then a last try whose failure ends the request. This keeps a kept session
  // that has died from failing the request, without looping forever.
  bool reopened_closed = false, reopened_refused = false;
  for (;;) {
    int started = acx_rexec(s->conn, req->trans_name, req->trans_num, req->version);
    if (started == -1) break;
    if (started == -2 && !reopened_closed) {
      reopened_closed = true;
    } else if (started == 0 && !reopened_refused) {
      reopened_refused = true;
      // The peer may be wedged: leave without a word rather than wait on it.
      if (pconn *pc = s->conn->pconn) pc->flags |= PCONN_NOCLOSE;
    } else {
      return fail_slot(slot);
    }
    // Closing may overwrite the codes of the refused start, so they are carried over it.
    const int kept_acx = acx_errno, kept_nlp = nlp_errno;
    close_conn(s);
    acx_errno = kept_acx;
    nlp_errno = kept_nlp;
    if (!connect_slot(s)) return fail_slot(slot);
  }
  if (!acx_snd(s->conn, req->argc, req->argv, req->types, req->last, 1)) return fail_slot(slot);
  // The slot is the user data of the watch and comes back as lparam of GM_INPUT, which is how
  // wpr_get_input learns whose answer has moved.
  if (!add_input(router(), acx_fd(s->conn), reinterpret_cast<intptr_t>(s))) {
    acx_errno = ACX_NOMEM;
    return fail_slot(slot);
  }
  arm_answer_timer(s);
  return -1;
}

// The answer of the slot's request has not moved for the bound: the request ends as
// failed, with the time-out as its message.
static void answer_timed_out(int index) {
  if (!pwpr_conns || index < 0 || index >= max_conn_num) return;
  wpr_conn *s = &pwpr_conns[index];
  // A timer notice that finds the slot idle or unconnected has no request to end.
  if (!s->request || !s->conn) return;
  OKU_LOG(10, LOG_MODULE, 13, "No answer from %s to %s within %d seconds: the request ends",
          s->request->host ? s->request->host : "(null)", s->request->trans_name ? s->request->trans_name : "??",
          wpr_answer_timeout);
  unwatch(s);
  // The server may be wedged: leave without a word rather than wait on it.
  if (pconn *pc = s->conn->pconn) pc->flags |= PCONN_NOCLOSE;
  // Set after unwatch and before the slot is given up, because send_error builds its text from
  // these two codes.
  acx_errno = ACX_READ;
  nlp_errno = NLE_TIMEDOUT;
  wpr_disactivate_slot(index, 1);
  try_next_trans();
}

// Reads what has arrived for one slot. A result of -2 leaves the request waiting for more, -1
// delivers a vector that is posted on at once, and 0 ends the request as failed.
int wpr_get_input(wpr_conn *slot) {
  if (!slot || !slot->conn || acx_status(slot->conn) != ACX_IN_TRANSACTION) {
    assert_error(__FILE__, __LINE__);
    if (slot && slot->request) wpr_disactivate_slot(slot->index, 1);
    try_next_trans();
    return 0;
  }
  int argc = 0, last = 0;
  void **values = nullptr;
  int *types = nullptr;
  // Restarted at each input, so the bound limits the silence between two pieces of an answer and
  // not its total length.
  arm_answer_timer(slot);
  switch (acx_rcv(slot->conn, &argc, &values, &types, &last, ACX_BREAK)) {
    case -2:
      // Bytes already read ahead make no readable notice: ask for the next pass.
      if (nlp_readahead_pending(slot->conn->pconn) > 0)
        post_msg(GM_INPUT, router(), router(), 0, reinterpret_cast<intptr_t>(slot));
      return -1;
    case -1: {
      tsa *ans = tsa_alloc(slot->conn, 0);
      if (!ans) {
        // The received values have no owner yet at this point, so they are released here; further
        // down the answer record takes them over.
        dts_free(argc, values, types, 1);
        acx_errno = ACX_NOMEM;
        unwatch(slot);
        wpr_disactivate_slot(slot->index, 1);
        try_next_trans();
        return 0;
      }
      ans->last = last;
      ans->argc = argc;
      ans->argv = values;
      ans->types = types;
      ans->magic = TSA_MAGIC_ANSWER;
      post_to(slot->requester, GM_TSA_INFO, ans);
      if (last) {
        // The connection stays in the slot for the next request, so its watch and queued notices
        // must go now. The slot is cleared before try_next_trans, which can then give it to a
        // waiting request at once.
        unwatch(slot);
        post_to(slot->requester, GM_TSA_FREE, slot->request);
        slot->request = nullptr;
        slot->requester = nullptr;
        try_next_trans();
      } else if (nlp_readahead_pending(slot->conn->pconn) > 0) {
        post_msg(GM_INPUT, router(), router(), 0, reinterpret_cast<intptr_t>(slot));
      }
      return -1;
    }
    case 0:
      unwatch(slot);
      // With ACX_BADTRANSNUM the requester just gets its request back; other failures also bring
      // an error message.
      wpr_disactivate_slot(slot->index, acx_errno == ACX_BADTRANSNUM ? 0 : 1);
      try_next_trans();
      return 0;
    default:
      return 0;
  }
}

// Ends whatever runs on the slot and closes its connection. With notify the requester gets an
// error answer and then its request, without it the request alone. Does not start waiting
// requests: callers do that where it is wanted.
int wpr_disactivate_slot(int slot, int notify) {
  OKU_LOG(60, LOG_MODULE, 8, "Entering (conn_num=%d, notify_error=%s)", slot, notify ? "OUI" : "NON");
  wpr_conn *s = &pwpr_conns[slot];
  if (s->conn) {
    const int kept_acx = acx_errno, kept_nlp = nlp_errno;
    // A watch exists only once a transaction has started, and it has to go before the connection
    // whose descriptor it uses is closed.
    if (acx_status(s->conn) == ACX_IN_TRANSACTION) unwatch(s);
    close_conn(s);
    acx_errno = kept_acx;
    nlp_errno = kept_nlp;
  }
  if (!notify) {
    if (s->requester) post_to(s->requester, GM_TSA_FREE, s->request);
  } else {
    wpr_send_error(s->requester, s->request, s->request && s->request->trans_name ? s->request->trans_name : "??");
  }
  s->request = nullptr;
  s->requester = nullptr;
  return -1;
}

// ---- Aborts and further vectors ----

int wpr_remove_trans(unsigned trans_num) {
  for (wpr_trans **link = &pfirst_trans; *link; link = &(*link)->next) {
    wpr_trans *node = *link;
    if (node->request->trans_num != trans_num) continue;
    *link = node->next;
    post_to(node->requester, GM_TSA_FREE, node->request);
    xmfree(node);
    return -1;
  }
  for (int i = 0; pwpr_conns && i < max_conn_num; ++i)
    if (pwpr_conns[i].request && pwpr_conns[i].request->trans_num == trans_num) {
      wpr_disactivate_slot(i, 0);
      try_next_trans();
      return -1;
    }
  acx_errno = ACX_NOTRANS;
  OKU_LOG(60, LOG_MODULE, 9, "Transaction not found");
  return 0;
}

int wpr_abort_trans(gui_object *requester, unsigned trans_num) {
  if (!requester) {
    assert_error(__FILE__, __LINE__);
    return 0;
  }
  OKU_LOG(60, LOG_MODULE, 10, "Entering (from=%s, trans_num=%d)", requester->name, static_cast<int>(trans_num));
  return wpr_remove_trans(trans_num);
}

// Sends a further vector of a transaction that is already running, found by its number. After a
// successful send the record goes back to its sender with GM_TSA_FREE, while the answer still goes
// to the requester of the slot.
int wpr_send_tsa(gui_object *requester, tsa *record) {
  if (!requester) {
    assert_error(__FILE__, __LINE__);
    return 0;
  }
  if (!tsa_is_live(record)) {
    acx_errno = ACX_NOTRANS;
    return send_error(requester, nullptr, record, "??");
  }
  for (int i = 0; pwpr_conns && i < max_conn_num; ++i) {
    wpr_conn *s = &pwpr_conns[i];
    if (!s->request || s->request->trans_num != record->trans_num) continue;
    if (acx_snd(s->conn, record->argc, record->argv, record->types, record->last, 1)) {
      post_to(requester, GM_TSA_FREE, record);
      return -1;
    }
    wpr_disactivate_slot(i, 1);
    try_next_trans();
    return 0;
  }
  // Requests still waiting in the queue are not searched, so a vector for one of them ends here as
  // well.
  acx_errno = ACX_NOTRANS;
  OKU_LOG(60, LOG_MODULE, 11, "Transaction not found");
  return wpr_send_error(requester, record, record->trans_name ? record->trans_name : "??");
}

void wpr_close_all() {
  if (!pwpr_conns) return;
  for (int i = 0; i < max_conn_num; ++i) {
    wpr_conn *s = &pwpr_conns[i];
    if (!s->conn) continue;
    if (!s->request) {
      close_conn(s);
      continue;
    }
    // A running request ends as a failure: its connection is gone.
    if (acx_status(s->conn) == ACX_IN_TRANSACTION) unwatch(s);
    // Closed here first, so wpr_disactivate_slot finds no connection and only reports. The codes
    // are set after the close, which could otherwise change them.
    close_conn(s);
    acx_errno = ACX_NOTCONNECTED;
    nlp_errno = 0;
    wpr_disactivate_slot(i, 1);
  }
}

// ---- The object's procedure ----

int router_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_TSA_INIT:
      if (wpr_add_trans(src, reinterpret_cast<tsa *>(lparam))) try_next_trans();
      break;
    case GM_TSA_SEND:
      wpr_send_tsa(src, reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_ABORT:
      wpr_abort_trans(src, wparam);
      break;
    case GM_INPUT:
      wpr_get_input(reinterpret_cast<wpr_conn *>(lparam));
      break;
    case GM_TIMER:
      // Numbers from WPR_ANSWER_TIMER up belong to the slots: 1003 is slot 3. Lower ones are
      // ignored.
      if (wparam >= WPR_ANSWER_TIMER) answer_timed_out(wparam - WPR_ANSWER_TIMER);
      break;
    case GM_INPUT_ERR:
      // Set first, as it becomes the text of the error the requester sees.
      acx_errno = ACX_CONNECT;
      if (auto *slot = reinterpret_cast<wpr_conn *>(lparam)) wpr_disactivate_slot(slot->index, 1);
      try_next_trans();
      break;
    default:
      handled = 0;
  }
  OKU_LOG(80, LOG_MODULE, 12, handled ? "%s. Return(OUI)" : "%s. Return(NON)",
          message_str(msg, src, dest, wparam, lparam).c_str());
  (void)obj;
  return handled;
}
