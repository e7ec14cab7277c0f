// The encrypted trees of a client host: the trees listed and removed, a tree added
// with its key file and keys, and one tree's keys shown and changed. Keys are the
// operator's text; they are never logged and their zones are emptied on closing.
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/config/admin.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "console/framework/xuiwpr.h"
#include "guikit/gask_dial.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/plist.h"

namespace {
// Lets the operator list, add and remove a host's encrypted trees and read or change one tree's
// keys, through three windows with a procedure apiece. An action checks that its request kind has
// nothing pending, takes the host from the selection shared with the main window, builds the
// arguments and posts them with admin_post_host. The answer comes later as GM_TSA_INFO, which
// admin_common_message hands to crypt_answered or keys_answered to fill the window. The keys
// window relies on the current element of the trees list, so a tree must be current there before
// view_keys can ask.
constexpr unsigned DEPARTURES = SD_NO_COUNT_CHECK | SD_DROP_PROGRESS;
constexpr media_screen CRYPT_WIN{"admin_crypt_config_win", ADMIN_LOG_MODULE, "admin_crypt_config_histo",
                                 ADMIN_HIST_SELLIST, ADMIN_HIST_LIST, DEPARTURES};
constexpr media_screen ADD_WIN{"add_crypt_win", ADMIN_LOG_MODULE, "add_crypt_histo", ADMIN_HIST_SELLIST,
                               ADMIN_HIST_LIST, DEPARTURES};
constexpr media_screen KEYS_WIN{"view_keys_win", ADMIN_LOG_MODULE, "view_keys_histo", ADMIN_HIST_SELLIST,
                                ADMIN_HIST_LIST, DEPARTURES};

// The selection widget and, below it, the list that holds its rows: rows are changed in the list,
// then sellist_update is called on the widget.
constexpr const char *TREES_SEL = "admin_crypt_config_sel1";
constexpr const char *TREES_LIST = "admin_crypt_config_cryptsel_lst";
constexpr const char *VIEW_BUTTON = "admin_crypt_config_view_keys";
constexpr const char *REMOVE_BUTTON = "admin_crypt_config_remove_crypt";
constexpr const char *KEEP_TOGGLE = "admin_crypt_config_dont_remove";

// Indexes into crypt_kinds, whose rows must keep this order; the last value is the row count given
// to admin_common_message.
enum { LISTALL, REMOVE, CRYPT_KINDS };
media_request crypt_kinds[CRYPT_KINDS] = {
    {{"ADMIN_CRYPT_GET_CRYPTREE", 1, nullptr}, nullptr},
    {{"ADMIN_CRYPT_REMOVE", 1, nullptr}, nullptr},
};
// A reference and not a copy: crypt_answered tells the kinds apart by address, and the pending
// slot tested before posting must be the one the shared message code works on.
media_request &listall_cryptree_ptsa = crypt_kinds[LISTALL];
media_request &remove_crypt_ptsa = crypt_kinds[REMOVE];
// The one request of its window, passed as an array of one and without an answer function, so an
// answer to it does not touch the tree list.
media_request add_crypt_ptsa{{"ADMIN_CRYPT_ADD", 1, nullptr}, nullptr};
enum { VIEW, MODIFY, KEY_KINDS };
media_request key_kinds[KEY_KINDS] = {
    {{"ADMIN_CRYPT_VIEW_KEYS", 1, nullptr}, nullptr},
    {{"ADMIN_CRYPT_MODIFY", 1, nullptr}, nullptr},
};
media_request &view_keys_ptsa = key_kinds[VIEW];
media_request &modify_crypt_ptsa = key_kinds[MODIFY];

// The host of a request: its NOM for the changes, its NAME for the reads.
const char *host_prop(const char *prop) { return elem_text(sellist_getcurelem(ADMIN_HOSTS_SEL), prop); }

// A key zone is optional; when it holds text, the text must be a word.
bool optional_zone_ok(const char *zone) { return !get_zonecont(zone) || media_zone_check(zone) == -1; }

// Empties the key zones of a window that closes, their content overwritten first,
// so that no later opening shows earlier keys.
void wipe_keys(const char *des_zone, const char *fish_zone) {
  for (const char *zone : {des_zone, fish_zone}) {
    // The overwrite comes before set_zonecont, while the pointer still leads to the zone's text.
    // Unlike a plain memset, explicit_bzero is not dropped by the optimizer.
    if (const char *text = get_zonecont(zone)) explicit_bzero(const_cast<char *>(text), std::strlen(text));
    set_zonecont(zone, "");
  }
}

// The keys whose zones hold text, as list-level properties or in an element.
bool put_keys(plist *list, plist_elem *elem, const char *des_zone, const char *fish_zone) {
  // A null elem selects list-level properties, as modify_crypt needs; apply_crypt passes the
  // tree's element instead.
  for (auto [prop, zone] : {std::pair{"DES", des_zone}, std::pair{"FISH", fish_zone}}) {
    const char *text = get_zonecont(zone);
    // A zone without text adds no property, so the request does not mention that key at all.
    if (!text) continue;
    // On failure the list may already hold the first key; the caller still owns it and frees it.
    if (!(elem ? xmodprop(elem, prop, text) : xlmodprop(list, prop, text))) return false;
  }
  return true;
}

void crypt_answered(media_request &kind, tsa *answer, media_answer what, void *) {
  if (what != MA_DONE) return;
  // The removal's answer is not used to edit the rows: the list is asked for again, so it shows
  // what the host now reports.
  if (&kind == &remove_crypt_ptsa) {
    listall_cryptree();
    return;
  }
  // A successful answer without its list only shows its message.
  if (answer->argc < 3 || answer->types[2] != DTS_LIST) return;
  listall_cryptree_refresh_sel(static_cast<plist *>(answer->argv[2]));
}

void keys_answered(media_request &kind, tsa *answer, media_answer what, void *) {
  // A successful ADMIN_CRYPT_MODIFY ends here and leaves the zones as the operator filled them.
  if (what != MA_DONE || &kind != &view_keys_ptsa) return;
  if (answer->argc < 3 || answer->types[2] != DTS_LIST) return;
  view_keys_refresh(static_cast<plist *>(answer->argv[2]));
}

}  // namespace

int crypt_config() {
  if (!sellist_getcurelem(ADMIN_HOSTS_SEL)) {
    media_bell(CRYPT_WIN, "HOST_NOCURELEM");
    return 0;
  }
  return open_screen(CRYPT_WIN.window, nullptr, 1) ? -1 : 0;
}

void listall_cryptree() {
  if (listall_cryptree_ptsa.req.pending) {
    media_bell(CRYPT_WIN, "ADMIN_CRYPT_GET_CRYPTREE already running");
    return;
  }
  const char *host = host_prop("NAME");
  if (!host) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 30, "No current host");
    return;
  }
  if (!admin_post_host(CRYPT_WIN, 20, listall_cryptree_ptsa, host, nullptr, nullptr)) return;
  // Emptied after the post has succeeded: when the request cannot be made, the old rows stay. The
  // answer fills the list again.
  gui_razlist(TREES_LIST);
  sellist_update(TREES_SEL, nullptr);
}

// Rebuilds the rows from an answer. A null list, or one without any DIRNAME, leaves the list empty
// and both buttons insensitive.
void listall_cryptree_refresh_sel(plist *trees) {
  gui_razlist(TREES_LIST);
  plist *shown = get_list_struct(TREES_LIST, 0);
  bool any = false;
  // A pass of its own, stopped at the first element with a DIRNAME, so the buttons are settled
  // before any row is made.
  for (plist_elem *t = trees ? trees->elems : nullptr; t && !any; t = t->next) any = elem_text(t, "DIRNAME");
  for (const char *b : {VIEW_BUTTON, REMOVE_BUTTON}) any ? sensitive(b) : insensitive(b);
  if (!shown) return;
  for (plist_elem *t = trees ? trees->elems : nullptr; t; t = t->next) {
    const char *dir = elem_text(t, "DIRNAME");
    if (!dir) continue;
    const char *keyfile = elem_text(t, "CRYPTFILENAME");
    if (!keyfile) {
      OKU_LOG(40, ADMIN_LOG_MODULE, 31, "Tree %s without key file: list cut there", dir);
      return;
    }
    plist_elem *e = xaddelem(shown);
    // The shown text joins both values with a tab: /data and /etc/k give "/data<tab>/etc/k". They
    // are also stored apart, because the removal and the key request read DIRNAME and
    // CRYPTFILENAME from the row.
    const std::string row = std::string(dir) + "\t" + keyfile;
    if (!e || !xmodprop(e, "NAME", row.c_str()) || !xmodprop(e, "DIRNAME", dir) ||
        !xmodprop(e, "CRYPTFILENAME", keyfile))
      return;
  }
  sellist_update(TREES_SEL, nullptr);
}

int admin_remove_crypt() {
  if (remove_crypt_ptsa.req.pending) {
    media_bell(CRYPT_WIN, "ADMIN_CRYPT_REMOVE already running");
    return 0;
  }
  const char *nom = host_prop("NOM");
  plist *trees = get_list_struct(TREES_LIST, 0);
  if (!nom || !trees) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 32, "No host or no tree list");
    return 0;
  }
  // An own copy, since the question to the operator comes between reading the host and posting the
  // request.
  const std::string host = nom;
  // With no row selected, the current one is taken, so the removal works on a single tree without
  // a prior selection.
  if (count_select(trees) == 0) select_curelem(TREES_SEL);
  plist *chosen = mk_select_list(trees, "DIRNAME", "CRYPTFILENAME", nullptr);
  if (!chosen) return 0;
  // An empty message text counts as a refusal: nothing is removed without a question the operator
  // could read.
  const std::string question = media_msg(227);
  if (question.empty() || !gui_askok(question.c_str(), "REMOVE_CRYPT")) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 33, "Removal of encrypted trees not confirmed");
    freelist(chosen);
    return 0;
  }
  // State 2 asks for the key files to go as well, by a list-level property that covers all chosen
  // trees. The window opens with state 1, so by default the property is not sent.
  if (get_state(KEEP_TOGGLE) == 2 && !xlmodprop(chosen, "REMOVE_CRYPTFILE", "1")) {
    freelist(chosen);
    return 0;
  }
  // From here admin_post_host owns the list, whether or not it can post, so no freelist follows.
  return admin_post_host(CRYPT_WIN, 60, remove_crypt_ptsa, host.c_str(), nullptr, chosen) ? -1 : 0;
}

// Checks every zone before building anything, then sends the new tree as a one-element list
// holding its directory, key file and the keys that were typed. Returns -1 once posted, otherwise
// 0.
int apply_crypt() {
  if (add_crypt_ptsa.req.pending) {
    media_bell(ADD_WIN, "ADMIN_CRYPT_ADD already running");
    return 0;
  }
  const char *nom = host_prop("NOM");
  if (!nom) return 0;
  const std::string host = nom;
  // media_zone_check gives -1 for an acceptable zone; directory and key file are required, while
  // the keys below may be empty.
  for (const char *zone : {"add_crypt_dir_zone", "add_crypt_crypt_file_zone"})
    if (media_zone_check(zone) != -1) return 0;
  for (const char *zone : {"add_crypt_DES_zone", "add_crypt_FISH_zone"})
    if (!optional_zone_ok(zone)) return 0;
  plist *tree = newlist();
  plist_elem *e = tree ? xaddelem(tree) : nullptr;
  if (!e || !xmodprop(e, "DIRNAME", get_zonecont("add_crypt_dir_zone")) ||
      !xmodprop(e, "CRYPTFILENAME", get_zonecont("add_crypt_crypt_file_zone")) ||
      !put_keys(tree, e, "add_crypt_DES_zone", "add_crypt_FISH_zone")) {
    freelist(tree);
    return 0;
  }
  return admin_post_host(ADD_WIN, 60, add_crypt_ptsa, host.c_str(), nullptr, tree) ? -1 : 0;
}

// Asks for the keys of the current tree, naming it by its key file, which travels as the request's
// second text argument. Both host and tree must be current.
void view_keys() {
  if (view_keys_ptsa.req.pending) {
    media_bell(KEYS_WIN, "ADMIN_CRYPT_VIEW_KEYS already running");
    return;
  }
  const char *name = host_prop("NAME");
  const char *keyfile = elem_text(sellist_getcurelem(TREES_SEL), "CRYPTFILENAME");
  if (!name || !keyfile) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 34, "No host or no current tree");
    return;
  }
  const std::string host = name;
  admin_post_host(KEYS_WIN, 20, view_keys_ptsa, host.c_str(), keyfile, nullptr);
}

void view_keys_refresh(plist *keys) {
  plist_elem *tree = sellist_getcurelem(TREES_SEL);
  const char *dir = elem_text(tree, "DIRNAME");
  const char *keyfile = elem_text(tree, "CRYPTFILENAME");
  set_zonecont("view_keys_dir_zone", dir ? dir : "");
  set_zonecont("view_keys_crypt_file_zone", keyfile ? keyfile : "");
  // Directory and key file identify the tree and are shown for reading; the key zones stay open to
  // change.
  insensitive("view_keys_dir_zone");
  insensitive("view_keys_crypt_file_zone");
  const char *des = list_text(keys, "DES");
  const char *fish = list_text(keys, "FISH");
  if (!des || !fish) return;
  set_zonecont("view_keys_DES_zone", des);
  set_zonecont("view_keys_FISH_zone", fish);
}

// Sends the key file and the typed keys as list-level properties, with no element. The directory
// is not sent: the key file alone tells the host which keys to change.
int modify_crypt() {
  if (modify_crypt_ptsa.req.pending) {
    media_bell(KEYS_WIN, "ADMIN_CRYPT_MODIFY already running");
    return 0;
  }
  const char *nom = host_prop("NOM");
  if (!nom) return 0;
  const std::string host = nom;
  if (media_zone_check("view_keys_crypt_file_zone") != -1) return 0;
  for (const char *zone : {"view_keys_DES_zone", "view_keys_FISH_zone"})
    if (!optional_zone_ok(zone)) return 0;
  plist *keys = newlist();
  if (!keys || !xlmodprop(keys, "CRYPTFILENAME", get_zonecont("view_keys_crypt_file_zone")) ||
      !put_keys(keys, nullptr, "view_keys_DES_zone", "view_keys_FISH_zone")) {
    freelist(keys);
    return 0;
  }
  return admin_post_host(KEYS_WIN, 60, modify_crypt_ptsa, host.c_str(), nullptr, keys) ? -1 : 0;
}

int admin_crypt_config_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                                intptr_t lparam) {
  const media_screen &s = CRYPT_WIN;
  int handled = -1;
  switch (msg) {
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      // Set at each opening, so a choice made for an earlier removal does not carry over to the
      // next one.
      set_state(KEEP_TOGGLE, 1);
      listall_cryptree();
      break;
    case GM_INIT:
      break;
    case GM_SELLIST_DONE:
      if (!media_from(src, TREES_SEL)) handled = 0;
      else open_screen(KEYS_WIN.window, nullptr, 1);
      break;
    case GM_SELLIST_DELETE:
      if (!media_from(src, TREES_SEL)) handled = 0;
      else admin_remove_crypt();
      break;
    case GM_REFRESH:
      listall_cryptree();
      break;
    // Both requests are given up here and not in the closing branch below, which just closes the
    // screen.
    case GM_CLOSE:
      for (media_request &k : crypt_kinds) admin_abort(s, k);
      break;
    default:
      // Tested ahead of admin_common_message, which does not know the closing messages and would
      // report them as not handled.
      if (admin_closing(msg)) {
        i_close_screen(obj);
      } else if (!admin_common_message(s, obj, msg, lparam, crypt_kinds, CRYPT_KINDS, crypt_answered, handled)) {
        handled = 0;
      }
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}

int add_crypt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  const media_screen &s = ADD_WIN;
  int handled = -1;
  if (admin_closing(msg)) {
    admin_abort(s, add_crypt_ptsa);
    wipe_keys("add_crypt_DES_zone", "add_crypt_FISH_zone");
    i_close_screen(obj);
  } else if (msg == GM_CLOSE) {
    // Covers a window closed without one of the closing messages; after the branch above it finds
    // the zones already emptied.
    wipe_keys("add_crypt_DES_zone", "add_crypt_FISH_zone");
  } else if (msg != GM_INIT &&
             !admin_common_message(s, obj, msg, lparam, &add_crypt_ptsa, 1, nullptr, handled)) {
    handled = 0;
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}

int view_keys_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  const media_screen &s = KEYS_WIN;
  int handled = -1;
  if (admin_closing(msg)) {
    // Gives up a key change still pending as well as a key request; admin_abort does nothing for a
    // kind without one.
    for (media_request &k : key_kinds) admin_abort(s, k);
    wipe_keys("view_keys_DES_zone", "view_keys_FISH_zone");
    i_close_screen(obj);
  } else if (msg == GM_CLOSE) {
    wipe_keys("view_keys_DES_zone", "view_keys_FISH_zone");
  } else if (msg == GM_AFTER_INIT) {
    focus_in_screen(obj);
    // The keys are asked for once the window is set up; view_keys_refresh fills the zones when the
    // answer arrives.
    view_keys();
  } else if (msg != GM_INIT &&
             !admin_common_message(s, obj, msg, lparam, key_kinds, KEY_KINDS, keys_answered, handled)) {
    handled = 0;
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}
