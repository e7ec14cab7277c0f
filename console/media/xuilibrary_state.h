// The state that the library windows share: the current library, the remembered
// name, the lamp, the pending requests of the whole module (one table, so that any
// window finds the request an answer belongs to) and the windows' descriptions.
#pragma once
#include <cstdint>
#include <string>

#include "console/media/media_screen.h"

struct gui_object;
struct plist;
struct tsa;

// The module's names stay in their own namespace: other screen modules of the
// console have a current object of the same name.
namespace xuilib {
extern plist *pcurrentinfo;
extern char lib_name[1024];
extern char calling_prefix[16];
extern int lib_is_on;
extern signed char ping_count;
extern unsigned char opened;
extern unsigned char in_creation;
// Slot window: the labels of the running writing, the list window's filter.
extern int nb_labels;
extern int got_modif;
}  // namespace xuilib
using namespace xuilib;

constexpr int LIB_MODULE = 1420;
constexpr unsigned LIB_DEPARTURES = SD_NO_WAIT_POINTER | SD_HIST_DIRECT;
extern const media_screen LIBMAIN;
extern const media_screen LIBSHOW;
extern const media_screen LIBSLTOPT;
extern const media_screen LIBSLTLST;
extern const media_screen LIBSLTIO;
extern const media_screen LIBDRVOPT;
extern const media_screen LIBDRVLST;

enum lib_kind {
  LK_TYPE, LK_EXAMINE, LK_REMOVE, LK_STOP, LK_START, LK_PING, LK_MODIFY, LK_CREATE,
  LK_SLT_MODIFY, LK_SET_TAPE, LK_WRITE_LABEL, LK_COMP_TAPE,
  LK_IMPORT, LK_EXPORT, LK_LOAD, LK_UNLOAD,
  LK_DRV_LIST, LK_COMP_DRV, LK_MOUNT, LK_UNMOUNT, LK_CLEAN,
  LK_COUNT
};
extern media_request lib_kinds[LK_COUNT];

// A request of the kind under its own transaction name (set and unset share one
// pending pointer) to the host (global_curhost when null): null after the bell
// (pending) or the display message of the code (not made).
tsa *lib_new_request(const media_screen &s, int code, lib_kind kind, const char *trans, int version,
                     const char *host, int argc);
void lib_post(const media_screen &s, lib_kind kind, tsa *request);
bool lib_pending(lib_kind kind);
// GM_TSA_INFO of any library window: the handler of the window's kinds gets each
// answer of a pending kind (MA_DONE on the last answer with status 0).
using lib_answer_fn = void (*)(lib_kind kind, tsa *answer, media_answer what);
void lib_take_answer(const media_screen &s, tsa *answer, lib_answer_fn handler);
// GM_TSA_FREE: the kind whose record was freed (LK_COUNT for none of the module's).
lib_kind lib_request_freed(const media_screen &s, tsa *record, int *handled);
// The status of an answer (-1 without one) and whether it is the success of a
// kind whose work runs on any answer.
int lib_status(const tsa *answer);
// The answer is the examination's: it replaces the current library.
bool lib_take_examination(tsa *answer);
// The LIBID of the library current in "libmain_sel1", or null.
const char *lib_current_id();
// The texts of messages 154 and 155; false when either cannot be formatted.
bool lib_content_texts(std::string &empty, std::string &other);
// Asks about a pending request (a message of the catalogue); false when the user
// refused (the abort procedure is cancelled).
bool lib_ask_abort(const char *window, lib_kind kind, int question);

int libmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
int libmainhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                        intptr_t lparam);
int libshow_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
int libsltopt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
int libsltlst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
int libsltio_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam);
int libdrvopt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
int libdrvlst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
int lib_create();
int lib_delete();
int lib_startstop();
int libsltopt_set_tape();
int libsltopt_unset_tape();
int libsltopt_write_label();
int libsltio_import();
int libsltio_export();
int libsltio_load();
int libsltio_unload();
int drive_attach();
int libdrvopt_detach();
int libdrvopt_clean();
// The options window's creation and modification, posted from the list window.
void libshow_send();
// The parent screen of the creation window ("" for the usual one) and the list
// window shown again after a creation the device detection asked for.
std::string lib_creation_parent();
void lib_show_list_window();
// The library types came: a creation still without a type gets the first one.
void libshow_types_arrived();
