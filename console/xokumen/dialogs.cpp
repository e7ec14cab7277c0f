#include "console/xokumen/dialogs.h"

#include "runtime/askyesno.h"
#include "runtime/log.h"

static constexpr int LOG_MODULE = 1410;

int okux_askok(const char *question, const char *help_key) { return askok(question, help_key); }

void okux_show_info(const char *text) { OKU_LOG(40, LOG_MODULE, 20, "%s", text ? text : ""); }

void okux_can_hide_info() {}
