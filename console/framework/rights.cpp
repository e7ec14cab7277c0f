/*
 * Decides from the role's properties which windows and transactions the session may use, and
 * reshapes GUI lists to suit. The two yes-or-no checks combine an item's own right with a general
 * one, and refuse when the role cannot be found. gui_validate_lists first takes back what its
 * previous call did, then applies the role's list rights and notes in undo_list how to reverse
 * them. Each note is keyed by the right's full name, so split_right serves both directions.
 */
#include "console/framework/rights.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "guikit/glist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1421;
static constexpr const char *ROLE_LIST = "global_role_list";

// Windows that every role may open: the ways in, the server window and the help.
static constexpr const char *ALWAYS_ALLOWED[] = {"server_win", "login_win",  "login2_win", "login3_win",
                                                 "about_win",  "chbacksc",   "help_screen"};

// Undo record of the reshaping in force: one list-level property per applied right.
static plist *undo_list = nullptr;

// A right read with "%u"; absent or unreadable counts 2 (defer to the general right).
static unsigned read_right(plist_elem *role, const char *name) {
  char **v = xgetprop(role, name);
  unsigned right = 2;
  if (!v || !*v || std::sscanf(*v, "%u", &right) != 1) return 2;
  return right;
}

static plist_elem *session_role_elem(int warn) {
  plist *roles = get_list_struct(ROLE_LIST, warn);
  if (!roles) return nullptr;
  return xlefind(roles, Gsession_role ? Gsession_role : "", "NAME");
}

struct RightKind {
  const char *prefix;    // of the own right's name
  const char *general;   // the general right
  // Used as a format with the name as its one argument, so it must hold exactly one %s.
  const char *refusal;   // text of a notified refusal
};
static constexpr RightKind SCREEN_RIGHT = {"SCR_", "ANY_SCREEN", "You are not allowed to open the '%s'"};
// The empty prefix means that the right bears the transaction's own name: PER_MODIFY is looked up
// as PER_MODIFY, whereas a window x_win is looked up as SCR_x_win.
static constexpr RightKind TRANSACTION_RIGHT = {"", "ANY_TRANSACTION", "You are not allowed to execute the '%s'"};

static int validate(const RightKind &kind, const char *name, int notify) {
  OKU_LOG(40, LOG_MODULE, 1, "entering with '%s'", name ? name : "");
  plist_elem *role = session_role_elem(1);
  bool allowed = false;
  if (!role) {
    OKU_LOG(10, LOG_MODULE, 2, "bad end: %s", errstr ? errstr : "No message");
  } else {
    std::string own = std::string(kind.prefix) + (name ? name : "");
    unsigned own_right = read_right(role, own.c_str());
    unsigned general = read_right(role, kind.general);
    // Bit 0 grants. An own right of 1 allows and one of 0 refuses, whatever the general right
    // says; 2, which also stands for an absent right, leaves the choice to the general one. With
    // both absent, 2 and 2, the answer is no.
    allowed = (own_right & 1u) || (own_right != 0 && (general & 1u));
  }
  if (!allowed && notify) {
    char text[1024];
    std::snprintf(text, sizeof text, kind.refusal, name ? name : "");
    post_dsp_text("server_win", "server_win", 'E', LOG_MODULE, 10, "open_screen", text);
  }
  OKU_LOG(40, LOG_MODULE, 3, allowed ? "normal end, return OUI" : "normal end, return NON");
  return allowed ? -1 : 0;
}

int gui_validate_screen(const char *window, int notify) {
  // These pass before the role is looked up, so the login windows can open while there is no role
  // yet.
  for (const char *w : ALWAYS_ALLOWED)
    if (window && std::strcmp(window, w) == 0) return -1;
  return validate(SCREEN_RIGHT, window, notify);
}

int gui_validate_transaction(const char *transaction, int notify) {
  return validate(TRANSACTION_RIGHT, transaction, notify);
}

namespace {
enum class ListRight { Hide, AddElem, AddLProp, Other };

// A list right's name split: kind, GUI list, property name, value text.
struct SplitRight {
  ListRight kind = ListRight::Other;
  std::string list, prop, value;
};
}  // namespace

static constexpr struct {
  const char *prefix;
  ListRight kind;
} LIST_RIGHT_KINDS[] = {{"LIST_", ListRight::Hide}, {"ADDELEM_", ListRight::AddElem}, {"ADDLPROP_", ListRight::AddLProp}};

// Kind and parts of a right's name; kind None when it is no list right or a blank
// is missing.
static SplitRight split_right(std::string_view name) {
  // "LIST_menu NAME Disk pool" splits into menu, NAME and "Disk pool": only the value may hold
  // blanks. The kind is set last, so a name that lacks a blank comes back as Other, which the
  // callers skip.
  SplitRight r;
  for (const auto &k : LIST_RIGHT_KINDS) {
    if (name.substr(0, std::strlen(k.prefix)) != k.prefix) continue;
    std::string_view rest = name.substr(std::strlen(k.prefix));
    size_t b1 = rest.find(' ');
    if (b1 == std::string_view::npos) return r;
    size_t b2 = rest.find(' ', b1 + 1);
    if (b2 == std::string_view::npos) return r;
    r.list = rest.substr(0, b1);
    r.prop = rest.substr(b1 + 1, b2 - b1 - 1);
    r.value = rest.substr(b2 + 1);
    r.kind = k.kind;
    return r;
  }
  return r;
}

static void undo_reshaping() {
  if (!undo_list) return;
  for (plist_prop *p = undo_list->props; p; p = p->next) {
    SplitRight r = split_right(p->name);
    if (r.kind == ListRight::Other) continue;
    plist *list = get_list_struct(r.list.c_str(), 0);
    if (!list) continue;
    switch (r.kind) {
      case ListRight::Hide: {
        std::string was = "WAS_" + r.prop;
        // A hidden element is found by its WAS_ property, and gets the value back under the former
        // name only once that property is removed.
        plist_elem *e = xlefind(list, r.value.c_str(), was.c_str());
        if (e && xremprop(e, was.c_str())) xmodprop(e, r.prop.c_str(), r.value.c_str());
        break;
      }
      case ListRight::AddElem:
        if (plist_elem *e = xlefind(list, r.value.c_str(), r.prop.c_str())) xrmvelem(e, list);
        break;
      // A note that starts with 0 means that the property has to go; another text is written back
      // as its value. A property that was absent under a role value of "0" is thus removed, and a
      // former value of "5" is restored.
      case ListRight::AddLProp:
        if (p->value && p->value[0] == '0')
          xlrmvprop(list, r.prop.c_str());
        else
          xlmodprop(list, r.prop.c_str(), p->value ? p->value : "");
        break;
      case ListRight::Other:
        break;
    }
  }
  freelist(undo_list);
  undo_list = nullptr;
}

// The element after which an ADDELEM_ right inserts (null: at the head).
static plist_elem *insertion_point(plist *list, int position) {
  if (position == 0) return xlastelm(list);
  if (position == 1) return nullptr;
  plist_elem *e = list->elems;
  // Counting starts at the head: 3 steps twice and gives the third element, and a position past
  // the end gives the last one.
  for (int i = 0; e && i < position && e->next; ++i) e = e->next;
  return e;
}

// Applies one list right; the undo value through undo (a pool text, or null to
// record the role property's value). false when the right does not apply.
static bool apply_right(const SplitRight &r, const char *role_value, char **undo) {
  plist *list = get_list_struct(r.list.c_str(), 1);
  if (!list) return false;
  switch (r.kind) {
    case ListRight::AddElem: {
      plist_elem *e = xpielem(insertion_point(list, std::atoi(role_value ? role_value : "0")), list);
      if (e) xmodprop(e, r.prop.c_str(), r.value.c_str());
      break;
    }
    case ListRight::AddLProp: {
      char **old = xlgetprop(list, r.prop.c_str());
      *undo = merge_str(old && *old ? *old : (role_value ? role_value : ""), nullptr);
      xlmodprop(list, r.prop.c_str(), r.value.c_str());
      break;
    }
    case ListRight::Hide:
      // Hiding renames the property: the element stays in the list but is no longer found under
      // the old name. When nothing matches, the right still counts as applied and its undo finds
      // nothing to restore.
      if (plist_elem *e = xlefind(list, r.value.c_str(), r.prop.c_str())) {
        xremprop(e, r.prop.c_str());
        xmodprop(e, ("WAS_" + r.prop).c_str(), r.value.c_str());
      }
      break;
    case ListRight::Other:
      return false;
  }
  return true;
}

int gui_validate_lists() {
  OKU_LOG(40, LOG_MODULE, 4, "entering ");
  // This comes before the role is looked up, so a missing role does not leave the lists shaped for
  // the previous one.
  undo_reshaping();
  plist_elem *role = session_role_elem(1);
  if (!role) {
    OKU_LOG(10, LOG_MODULE, 5, "bad end: %s", errstr ? errstr : "No message");
    return 0;
  }
  for (plist_prop *p = role->props; p; p = p->next) {
    SplitRight r = split_right(p->name);
    if (r.kind == ListRight::Other) continue;
    // A LIST_ right hides only when its value is 0, missing or not a number; "1" leaves the
    // element as it is.
    if (r.kind == ListRight::Hide && std::atoi(p->value ? p->value : "0") != 0) continue;
    char *undo = nullptr;
    if (!apply_right(r, p->value, &undo)) continue;
    if (!undo_list && !(undo_list = newlist())) {
      if (undo) xmfree(undo);
      OKU_LOG(10, LOG_MODULE, 6, "bad end: %s", "Memory allocation problem");
      return 0;
    }
    if (!undo) undo = merge_str(p->value ? p->value : "", nullptr);
    // undo_list takes over the text once the property is put; otherwise it is freed here.
    if (!xlputprop(undo_list, p->name, undo) && undo) xmfree(undo);
  }
  OKU_LOG(40, LOG_MODULE, 7, "normal end, return OUI");
  return -1;
}
