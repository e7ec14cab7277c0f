/*
 * Shared plumbing for the requests and answers of the restore screens. A list goes out in a record
 * that is posted through the screen's own slot; when an answer returns it is sorted by its number
 * of values, its display message is passed on, and the screen's handler reads the rest before the
 * record is freed. The copy helpers hand back a complete copy or null.
 */
#include "console/backup_restore/rst_answer.h"

#include <cstring>

#include "acx/session.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/session_state.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/post_dsp.h"
#include "console/framework/tsa.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "runtime/plist.h"

// Posts value i, a display message, to the screen; the posted text is the screen's.
static void pass_on(const char *screen, tsa *answer, int i) {
  if (i >= answer->argc || answer->types[i] != DTS_DSP_MESSAGE || !answer->argv[i]) return;
  // A text that was handed on is struck out of the record, because the screen frees it on
  // GM_DSP_MESSAGE and the tsa_free that ends rst_take_answer must not free it again.
  if (upost_msg(GM_DSP_MESSAGE, screen, screen, 0, reinterpret_cast<std::intptr_t>(answer->argv[i])) || gui_sync) {
    answer->argv[i] = nullptr;
    answer->types[i] = DTS_NOT_AN_ARG;
  }
}

void rst_take_answer(const char *screen, const char *report_to, int module, tsa *answer, int most,
                     void (*handler)(tsa *answer)) {
  if (!tsa_is_live(answer)) return;
  if (answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    pass_on(screen, answer, 0);
  } else if (answer->argc >= 2 && answer->argc <= most) {
    pass_on(screen, answer, 1);
    // The record is freed right after the handler returns, so the handler must copy or take out of
    // the record whatever it wants to keep.
    if (handler) handler(answer);
  } else {
    post_dsp_text(screen, report_to, 'E', module, 20, answer->trans_name,
                  "Received an answer containing an illegal number of arguments");
  }
  tsa_free(answer);
}

plist_elem *rst_copy_elem(plist *list, plist_elem *after, plist_elem *src, xmem_arena *arena) {
  plist_elem *e = xpielem_carved(after, list, arena);
  if (!e) return nullptr;
  // The carved copy is tried first; without an arena, or when it fails, the loop below adds the
  // properties one by one. A null src gives an element without properties.
  if (arena && src && xelmcpy_inorder_carved(e, src, arena)) return e;
  for (plist_prop *p = src ? src->props : nullptr; p; p = p->next)
    if (!xmodaddprop(e, p->name, p->value ? p->value : "")) {
      xrmvelem(e, list);
      return nullptr;
    }
  return e;
}

plist *rst_copy_list(plist *src) {
  if (!src) return nullptr;
  plist *copy = newlist();
  if (copy && o3ui_copy_list(src, copy)) return copy;
  freelist(copy);
  return nullptr;
}

int rst_post_request(const char *screen, int module, screen_request &slot, const char *trans, int version,
                     plist *list, std::int32_t level) {
  tsa *req = acx_new_trans(global_curhost, "OKURST", trans, version, level ? 2 : 1);
  if (!req || (level && !job_arg_int(req, 1, level))) {
    // The list is not in the record yet, so tsa_free would not reach it and it is freed on its
    // own.
    freelist(list);
    if (req) tsa_free(req);
    post_dsp_text(screen, screen, 'E', module, 60, trans, acx_errmsg(acx_errno, nlp_errno));
    return 0;
  }
  req->argv[0] = list;
  req->types[0] = DTS_LIST;
  o3ui_post_request(screen, slot, req);
  return -1;
}

const char *rst_screen_below(const char *screen) {
  // Starting at 2 keeps i - 1 at 1 or above, so a screen found only in slot 1 gives null. A screen
  // in slot 3 gives the name in slot 2.
  for (int i = 2; i < SCREEN_STACK_SIZE && i <= screennumber; ++i)
    if (screenlist[i] && screenlist[i]->name && std::strcmp(screenlist[i]->name, screen) == 0)
      return screenlist[i - 1] ? screenlist[i - 1]->name : nullptr;
  return nullptr;
}
