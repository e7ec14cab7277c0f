// Property lists and single elements over a plain packet connection, in the packed
// form older programs speak: NUL-terminated names and values in NR_OK packets of at
// most 4096 data bytes, "u_nwelm" opening each element and an empty name ending it all.
#pragma once
#include <cstdint>

struct pconn;
struct plist;
struct plist_elem;

// Bytes of data a packet of the form carries at most.
constexpr int LISTXFER_PKT_SIZE = 4096;
// The name that opens a new element inside a list transfer.
constexpr const char *LISTXFER_ELEM_MARK = "u_nwelm";

// Sends the list-level properties, then each element ("u_nwelm" and its properties),
// then the end byte; a null list goes as an empty one. A pair whose name and value
// with their NULs pass 4096 bytes goes alone in a packet sized for it. A list holding a property
// named "u_nwelm", which the peer would take for an element mark, is refused before
// anything is sent. -1 when every packet went out; 0 otherwise, logged, with *err
// holding the writer's code (the peer may then hold a transfer without an end).
int rwritelist(pconn *conn, plist *list, std::uint16_t *err);

// Sends the element's properties as pairs, then an empty name and an empty value; a
// null element goes as one without properties. -1 or 0 as rwritelist.
int rwriteelem(pconn *conn, plist_elem *elem, std::uint16_t *err);

// Reads packets until the end mark, filling the list: list-level properties replace
// those of the same name, each "u_nwelm" adds an element after the one received
// before (the first at the head), later pairs go to the end of that element.
// *code and *param hold those of the last packet read. -1 when the end mark was read;
// 0 otherwise with *err: 0 after NR_CLOSE, 16 unreadable or malformed data, 19 no
// memory, the peer's parameter for a failure packet without data, the transport's
// code when no header came. What was received stays in the list.
int rreadlist(pconn *conn, std::uint16_t *code, std::uint16_t *param, plist *list,
              std::uint16_t *err);

// The same for one element: every pair is appended to it, "u_nwelm" included.
int rreadelem(pconn *conn, std::uint16_t *code, std::uint16_t *param, plist_elem *elem,
              std::uint16_t *err);
