// The failure line of the transport's entry points: the failure text becomes errstr,
// the source line the failure point, and "Bad end: %s" is logged at level 10 under
// the module and message number given ("<No Message>" for a null text).
#pragma once
#include "runtime/log.h"

#define NLP_BAD_END(module, msgnum, text)                                                     \
  do {                                                                                        \
    errstr = (text);                                                                          \
    nl_line = __LINE__;                                                                       \
    OKU_LOG(10, module, msgnum, "Bad end: %s", errstr ? errstr : "<No Message>");            \
  } while (0)
