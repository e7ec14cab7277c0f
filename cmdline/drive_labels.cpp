// Tape labels through a drive: reading the label of the tape a drive holds and
// writing a tape's label, which a labelled tape only takes when it is recycled or
// new and the user agreed to overwrite it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/drives.h"
#include "cmdline/handler_kit.h"
#include "cmdline/tapes.h"
#include "runtime/plist.h"

// Reads and writes tape labels through a drive that the user names. Both handlers settle the
// parameters against freshly fetched lists first, stop there when only validating, and then ask
// whether the drive holds a tape before they touch the label. Reading turns the tape identifier
// found into a name through tplist; writing first reads the label already there and decides from
// it whether it may be replaced.
static std::string hex_text(std::uint32_t id) {
  // 32 bits need at most 8 hexadecimal digits and the ending null, so 16 characters are enough.
  char text[16];
  std::snprintf(text, sizeof text, "%x", id);
  return text;
}

static int drive_read(mlcobj *o) {
  std::uint32_t drive = 0;
  if (mlc_drive_named(o, drive) < 0) return -1;
  if (mlc_validating()) return 0;
  const int loaded = mlc_drive_loaded(o, drive);
  // 0 is an empty drive, already reported by mlc_drive_loaded, and -1 a failure; both pass through
  // unchanged.
  if (loaded <= 0) return loaded;
  std::uint32_t tape = 0;
  if (!okuc_drv_read(mlcobj_pokuc(o), drive, 1, &tape)) return mlc_fail_call(o);
  if (buffer_tplist(o, 1) < 0) return -1;
  // TPID is looked up as text, in lower case and without leading zeros: 26 becomes 1a. A tape
  // missing from the list fails the command, as it has no name to show.
  const std::string tpid = hex_text(tape);
  const char *name = mlc_elem_value(mlc_find(tplist, "TPID", tpid.c_str()), "NAME");
  if (!name) return mlc_fail_call(o);
  const mlc_fields f = mlc_output_fields(o, "tpid");
  mlc_argbox *res = mlcobj_resbox(o);
  if ((f.names && mlc_argbox_add(res, "tpname", name) < 0) || (f.ids && mlc_argbox_add(res, "tpid", tpid.c_str()) < 0))
    return mlc_fail_call(o);
  return 0;
}

int mlc_drvread(mlcobj *o) { return mlc_run_handler(o, drive_read); }

// Contents of a tape whose label may be written over.
static bool overwritable(const char *content) {
  return std::strcmp(content, "TPSTC_RECYCLED") == 0 || std::strcmp(content, "TPSTC_NEW") == 0;
}

// The cheap checks come first, so a wrong parameter is refused before the drive is used. When both
// tpname and tpid are given, tpname alone chooses the tape.
static int drive_write(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  if (buffer_drvlist(o, 1) < 0 || buffer_tplist(o, 1) < 0) return -1;
  if (!mlc_argbox_get(in, "name") && !mlc_argbox_get(in, "drvid")) return mlc_fail_missing(o, "name");
  const char *tpname = mlc_argbox_get(in, "tpname");
  const char *tpidtext = mlc_argbox_get(in, "tpid");
  if (!tpname && !tpidtext) return mlc_fail_missing(o, "tpname");
  const char *overwrite = mlc_argbox_get(in, "overwrite");
  if (overwrite && std::strcmp(overwrite, "YES") != 0 && std::strcmp(overwrite, "NO") != 0)
    return mlc_fail_value(o, "overwrite");
  // A missing overwrite counts as NO.
  const bool may_overwrite = overwrite && std::strcmp(overwrite, "YES") == 0;
  std::uint32_t drive = 0;
  if (mlc_name_object(o, drvlist, "DRVID", "drvid", drive) < 0) return -1;
  std::uint32_t tape = 0;
  if (tpname) {
    // One test covers an unknown name, a tape without TPID and an identifier that cannot be read.
    if (!mlc_read_id(mlc_elem_value(mlc_find(tplist, "NAME", tpname), "TPID"), tape))
      return mlc_fail_value(o, "tpname");
  } else if (!mlc_find(tplist, "TPID", tpidtext) || !mlc_read_id(tpidtext, tape)) {
    return mlc_fail_value(o, "tpid");
  }
  if (mlc_validating()) return 0;
  const int loaded = mlc_drive_loaded(o, drive);
  if (loaded <= 0) return loaded;
  std::uint32_t inside = 0;
  if (!okuc_drv_read(mlcobj_pokuc(o), drive, 0, &inside)) return mlc_fail_call(o);
  // An identifier of 0 skips the checks below, and the label is written without asking for
  // overwrite.
  if (inside != 0) {
    plist *answer = nullptr;
    const int called = okuc_tp_list_one(mlcobj_pokuc(o), &answer, inside);
    mlc_owned_list desc(answer);
    char **content = called && desc ? xlgetprop(desc.get(), "ST_CONTENT") : nullptr;
    // A known content other than recycled or new refuses the write even with overwrite set to YES.
    if (content && *content && !overwritable(*content)) {
      char **name = xlgetprop(desc.get(), "NAME");
      mlc_fail_call(o);
      if (name && *name) {
        const std::string comment =
            std::string("The tape '") + *name + "' read in the drive is not recycled. Cannot ovewrite the label.";
        mlcobj_set_comerror(o, comment.c_str());
      }
      return -1;
    }
    // Even a recycled or new tape needs overwrite=YES once a label was read from it.
    if (!may_overwrite) return mlc_fail_call(o);
  }
  return okuc_drv_write(mlcobj_pokuc(o), drive, tape) ? 0 : mlc_fail_call(o);
}

int mlc_drvwrite(mlcobj *o) { return mlc_run_handler(o, drive_write); }
