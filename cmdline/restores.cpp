// Restore commands. Start and verify are twins: a RestoreForm row tells their
// differences (trees, path rewriting, the transaction and its verify level).
#include "cmdline/restores.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/backup_range.h"
#include "cmdline/backups.h"
#include "cmdline/drives.h"
#include "cmdline/handler_kit.h"
#include "cmdline/options.h"
#include "cmdline/runjobs.h"
#include "runtime/plist.h"

// Starts a restore or verify job and either reports its id or waits for it. Both commands run
// restore() through mlc_run_handler, with START or VERIFY selecting the steps that differ.
// restore() builds one request list from the parameter box, checks it, starts the job and answers
// its drive questions; it then puts the id in the result box or hands over to mlc_rstconnect. The
// property tables list the parameters of each command.
static constexpr const char *RSTOPT_WORDS[] = {"RST_TIMES",  "RST_PERMS",  "RST_CHKTIME",  "RST_BYID",  "RST_BYNAME",
                                               "~RST_TIMES", "~RST_PERMS", "~RST_CHKTIME", "~RST_BYID", "~RST_BYNAME",
                                               nullptr};

// The rstopt words used here must match RESTORE_WORDS in options.cpp, because
// resolve_restore_options refuses any word it does not find there.
const mlcprop rstlaunch_proptab[] = {
    {"file", MLCPROP_STRING, nullptr, nullptr},       {"from", MLCPROP_STRING, nullptr, nullptr},
    {"to", MLCPROP_STRING, nullptr, nullptr},         {"drvname", MLCPROP_NAME, nullptr, nullptr},
    {"drvid", MLCPROP_IDENT, nullptr, nullptr},       {"rstopt", MLCPROP_STRING, RSTOPT_WORDS, nullptr},
    {"start_bksid", MLCPROP_IDENT, nullptr, nullptr}, {"start_date", MLCPROP_INTEGER, nullptr, nullptr},
    {"start_sdate", MLCPROP_DATE, nullptr, nullptr},  {"end_bksid", MLCPROP_IDENT, nullptr, nullptr},
    {"end_date", MLCPROP_INTEGER, nullptr, nullptr},  {"end_sdate", MLCPROP_DATE, nullptr, nullptr},
    {"wait", MLCPROP_BOOLEAN, nullptr, nullptr},      {nullptr, 0, nullptr, nullptr},
};
// Differs from the start table by having verify_level and lacking from and to, which restore()
// reads only for a start.
const mlcprop rstverify_proptab[] = {
    {"file", MLCPROP_STRING, nullptr, nullptr},         {"drvname", MLCPROP_NAME, nullptr, nullptr},
    {"drvid", MLCPROP_IDENT, nullptr, nullptr},         {"rstopt", MLCPROP_STRING, RSTOPT_WORDS, nullptr},
    {"start_bksid", MLCPROP_IDENT, nullptr, nullptr},   {"start_date", MLCPROP_INTEGER, nullptr, nullptr},
    {"verify_level", MLCPROP_INTEGER, nullptr, nullptr}, {"start_sdate", MLCPROP_DATE, nullptr, nullptr},
    {"end_bksid", MLCPROP_IDENT, nullptr, nullptr},     {"end_date", MLCPROP_INTEGER, nullptr, nullptr},
    {"end_sdate", MLCPROP_DATE, nullptr, nullptr},      {"wait", MLCPROP_BOOLEAN, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

int buffer_rstlist(mlcobj *o) {
  (void)mlcobj_pokuc(o);
  return 0;
}

namespace {

// In seconds, as sleep() takes it.
constexpr unsigned DRIVE_ROUND_PAUSE = 2;
constexpr int DEFAULT_VERIFY_LEVEL = 2;

struct RestoreForm {
  bool verify;
};
constexpr RestoreForm START{false};
constexpr RestoreForm VERIFY{true};

// A path as restore start sends it: the first "//" loses one slash, and a path with
// a host part but no plug-in name gains "!file" before its first ":".
std::string rewritten(const char *path) {
  std::string p = path;
  // The slash is removed before the colon is looked up, since the removal can shift its position.
  // "host:/a//b" becomes "host:/a/b" and then "host!file:/a/b".
  const std::size_t twice = p.find("//");
  if (twice != std::string::npos) p.erase(twice, 1);
  const std::size_t colon = p.find(':');
  // A path that already has a '!' or has no ':' gets no plug-in name.
  if (p.find('!') == std::string::npos && colon != std::string::npos) p.insert(colon, "!file");
  return p;
}

bool set_prop(plist *list, const char *name, const std::string &value) {
  return xlmodprop(list, name, value.c_str()) != 0;
}

// Answers the job's drive questions with the drive until a state shows none, or the
// job no longer answers; false when an answer fails.
bool answer_questions(okuc_handle *h, std::uint32_t id, std::uint32_t port, std::uint32_t drive) {
  for (;;) {
    plist *drives = nullptr, *messages = nullptr;
    const int asked = okuc_get_stat(h, &drives, &messages, id, port, 0);
    // The owners release both lists at the end of each round and on every return. question points
    // into drives, so it must not be used beyond the round.
    mlc_owned_list owned_drives(drives), owned_messages(messages);
    if (!asked) return true;
    const char *question = nullptr;
    // Stops at the first question found, so each round answers one and then asks for a fresh
    // state.
    for (plist_elem *e = drives ? drives->elems : nullptr; e && !question && !plist_is_end_marker(e); e = e->next)
      question = mlc_elem_value(e, "DRV_ASK");
    if (!question) return true;
    if (!okuc_get_answer(h, id, port, std::atoi(question), drive)) return false;
    // Leaves a gap between rounds so that the state is not requested in a tight loop.
    sleep(DRIVE_ROUND_PAUSE);
  }
}

// Everything up to the mlc_validating test only prepares and checks the request. A new check
// belongs above that test, so that a validating run covers it and no job is started before it
// fails.
int restore(mlcobj *o, const RestoreForm &form) {
  mlc_argbox *in = mlcobj_argbox(o);
  mlc_owned_list list(newlist());
  // Only a failed newlist is reported here; when buffer_bkplist fails, its -1 is passed on without
  // another report.
  if (!list || buffer_bkplist(o, 1) < 0) return list ? -1 : mlc_fail_call(o);
  int level = DEFAULT_VERIFY_LEVEL;
  if (form.verify) {
    if (const char *text = mlc_argbox_get(in, "verify_level")) level = static_cast<int>(std::strtoul(text, nullptr, 10));
  }
  if (!set_prop(list.get(), "MAINPROP", "FULLNAME") || !set_prop(list.get(), "AUTO_UPDATE", "yes of course"))
    return mlc_fail_call(o);
  if (!form.verify) {
    const char *from = mlc_argbox_get(in, "from"), *to = mlc_argbox_get(in, "to");
    // from and to count only as a pair; if one is given alone, the error names the other.
    if (from && !to) return mlc_fail_missing(o, "to");
    if (to && !from) return mlc_fail_missing(o, "from");
    if (from && (!set_prop(list.get(), "s_trcsrc", rewritten(from)) || !set_prop(list.get(), "s_trcdest", rewritten(to))))
      return mlc_fail_call(o);
  }
  if (const char *rstopt = mlc_argbox_get(in, "rstopt")) {
    std::string flags;
    if (resolve_restore_options(rstopt, flags) < 0 || !set_prop(list.get(), "s_rstcr", flags)) return mlc_fail_call(o);
  }
  if (mlc_range_bound(o, list.get(), "start", "START_BKID") < 0 || mlc_range_bound(o, list.get(), "end", "END_BKID") < 0)
    return -1;
  // Walks all the "file" parameters by resuming one past the last index found; a negative index
  // ends the loop.
  for (int i = mlc_argbox_getfrom(in, "file", 0); i >= 0; i = mlc_argbox_getfrom(in, "file", i + 1)) {
    const char *file = mlc_argbox_getval(in, i);
    plist_elem *e = xaddelem(list.get());
    // The temporary string from rewritten() lives until the whole expression ends, so its c_str()
    // stays valid during the call.
    if (!e || !xmodaddprop(e, "FULLNAME", form.verify ? file : rewritten(file).c_str())) return mlc_fail_call(o);
  }
  const char *wait = mlc_argbox_get(in, "wait");
  const bool waiting = wait && std::strcmp(wait, "YES") == 0;
  // Only the exact words YES and NO are accepted; leaving wait out means not waiting.
  if (wait && !waiting && std::strcmp(wait, "NO") != 0) return mlc_fail_value(o, "wait");
  // Stays 0 when no drive is to answer, and the question loop below is then skipped.
  std::uint32_t drive = 0;
  if (mlc_answering_drive(o, drive) < 0) return -1;
  if (!xefirstelm(list.get(), "FULLNAME")) return mlc_fail_missing(o, "file");
  if (mlc_validating()) return 0;

  okuc_handle *h = mlcobj_pokuc(o);
  std::uint32_t id = 0, port = 0;
  // The job is started under "OKURST", but its state and questions are handled under "OKUTRANS",
  // so the server is switched between the two.
  if (!okuc_set_server(h, "OKURST")) return mlc_fail_call(o);
  const int started = form.verify ? okuc_rst_startverify(h, list.get(), &id, &port, level)
                                  : okuc_rst_start(h, list.get(), &id, &port);
  if (!started || !okuc_set_server(h, "OKUTRANS")) return mlc_fail_call(o);
  if (drive && !answer_questions(h, id, port, drive)) return mlc_fail_call(o);
  char rstid[16];
  // The id is written as hexadecimal without a prefix, so 255 becomes "ff"; eight digits and the
  // end fit the buffer easily.
  std::snprintf(rstid, sizeof rstid, "%x", static_cast<unsigned>(id));
  if (!waiting) return mlc_argbox_add(mlcobj_resbox(o), "rstid", rstid) < 0 ? mlc_fail_call(o) : 0;
  // mlc_rstconnect receives the same object, so the new id has to be in its parameter box before
  // the call.
  if (!okuc_set_server(h, "OKUTRANS") || mlc_argbox_add(in, "rstid", rstid) < 0 || mlc_argbox_add(in, "wait", "YES") < 0)
    return mlc_fail_call(o);
  return mlc_rstconnect(o);
}

}  // namespace

int mlc_rstlaunch(mlcobj *o) {
  // The lambda captures nothing and merely fixes the form, giving mlc_run_handler a function of
  // the object alone.
  return mlc_run_handler(o, [](mlcobj *c) { return restore(c, START); });
}
int mlc_rstverify(mlcobj *o) {
  return mlc_run_handler(o, [](mlcobj *c) { return restore(c, VERIFY); });
}
