// What the editor asks and tells the operator while it loads, saves and quits:
// the information pop-up over a long file operation and the yes/no question.
#pragma once

// Shows the text in the information pop-up; hides it.
void ed_popup(const char *text);
void ed_popup_hide();
// The modal question under the help key; true for yes.
bool ed_askok(const char *question, const char *key);
