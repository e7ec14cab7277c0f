// Rights by role: which screens the session's role may open, which transactions it
// may start, and how the GUI lists that the role names are reshaped (undoing the
// previous role's reshaping first).
#pragma once

// -1 when the role may open the window, else 0; a refusal with notify set tells
// "server_win".
int gui_validate_screen(const char *window, int notify);
// -1 when the role may start the transaction, else 0 (notify as above).
int gui_validate_transaction(const char *transaction, int notify);
// Undoes the previous reshaping and applies the role's list rights; -1, or 0 when
// the role list or the role is missing or the undo list cannot be made.
int gui_validate_lists();
