// The console's drag-and-drop convention: the published content is "<host> <type>
// <identifier>", and a drop of one server's object onto another object of the same
// server is carried out by the server with DRAG_DROP_GEN.
#pragma once

struct plist;
struct tsa;

// Publishes "<global_curhost> <type> <identifier>"; the toolkit's result.
int xdnd_set(const char *type, const char *identifier);
// Publishes that nothing is offered ("NOTHING NOTHING").
int xdnd_remove();
// Splits a content at its first blank (writing a NUL over it); *rest points after
// it. -1 when the first word is the session's host, else 0.
int xdnd_get(char *content, char **rest);
// Splits rest ("<type> <identifier>", cut at its first blank) and sends the drop;
// the request record, or null.
tsa *xdnd_send(const char *requester, const char *src_type, plist *list, char *rest);
tsa *xdnd_send2(const char *requester, const char *src_type, plist *list, const char *dst_type,
                const char *dst_id);
// Registrar of the module: nothing to register; -1.
int dnd_init();
