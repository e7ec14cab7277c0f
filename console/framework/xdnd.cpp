/*
 * Publishes a dragged object as one line of text and turns a drop back into a request to the
 * server. On a drop, xdnd_get cuts the host off the content in place, and xdnd_send cuts what is
 * left before xdnd_send2 writes the target into the list and posts the request to router_win. Both
 * cuts write into the caller's buffer, so a content can be taken apart once.
 */
#include "console/framework/xdnd.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gdnd.h"
#include "guikit/gmsg.h"
#include "runtime/log.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1448;
static constexpr const char *NOTHING = "NOTHING";

int xdnd_set(const char *type, const char *identifier) {
  char content[1024];
  std::snprintf(content, sizeof content, "%s %s %s", global_curhost ? global_curhost : "", type ? type : "",
                identifier ? identifier : "");
  return dnd_set_content(content);
}

int xdnd_remove() { return xdnd_set(NOTHING, NOTHING); }

int xdnd_get(char *content, char **rest) {
  if (!content || !rest) return 0;
  char *blank = std::strchr(content, ' ');
  if (!blank) {
    *rest = nullptr;
    return 0;
  }
  *blank = '\0';
  *rest = blank + 1;
  // With global_curhost "alpha", the content "alpha POOL p1" leaves content as "alpha", *rest at
  // "POOL p1" and gives -1.
  return global_curhost && std::strcmp(content, global_curhost) == 0 ? -1 : 0;
}

tsa *xdnd_send(const char *requester, const char *src_type, plist *list, char *rest) {
  if (!rest) return nullptr;
  // Just the first blank separates, so "POOL my pool" gives the type "POOL" and the identifier "my
  // pool".
  char *blank = std::strchr(rest, ' ');
  if (!blank) return nullptr;
  *blank = '\0';
  return xdnd_send2(requester, src_type, list, rest, blank + 1);
}

tsa *xdnd_send2(const char *requester, const char *src_type, plist *list, const char *dst_type,
                const char *dst_id) {
  // NOTHING is what xdnd_remove publishes, so a target that offers nothing is refused like an
  // empty one.
  auto refused = [](const char *t) { return !t || !*t || std::strcmp(t, NOTHING) == 0; };
  if (refused(dst_type) || refused(dst_id) || !list) {
    OKU_LOG(80, LOG_MODULE, 1, "Bad end");
    return nullptr;
  }
  xlmodprop(list, "DST_TYPE", dst_type);
  xlmodprop(list, "DST_ID", dst_id);
  xlmodprop(list, "SRC_TYPE", src_type ? src_type : "");
  tsa *req = acx_new_trans(global_curhost, "OKUTRANS", "DRAG_DROP_GEN", 1, 1);
  if (!req) {
    post_dsp_text(requester, requester, 'E', LOG_MODULE, 10, "DRAG_DROP_GEN", acx_errmsg(acx_errno, nlp_errno));
    return nullptr;
  }
  req->argv[0] = list;
  req->types[0] = DTS_LIST;
  upost_msg(GM_TSA_INIT, requester, "router_win", 0, reinterpret_cast<intptr_t>(req));
  return req;
}

int dnd_init() { return -1; }
