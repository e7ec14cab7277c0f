// The customer window: the backup server's customers listed, one created with its
// two passwords hashed before they leave the console, one removed.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;

int customer_init();
int customer_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam);
int customer_add();
int customer_remove();

// The list of a CUSTOMER_CREATE: NAME, PORTNUM, DIRVUSK (only when not empty),
// USER_PASSWORD and ROOT_PASSWORD (crypt(3) values, empty texts for empty
// passwords), in this order. Null when a password cannot be hashed ("Crypt error"
// logged) or memory runs out.
plist *customer_create_list(const char *name, const char *portnum, const char *dir, const char *user_password,
                            const char *root_password);
