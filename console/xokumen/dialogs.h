// The console's three uses of the toolkit's standard dialogs in one place: the
// yes/no question, the information pop-up and letting that pop-up close after its
// time-out.
#pragma once

// Non-zero (65535) for yes, 0 for no.
int okux_askok(const char *question, const char *help_key);
// Shows the text in the toolkit's information pop-up.
void okux_show_info(const char *text);
// Lets the information pop-up close after its time-out.
void okux_can_hide_info();
