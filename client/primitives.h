// The six primitives through which every transaction of the client library runs:
// each builds one request vector, runs the transaction on the handle's session,
// shows the answers' display messages through the handle's callback, checks the
// final answer's shape and hands its results back.
#pragma once
#include "client/handle.h"

struct okuml_doc;

// All answer -1 for success and 0 for failure, the client error code in the handle;
// a refused argument combination fails before any traffic and sets no code. *status
// is set to 0 first and receives the final answer's status whenever one arrived.
// Final answers begin with a DTS_INT4 status (0 success) and a display message.

// Values present when their type is not 0. With list: (0, message, LIST), a copy of
// the list handed back in a new list; without: exactly (0, message).
int okuc_getlist(okuc_handle *h, const char *name, int version, plist **list, void *value1, int type1,
                 void *value2, int type2, int *status);
// The list first (required), then the values present when not null; exactly (0, message).
int okuc_setlist(okuc_handle *h, const char *name, int version, plist *list, void *value1, int type1,
                 void *value2, int type2, int *status);
// Up to four values, present when not null, without a gap; exactly (0, message).
int okuc_setarg(okuc_handle *h, const char *name, int version, void *value1, int type1, void *value2, int type2,
                void *value3, int type3, void *value4, int type4, int *status);
// The caller's vector as it is; status 0 and at least two values: the whole final
// vector is handed back (released by the caller with dts_free, contents included).
int okuc_getarg(okuc_handle *h, const char *name, int version, int count, void **values, int *types, int *rcount,
                void ***rvalues, int **rtypes, int *status);
// Values present when their type is not 0; the answer is exactly one DTS_XML value
// (no status), handed back.
int okuc_getxmllist(okuc_handle *h, const char *name, int version, okuml_doc **document, void *value1, int type1,
                    void *value2, int type2, int *status);
// Values present when not null. With list1: exactly (0, message, LIST, x), copies of
// the third (and of the fourth, a LIST too, when list2 is given); without: exactly
// (0, message).
int okuc_get2list(okuc_handle *h, const char *name, int version, plist **list1, plist **list2, void *value1,
                  int type1, void *value2, int type2, int *status);
