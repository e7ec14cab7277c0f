// okucwrap: the wrapper driver. Connects a client handle to the backup server and
// calls wrappers of the client library by name, printing what each hands back, the
// client error code and its text.
//   okucwrap [-H host] [-P port] [-U login] [-W password] [-L lang] [-v]
//            (-f SCRIPT | WRAPPER [ARG...])
// A script holds one call per line (blank-separated words, '...' keeps blanks, "#"
// starts a comment line); "-f -" reads the standard input. An ARG is a number (an id
// as "0x2a" or "42"), a text ("-" for none), or a list in the list-file text form
// ('NAME "x" ITEM { FULLNAME "/a" }'). Each call first switches the handle to the
// service its transaction goes to, as the command-line client does. -v shows the
// server's display messages. Besides the wrappers, "okuc_obj_backup TREE PATH POOL
// DRIVEPACK PREF FILE" and "okuc_obj_restore TREE PATH FILE" stream a file as an
// object through the object-streaming functions.
// Exit status: 0 when every call succeeded, 1 when one failed (or the login did),
// 2 on a bad command line or script.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "client/handle.h"
#include "client/objstream.h"
#include "client/wrappers.h"
#include "nlp/nlpsettings.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/progenv.h"
#include "runtime/version.h"
#include "runtime/xmldoc.h"

namespace {
const char USAGE_TEXT[] =
    "Usage: okucwrap [-H host] [-P port] [-U login] [-W password] [-L lang] [-v]\n"
    "                (-f SCRIPT | WRAPPER [ARG...])\n";

// The words of one call and what the wrapper hands back.
struct Call {
  // Null in the probe that run_call makes first; object_backup and object_restore stop on it
  // before they open a file.
  okuc_handle *h = nullptr;
  std::vector<std::string> words;  // words[0] is the wrapper's name
  std::vector<plist *> lists;      // lists parsed from the arguments, released after
  // Result lists that run_call prints and then frees. Slots a call leaves null are skipped when
  // printing, but still go through freelist.
  plist *out[2] = {nullptr, nullptr};
  okuml_doc *doc = nullptr;
  // A bare element, not a list; run_call hangs it on a temporary list to print and release it.
  plist_elem *elem = nullptr;
  char *text = nullptr;
  // The id is printed in hexadecimal and the port in decimal, both only after key() has noted a
  // success.
  std::uint32_t id = 0, port = 0, value = 0;
  int status = 0;
  // They choose what run_call prints: key and value only when the call succeeded, status after a
  // failure too.
  bool has_key = false, has_value = false, has_status = false;
  // Once set it stays set, so one unusable argument among several is enough to refuse the call.
  // run_call reads it only after the probe.
  bool bad = false;

  // Argument i is words[i + 1], since the wrapper's name comes first. The index isn't checked
  // here: run_call has already matched the word count against the entry. The pointer leads into
  // words, so it holds only while that vector is left alone.
  const char *word(int i) {
    const std::string &w = words[static_cast<size_t>(i) + 1];
    return w == "-" ? nullptr : w.c_str();
  }
  // Base 0 lets the prefix choose the notation: "0x2a" and "42" both give 42, and "010" gives 8.
  // The whole word must be consumed, so "12x" stops at the x and marks the call bad, as does "-",
  // which has no number to offer.
  long number(int i) {
    const char *w = word(i);
    char *end = nullptr;
    const long n = w ? std::strtol(w, &end, 0) : 0;
    // The null test has to come first: without a word strtol never ran and end is still null.
    if (!w || *end) bad = true;
    return n;
  }
  // Converts modulo 2^32, so "-1" becomes ffffffff.
  std::uint32_t ident(int i) { return static_cast<std::uint32_t>(number(i)); }
  int num(int i) { return static_cast<int>(number(i)); }
  // A list written in the list-file text form.
  plist *list(int i) {
    // "-" passes a null list to the wrapper, while an empty word ('' in a script) passes a list
    // without elements.
    const char *w = word(i);
    if (!w) return nullptr;
    plist *l = newlist();
    // The reader wants a line end after the last word.
    std::string text = std::string(w) + "\n";
    // An empty word opens no stream, and the check below accepts a null stream in that case only.
    // The stream reads straight from text's buffer, so text must outlive it.
    FILE *in = *w ? fmemopen(text.data(), text.size(), "r") : nullptr;
    if (!l || (*w && (!in || iloadlist(in, l) < 0))) bad = true;
    if (in) std::fclose(in);
    if (l) {
      // Recorded even when parsing failed, so that run_call also releases a partly filled list.
      lists.push_back(l);
    }
    return l;
  }
  // Wraps the calls that fill in id and port: it notes whether they hold something worth printing
  // and passes the wrapper's result through unchanged.
  int key(int ok) {
    has_key = ok != 0;
    return ok;
  }
};

using Caller = int (*)(Call &c);

// Object streaming as a front end runs it, a file as the object: the backup started
// (retention 7 days) with the object written into the pipe, then ended and waited
// for; the restore read from the pipe into a file.
int object_backup(Call &c) {
  // Zeroed first, so the members not assigned below are null or 0.
  okuc_obj_param p{};
  p.tree_name = c.word(0);
  p.obj_path = c.word(1);
  p.pool_name = c.word(2);
  p.dk_name = c.word(3);
  p.ret_time = 7;
  p.ret_time_unit = "DAY";
  p.pref_file = c.word(4);
  const char *file = c.word(5);
  // Tested before the handle, so that the probe already reports a missing file or object path. The
  // other words may be "-" as far as this function is concerned.
  if (!file || !p.obj_path) c.bad = true;
  if (!c.h || c.bad) return 0;
  // Opened before anything is started, so an unreadable file leaves no backup behind on the
  // server.
  FILE *in = std::fopen(file, "rb");
  if (!in) return 0;
  std::uint32_t skid = 0;
  bool ok = okuc_start_bkp_obj(c.h, &p, &c.id, &c.port, &skid) != 0;
  // Kept apart from ok, which can still turn false while copying; a backup that was started has to
  // be ended whatever became of the data.
  const bool started = ok;
  std::vector<char> piece(64 * 1024);
  size_t n;
  // A file of 200000 bytes goes out as three pieces of 65536 and one of 3392; the next fread gives
  // 0 and ends the loop. A write that takes fewer bytes than it was given counts as a failure and
  // ends it as well.
  while (ok && (n = std::fread(piece.data(), 1, piece.size(), in)) > 0)
    ok = okuc_write_obj(c.h, piece.data(), static_cast<int>(n)) == static_cast<int>(n);
  // fread returns 0 at the end of the file and on a read error alike, and only ferror tells them
  // apart. It must be asked before the stream is closed.
  ok = ok && !std::ferror(in);
  std::fclose(in);
  // Runs after a failed copy too. The skid, id and port are those filled in by the start, so the
  // order start, write, end, kill has to stay.
  if (started) {
    okuc_end_bkp_obj(c.h, skid);
    okuc_kill_bkp_obj(c.h, c.id, c.port);
  }
  return c.key(ok ? -1 : 0);
}

int object_restore(Call &c) {
  const char *tree = c.word(0), *path = c.word(1), *file = c.word(2);
  // The tree may be "-"; the object path and the target file may not.
  if (!path || !file) c.bad = true;
  if (!c.h || c.bad) return 0;
  // This creates the target, or empties an existing one, before the restore is started.
  FILE *out = std::fopen(file, "wb");
  if (!out) return 0;
  bool ok = okuc_start_rst_obj(c.h, tree, path, &c.id, &c.port, 0) != 0;
  const bool started = ok;
  std::vector<char> piece(64 * 1024);
  const int size = static_cast<int>(piece.size());
  // Starting at the full size lets the loop in for its first read. After that a piece shorter than
  // the buffer is taken as the last: 100000 bytes arrive as 65536 and 34464, and no further read
  // is made. An object of exactly 131072 bytes needs a third read, which returns 0.
  int n = size;
  while (ok && n == size && (n = okuc_read_obj(c.h, piece.data(), size)) > 0)
    ok = std::fwrite(piece.data(), 1, static_cast<size_t>(n), out) == static_cast<size_t>(n);
  // Closing writes out what is still buffered, so a full disk may show only here. It's a statement
  // of its own so that the file is closed even when ok is already false.
  const bool closed = std::fclose(out) == 0;
  // A negative n is a failed read, which ends the loop without touching ok.
  ok = ok && n >= 0 && closed;
  if (started) okuc_end_rst_obj(c.h, c.id, c.port);
  return c.key(ok ? -1 : 0);
}

// One wrapper: its name, the service its transaction goes to (null: the handle stays
// where it is, as for the composites that switch themselves), its argument count.
struct Entry {
  const char *name;
  // run_call compares it with the handle's current service and switches only when they differ.
  const char *service;
  // An exact count, as there are no optional arguments; a text or list that isn't wanted is
  // written as "-".
  int args;
  Caller call;
};

constexpr const char *TRANS = "OKUTRANS";

// clang-format off
constexpr Entry ENTRIES[] = {
  {"okuc_usr_validate", TRANS, 0, [](Call &c) { return okuc_usr_validate(c.h, &c.out[0]); }},
  {"okuc_usr_validate_express", TRANS, 0, [](Call &c) { return okuc_usr_validate_express(c.h, &c.out[0]); }},
  {"okuc_role_list", TRANS, 0, [](Call &c) { return okuc_role_list(c.h, &c.out[0]); }},
  {"okuc_server_list", TRANS, 1, [](Call &c) { return okuc_server_list(c.h, c.list(0), &c.out[0]); }},
  {"okuc_usr_list_all", TRANS, 0, [](Call &c) { return okuc_usr_list_all(c.h, &c.out[0]); }},
  {"okuc_usr_list_one", TRANS, 1, [](Call &c) { return okuc_usr_list_one(c.h, &c.out[0], c.word(0)); }},
  {"okuc_usr_create", TRANS, 1, [](Call &c) { return okuc_usr_create(c.h, c.list(0)); }},
  {"okuc_usr_remove", TRANS, 1, [](Call &c) { return okuc_usr_remove(c.h, c.word(0)); }},
  {"okuc_usr_modify", TRANS, 1, [](Call &c) { return okuc_usr_modify(c.h, c.list(0)); }},
  {"okuc_client_list_all", TRANS, 0, [](Call &c) { return okuc_client_list_all(c.h, &c.out[0]); }},
  {"okuc_client_list_one", TRANS, 1, [](Call &c) { return okuc_client_list_one(c.h, &c.out[0], c.word(0)); }},
  {"okuc_client_create", TRANS, 2, [](Call &c) { return okuc_client_create(c.h, c.word(0), c.word(1)); }},
  {"okuc_client_remove", TRANS, 1, [](Call &c) { return okuc_client_remove(c.h, c.word(0)); }},
  {"okuc_client_list_plugin", TRANS, 1, [](Call &c) { return okuc_client_list_plugin(c.h, &c.doc, c.word(0)); }},
  {"okuc_client_list_exclud", TRANS, 1, [](Call &c) { return okuc_client_list_exclud(c.h, &c.out[0], c.word(0)); }},
  {"okuc_client_list_config", TRANS, 1, [](Call &c) { return okuc_client_list_config(c.h, &c.out[0], c.word(0)); }},
  {"okuc_client_modify", TRANS, 2, [](Call &c) { return okuc_client_modify(c.h, c.list(0), c.word(1)); }},
  {"okuc_client_removeexclud", TRANS, 2, [](Call &c) { return okuc_client_removeexclud(c.h, c.list(0), c.word(1)); }},
  {"okuc_client_refresh", TRANS, 1, [](Call &c) { return okuc_client_refresh(c.h, &c.out[0], c.word(0)); }},
  {"okuc_jrnl_load_log", TRANS, 2, [](Call &c) { return okuc_jrnl_load_log(c.h, &c.out[0], c.num(0), c.word(1)); }},
  {"okuc_tp_list_all", TRANS, 1, [](Call &c) { return okuc_tp_list_all(c.h, &c.out[0], c.num(0)); }},
  {"okuc_tp_list_pool", TRANS, 1, [](Call &c) { return okuc_tp_list_pool(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_tp_list_one", TRANS, 1, [](Call &c) { return okuc_tp_list_one(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_tptype_list_all", TRANS, 0, [](Call &c) { return okuc_tptype_list_all(c.h, &c.out[0]); }},
  {"okuc_tp_modify", TRANS, 2, [](Call &c) { return okuc_tp_modify(c.h, c.list(0), c.list(1)); }},
  {"okuc_tp_remove", TRANS, 1, [](Call &c) { return okuc_tp_remove(c.h, c.list(0)); }},
  {"okuc_tp_create", TRANS, 3, [](Call &c) { return okuc_tp_create(c.h, c.list(0), c.num(1), c.num(2)); }},
  {"okuc_tp_recycle", TRANS, 1, [](Call &c) { return okuc_tp_recycle(c.h, c.list(0)); }},
  {"okuc_tp_statistics", TRANS, 1, [](Call &c) { return okuc_tp_statistics(c.h, c.list(0), &c.out[0]); }},
  {"okuc_sk_list_all", TRANS, 0, [](Call &c) { return okuc_sk_list_all(c.h, &c.out[0]); }},
  {"okuc_sk_list_one", TRANS, 1, [](Call &c) { return okuc_sk_list_one(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_sk_create", TRANS, 2, [](Call &c) { return okuc_sk_create(c.h, c.list(0), c.num(1)); }},
  {"okuc_sk_remove_one", TRANS, 2, [](Call &c) { return okuc_sk_remove_one(c.h, c.ident(0), c.num(1)); }},
  {"okuc_sk_remove", TRANS, 1, [](Call &c) { return okuc_sk_remove(c.h, c.list(0)); }},
  {"okuc_sk_modify", TRANS, 1, [](Call &c) { return okuc_sk_modify(c.h, c.list(0)); }},
  {"okuc_bkp_start", "OKUBKP", 1, [](Call &c) { return c.key(okuc_bkp_start(c.h, c.list(0), &c.id, &c.port)); }},
  {"okuc_get_stat", TRANS, 3, [](Call &c) {
     // Two lists come back; run_call titles them "list" and "list 2".
     return okuc_get_stat(c.h, &c.out[0], &c.out[1], c.ident(0), c.ident(1), c.num(2)); }},
  {"okuc_get_answer", TRANS, 4, [](Call &c) {
     return okuc_get_answer(c.h, c.ident(0), c.ident(1), c.num(2), c.ident(3)); }},
  {"okuc_bkp_abort", TRANS, 2, [](Call &c) { return okuc_bkp_abort(c.h, c.ident(0), c.ident(1)); }},
  {"okuc_bkp_alive", TRANS, 3, [](Call &c) { return okuc_bkp_alive(c.h, c.ident(0), c.ident(1), c.num(2)); }},
  {"okuc_bkp_addspk", TRANS, 3, [](Call &c) { return okuc_bkp_addspk(c.h, c.ident(0), c.ident(1), c.ident(2)); }},
  {"okuc_rst_start", "OKURST", 1, [](Call &c) { return c.key(okuc_rst_start(c.h, c.list(0), &c.id, &c.port)); }},
  {"okuc_rst_startverify", "OKURST", 2, [](Call &c) {
     return c.key(okuc_rst_startverify(c.h, c.list(0), &c.id, &c.port, c.num(1))); }},
  {"okuc_rst_files", "OKURST", 1, [](Call &c) { return okuc_rst_files(c.h, &c.out[0], &c.out[1], c.list(0)); }},
  {"okuc_rst_tplist", "OKURST", 1, [](Call &c) { return okuc_rst_tplist(c.h, &c.out[0], c.list(0)); }},
  {"okuc_nav_list_dir", "O3NAV", 2, [](Call &c) { return okuc_nav_list_dir(c.h, &c.out[0], c.word(0), c.num(1)); }},
  // Nobody names its service; like the composites, it goes to "OKUNAV".
  {"okuc_nav_list_dir_index", "OKUNAV", 2, [](Call &c) {
     return okuc_nav_list_dir_index(c.h, &c.out[0], c.word(0), c.list(1)); }},
  {"okuc_nav_list_one", TRANS, 1, [](Call &c) { return okuc_nav_list_one(c.h, &c.out[0], c.word(0)); }},
  {"okuc_nav_list_one_obj", TRANS, 2, [](Call &c) {
     return okuc_nav_list_one_obj(c.h, &c.out[0], c.word(0), c.word(1)); }},
  {"okuc_bkp_list_all", TRANS, 0, [](Call &c) { return okuc_bkp_list_all(c.h, &c.out[0]); }},
  {"okuc_bkp_list_tag", TRANS, 1, [](Call &c) { return okuc_bkp_list_tag(c.h, &c.out[0], c.word(0)); }},
  {"okuc_bkp_list_active", TRANS, 1, [](Call &c) { return okuc_bkp_list_active(c.h, &c.out[0], c.num(0)); }},
  {"okuc_bkp_list_one", TRANS, 1, [](Call &c) { return okuc_bkp_list_one(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_bkp_list_some", TRANS, 1, [](Call &c) { return okuc_bkp_list_some(c.h, &c.out[0], c.num(0)); }},
  {"okuc_bkp_list_one_active", TRANS, 1, [](Call &c) {
     return okuc_bkp_list_one_active(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_dk_list_all", TRANS, 0, [](Call &c) { return okuc_dk_list_all(c.h, &c.out[0]); }},
  {"okuc_dk_list_one", TRANS, 1, [](Call &c) { return okuc_dk_list_one(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_dk_create", TRANS, 1, [](Call &c) { return okuc_dk_create(c.h, c.list(0)); }},
  {"okuc_dk_modify", TRANS, 1, [](Call &c) { return okuc_dk_modify(c.h, c.list(0)); }},
  {"okuc_dk_remove", TRANS, 1, [](Call &c) { return okuc_dk_remove(c.h, c.ident(0)); }},
  {"okuc_pl_list_all", TRANS, 0, [](Call &c) { return okuc_pl_list_all(c.h, &c.out[0]); }},
  {"okuc_pl_list_one", TRANS, 1, [](Call &c) { return okuc_pl_list_one(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_pl_create", TRANS, 1, [](Call &c) { return okuc_pl_create(c.h, c.list(0)); }},
  {"okuc_pl_remove", TRANS, 1, [](Call &c) { return okuc_pl_remove(c.h, c.ident(0)); }},
  {"okuc_dup_start", "OKUDUP", 1, [](Call &c) { return c.key(okuc_dup_start(c.h, c.list(0), &c.id, &c.port)); }},
  {"okuc_drv_list_all", TRANS, 0, [](Call &c) { return okuc_drv_list_all(c.h, &c.out[0]); }},
  {"okuc_drvtype_list_all", TRANS, 0, [](Call &c) { return okuc_drvtype_list_all(c.h, &c.out[0]); }},
  {"okuc_drv_list_one", TRANS, 1, [](Call &c) { return okuc_drv_list_one(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_drv_create", TRANS, 1, [](Call &c) { return okuc_drv_create(c.h, c.list(0)); }},
  {"okuc_drv_remove", TRANS, 1, [](Call &c) { return okuc_drv_remove(c.h, c.ident(0)); }},
  {"okuc_drv_modify", TRANS, 1, [](Call &c) { return okuc_drv_modify(c.h, c.list(0)); }},
  {"okuc_drv_read", TRANS, 2, [](Call &c) {
     // Set before the call, as the return leaves no room after it. That does no harm on failure,
     // because run_call prints the value only on success.
     c.has_value = true;
     return okuc_drv_read(c.h, c.ident(0), c.num(1), &c.value); }},
  {"okuc_drv_write", TRANS, 2, [](Call &c) { return okuc_drv_write(c.h, c.ident(0), c.ident(1)); }},
  {"okuc_drv_hascart", TRANS, 1, [](Call &c) {
     // The status is shown even when the wrapper fails; it reads 0 if the wrapper never set it.
     c.has_status = true;
     return okuc_drv_hascart(c.h, c.ident(0), &c.status); }},
  {"okuc_drv_unload", TRANS, 1, [](Call &c) {
     c.has_status = true;
     return okuc_drv_unload(c.h, c.ident(0), &c.status); }},
  {"okuc_lib_list_all", TRANS, 0, [](Call &c) { return okuc_lib_list_all(c.h, &c.out[0]); }},
  {"okuc_lib_list_one", TRANS, 1, [](Call &c) { return okuc_lib_list_one(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_libtype_list", TRANS, 0, [](Call &c) { return okuc_libtype_list(c.h, &c.out[0]); }},
  {"okuc_lib_create", TRANS, 1, [](Call &c) { return okuc_lib_create(c.h, c.list(0)); }},
  {"okuc_lib_modify", TRANS, 1, [](Call &c) { return okuc_lib_modify(c.h, c.list(0)); }},
  {"okuc_lib_remove", TRANS, 1, [](Call &c) { return okuc_lib_remove(c.h, c.ident(0)); }},
  {"okuc_lib_start", TRANS, 1, [](Call &c) { return okuc_lib_start(c.h, c.ident(0)); }},
  {"okuc_lib_stop", TRANS, 1, [](Call &c) { return okuc_lib_stop(c.h, c.ident(0)); }},
  {"okuc_lib_list_drive", TRANS, 1, [](Call &c) { return okuc_lib_list_drive(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_lib_list_slot", TRANS, 1, [](Call &c) { return okuc_lib_list_slot(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_lib_set_tape", TRANS, 1, [](Call &c) { return okuc_lib_set_tape(c.h, c.list(0)); }},
  {"okuc_lib_unset_tape", TRANS, 1, [](Call &c) { return okuc_lib_unset_tape(c.h, c.list(0)); }},
  {"okuc_lib_mount_drive", TRANS, 3, [](Call &c) {
     return okuc_lib_mount_drive(c.h, c.ident(0), c.num(1), c.ident(2)); }},
  {"okuc_lib_unmount_drive", TRANS, 2, [](Call &c) { return okuc_lib_unmount_drive(c.h, c.ident(0), c.ident(1)); }},
  {"okuc_lib_comp_drive", TRANS, 1, [](Call &c) { return okuc_lib_comp_drive(c.h, &c.out[0], c.ident(0)); }},
  {"okuc_lib_reserve_drive", TRANS, 2, [](Call &c) { return okuc_lib_reserve_drive(c.h, c.num(0), c.num(1)); }},
  {"okuc_lib_release_drive", TRANS, 2, [](Call &c) { return okuc_lib_release_drive(c.h, c.num(0), c.num(1)); }},
  {"okuc_lib_put_tape", TRANS, 3, [](Call &c) { return okuc_lib_put_tape(c.h, c.ident(0), c.num(1), c.num(2)); }},
  {"okuc_lib_get_tape", TRANS, 3, [](Call &c) { return okuc_lib_get_tape(c.h, c.ident(0), c.num(1), c.num(2)); }},
  {"okuc_lib_import_tape", TRANS, 3, [](Call &c) {
     return okuc_lib_import_tape(c.h, c.ident(0), c.num(1), c.num(2)); }},
  {"okuc_lib_export_tape", TRANS, 3, [](Call &c) {
     return okuc_lib_export_tape(c.h, c.ident(0), c.num(1), c.num(2)); }},
  {"okuc_pl_pool_name_to_pool_id", TRANS, 1, [](Call &c) {
     return okuc_pl_pool_name_to_pool_id(c.h, c.word(0), &c.text); }},
  {"okuc_dk_dk_name_to_dk_id", TRANS, 1, [](Call &c) { return okuc_dk_dk_name_to_dk_id(c.h, c.word(0), &c.text); }},
  {"okuc_get_bksid_with_tag", nullptr, 2, [](Call &c) {
     // This one returns the id itself, with 0 for failure, so the result is turned into the -1 and
     // 0 of the other wrappers. The id is printed as a value because there is no port to go with
     // it.
     c.id = okuc_get_bksid_with_tag(c.h, c.word(0), c.word(1));
     c.has_value = true;
     c.value = c.id;
     return c.id ? -1 : 0; }},
  {"okuc_nav_list_dir_obj", nullptr, 2, [](Call &c) {
     return okuc_nav_list_dir_obj(c.h, &c.elem, c.word(0), c.word(1)); }},
  {"okuc_obj_backup", nullptr, 6, object_backup},
  {"okuc_obj_restore", nullptr, 3, object_restore},
};
// clang-format on

const Entry *find_entry(std::string_view name) {
  // A new wrapper needs only a row in the table; if a name stood there twice, the first row would
  // win.
  for (const Entry &e : ENTRIES)
    if (name == e.name) return &e;
  return nullptr;
}

void print_list(const char *title, plist *list) {
  std::printf("%s:\n", title);
  // Puts the title out before the list, even should gsavelist not go through this stream's buffer.
  std::fflush(stdout);
  gsavelist(stdout, list);
}

// The handle's display callback under -v. It writes to standard output, whatever stream the handle
// passes, so messages appear among the results of the call that caused them.
int show_message(FILE *, const char *text) {
  std::printf("message: %s\n", text);
  return 0;
}

// Runs one call; 0 done, 1 the wrapper failed, 2 a bad call.
int run_call(okuc_handle *h, std::vector<std::string> words) {
  // Needs at least one word: run_script passes over lines without words, and main insists on a
  // wrapper name when there is no script.
  const Entry *entry = find_entry(words[0]);
  // The name isn't an argument: okuc_tp_create takes 3, so its call has 4 words.
  if (!entry || static_cast<int>(words.size()) - 1 != entry->args) {
    std::fprintf(stderr, "okucwrap: %s: %s\n", words[0].c_str(), entry ? "wrong number of arguments" : "unknown wrapper");
    return 2;
  }
  // Echoes the call, so that each result in a script's output can be matched to its line.
  std::printf("> %s", words[0].c_str());
  for (size_t i = 1; i < words.size(); ++i) std::printf(" %s", words[i].c_str());
  std::printf("\n");
  // A dry run on no handle parses every argument and sends nothing: a bad argument
  // is reported before the real call could send it.
  Call probe;
  // A copy, because the real call below takes the words over.
  probe.words = words;
  // The result is ignored; only bad matters. C++ evaluates a call's arguments before entering the
  // function, so the parsing is done by the time a wrapper sees the null handle. A new table entry
  // must keep to this: parse its arguments first, and call only what accepts a null handle.
  entry->call(probe);
  // The real call parses its arguments afresh, so these lists are finished with.
  for (plist *l : probe.lists) freelist(l);
  if (probe.bad) {
    std::fprintf(stderr, "okucwrap: %s: bad argument\n", words[0].c_str());
    return 2;
  }
  // On a connected handle a switch closes the session and opens another, hence the comparison
  // first: consecutive calls to one service share a session. Entries with a null service never
  // switch here.
  if (entry->service && std::strcmp(h->service, entry->service) != 0 && !okuc_set_server(h, entry->service)) {
    std::printf("switch to %s failed: error %d %s\n", entry->service, okuc_last_error(h),
                okuc_errmsg(okuc_last_error(h)));
    return 1;
  }
  // A fresh Call, so that no flag or result from the probe shows up in the output.
  Call c;
  c.h = h;
  c.words = std::move(words);
  const int ok = entry->call(c);
  // Read once, so the number and the text printed below belong to the same error.
  const int code = okuc_last_error(h);
  std::printf("result: %s, error %d %s\n", ok ? "success" : "failure", code, okuc_errmsg(code));
  // The id comes out without a prefix, but number() wants one: id 42 is printed as "2a" and must
  // be given to a later call as "0x2a". A plain "2a" would stop at the a and be refused.
  if (c.has_key && ok) std::printf("id: %x\nport: %u\n", static_cast<unsigned>(c.id), static_cast<unsigned>(c.port));
  if (c.has_value && ok) std::printf("value: %x\n", static_cast<unsigned>(c.value));
  if (c.has_status) std::printf("status: %d\n", c.status);
  if (c.text) std::printf("text: %s\n", c.text);
  for (int i = 0; i < 2; ++i)
    if (c.out[i]) print_list(i ? "list 2" : "list", c.out[i]);
  if (c.elem) {
    // gsavelist and freelist work on lists, so the element borrows one. Freeing that list releases
    // the element with it.
    plist *holder = newlist();
    holder->elems = c.elem;
    print_list("element", holder);
    freelist(holder);
  }
  if (c.doc) {
    std::printf("document:\n");
    std::fflush(stdout);
    okuml_write(c.doc, stdout);
    std::printf("\n");
    delete_okuml(c.doc);
  }
  // The argument lists belong to this function, not to the wrapper, and are released whether or
  // not the call succeeded.
  for (plist *l : c.lists) freelist(l);
  for (plist *l : c.out) freelist(l);
  if (c.text) xmfree(c.text);
  // Keeps this call's output ahead of what the next one may write to standard error when both go
  // to the same file.
  std::fflush(stdout);
  return ok ? 0 : 1;
}

// Blank-separated words; '...' keeps what it encloses as it is.
bool split_line(const std::string &line, std::vector<std::string> &words) {
  // The caller reuses one vector for every line.
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Blanks at the end of a line lead here and add no empty word.
    if (i >= line.size()) break;
    std::string word;
    // A quote counts only at the start of a word: a'b is one plain word of three characters. ''
    // gives an empty word, which "-" does not. There is no escape, so a quoted word can't contain
    // a quote.
    if (line[i] == '\'') {
      const size_t end = line.find('\'', i + 1);
      // The words found so far stay in the vector, so the caller must not use it after false.
      if (end == std::string::npos) return false;
      word = line.substr(i + 1, end - i - 1);
      // No blank is required after the closing quote: 'a'b gives the two words a and b.
      i = end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

// Runs every line, going on after failures, and returns the worst result met.
int run_script(okuc_handle *h, const char *path) {
  FILE *in = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "r");
  if (!in) {
    std::fprintf(stderr, "okucwrap: cannot open %s\n", path);
    return 2;
  }
  // The results are ordered by gravity, 0 done, 1 failed, 2 bad call, so the largest one seen
  // becomes the exit status.
  int worst = 0;
  std::string line;
  std::vector<std::string> words;
  // At the end of the input the loop is entered once more if a line is pending, so a last line
  // without a line end still runs.
  for (int ch; (ch = std::fgetc(in)) != EOF || !line.empty();) {
    if (ch != '\n' && ch != EOF) {
      line += static_cast<char>(ch);
      continue;
    }
    // Only a "#" in the first column makes a comment; after a blank it would be taken as a
    // wrapper's name.
    if (!line.empty() && line[0] != '#') {
      if (!split_line(line, words)) {
        std::fprintf(stderr, "okucwrap: unbalanced quote: %s\n", line.c_str());
        worst = 2;
      } else if (!words.empty()) {
        const int r = run_call(h, words);
        if (r > worst) worst = r;
      }
    }
    line.clear();
    // The end was reached with a pending line. Leaving here avoids another read, which on a
    // terminal could wait for more input.
    if (ch == EOF) break;
  }
  if (in != stdin) std::fclose(in);
  return worst;
}
}  // namespace

int main(int argc, char **argv, char **envp) {
  // The product and daemon directories (and so the daemon's port) come from the
  // environment.
  myenviron = envp;
  nlargs(argc, argv, oku_version, "okucwrap: calls client-library wrappers against the backup server");
  // The daemon's port comes from the product's settings; a log that cannot be
  // opened does not keep the driver from its calls.
  nlp_inienv2("OKUCWRAP", "okucwrap", "okucwrap", oku_version);
  // Without -W the password stays null, which is distinct from the empty one given by -W ''.
  const char *host = "localhost", *login = "", *password = nullptr, *lang = nullptr, *script = nullptr;
  // 0 leaves the daemon port as the settings gave it; another value replaces it for this and later
  // connections.
  int port = 0;
  bool verbose = false;
  int opt;
  // The leading "+" stops GNU getopt at the first word that is no option. Without it, the -1 in
  // "okucwrap okuc_tp_list_all -1" would be taken for an option instead of an argument.
  while ((opt = getopt(argc, argv, "+H:P:U:W:L:f:v")) != -1) {
    switch (opt) {
      case 'H': host = optarg; break;
      case 'P': port = std::atoi(optarg); break;
      case 'U': login = optarg; break;
      case 'W': password = optarg; break;
      case 'L': lang = optarg; break;
      case 'f': script = optarg; break;
      case 'v': verbose = true; break;
      default: std::fputs(USAGE_TEXT, stderr); return 2;
    }
  }
  if (!script && optind >= argc) {
    std::fputs(USAGE_TEXT, stderr);
    return 2;
  }
  okuc_handle *h = okuc_alloc(host, login, password, lang, port);
  if (!h) {
    std::fprintf(stderr, "okucwrap: cannot make a client handle\n");
    return 1;
  }
  // Set before connecting, so that the messages of the login check are shown too.
  if (verbose) okuc_set_disp_func(h, show_message, stdout);
  const int connected = okuc_connect(h);
  // The process id goes along with the keep-alive requests.
  std::printf("login %s (process %d): %s, error %d %s\n", login, static_cast<int>(getpid()),
              connected ? "success" : "failure", okuc_last_error(h), okuc_errmsg(okuc_last_error(h)));
  // Stands when the login fails, as no call is then made.
  int status = 1;
  if (connected) {
    if (script) {
      status = run_script(h, script);
    } else {
      // The shell has already split these words, so split_line and its quotes play no part here.
      status = run_call(h, std::vector<std::string>(argv + optind, argv + argc));
    }
  }
  // Closes the session as well, and is reached after a failed login too.
  okuc_free(h);
  return status;
}
