/*
 * Passes the console's question and information pop-up calls straight to the toolkit's dialogs,
 * unchanged.
 */
#include "console/xokumen/dialogs.h"

#include "guikit/gask_dial.h"
#include "guikit/ginf_dial.h"

int okux_askok(const char *question, const char *help_key) { return gui_askok(question, help_key); }

void okux_show_info(const char *text) { tamtam(text); }

void okux_can_hide_info() { can_hide_tamtam(); }
