// The NetInfo calls of the service: the host's own library where the build found it,
// else the file-backed stand-in (Linux has no NetInfo).
#pragma once
#if defined(OKU_HAVE_NETINFO)
#include <netinfo/ni.h>
#else
#include "standins/netinfo/netinfo.h"
#endif
