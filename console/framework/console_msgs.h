// The console's own message numbers, above the toolkit's: the router's request
// messages and the list caches' notifications.
#pragma once

enum : int {
  GM_USER = 1024,
  GM_GET_MASTER = 1025,
  GM_INFO_MASTER = 1026,
  GM_INIT_DONE = 1027,
  GM_INVALIDATE_CACHE = 1028,
  GM_MASTER_HAS_CHANGED = 1029,
  GM_OLDLIST_FREE = 1030,
  GM_REFRESH_CACHE = 1031,
  GM_TSA_ABORT = 1032,
  GM_TSA_FREE = 1033,
  GM_TSA_INFO = 1034,
  GM_TSA_INIT = 1035,
  GM_TSA_SEND = 1036,
  GM_UPDATE_PER = 1037,
};
