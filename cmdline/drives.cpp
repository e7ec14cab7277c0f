// Drive commands: names are checked against a drvlist fetched at the start of each
// command; a drive's description is fetched, changed and sent back whole.
#include "cmdline/drives.h"

#include <cstring>
#include <string>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/handler_kit.h"
#include "cmdline/options.h"
#include "cmdline/session.h"
#include "runtime/log.h"
#include "runtime/plist.h"

// Lists, creates, changes, deletes and ejects drives, and offers the drive lookups that other
// commands share. A handler fetches the lists it needs into the two globals below, resolves names
// or identifiers against them, and then calls the server. Creation builds a description from
// nothing, while modification starts from the one the server holds. When only validating, a
// handler that changes something runs its parameter checks and returns just before the call that
// would act. Each public command merely passes its static handler to mlc_run_handler.
plist *drvlist = nullptr;
plist *drvtypelist = nullptr;

// The null at the end is required, because the help printer walks the words until it meets one.
static constexpr const char *ACCESS_WORDS[] = {"WRITE",  "READ",  "DELETE",  "RECYCLE", "~WRITE",
                                               "~READ", "~DELETE", "~RECYCLE", nullptr};

const mlcprop drvlist_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"drvid", MLCPROP_IDENT, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop drvtype_proptab[] = {{nullptr, 0, nullptr, nullptr}};
const mlcprop drvcreate_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"type", MLCPROP_STRING, nullptr, "value is a drive type. Try #okuc -drive -type"},
    {"rewind_dev", MLCPROP_STRING, nullptr, nullptr},
    {"nonrewind_dev", MLCPROP_STRING, nullptr, nullptr},
    {"control_dev", MLCPROP_STRING, nullptr, nullptr},
    {"access", MLCPROP_STRING, ACCESS_WORDS, nullptr},
    {"comment", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
// Deletion, reading and ejection share the table of the list command, so an entry added there
// appears in all four.
const mlcprop *const drvdelete_proptab = drvlist_proptab;
const mlcprop drvmodify_proptab[] = {
    {"name", MLCPROP_NAME, nullptr, nullptr},
    {"drvid", MLCPROP_IDENT, nullptr, nullptr},
    {"rewind_dev", MLCPROP_STRING, nullptr, nullptr},
    {"nonrewind_dev", MLCPROP_STRING, nullptr, nullptr},
    {"control_dev", MLCPROP_STRING, nullptr, nullptr},
    {"access", MLCPROP_STRING, ACCESS_WORDS, nullptr},
    {"comment", MLCPROP_STRING, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop *const drvread_proptab = drvlist_proptab;
const mlcprop drvwrite_proptab[] = {
    {"name", MLCPROP_STRING, nullptr, nullptr},  {"drvid", MLCPROP_IDENT, nullptr, nullptr},
    {"tpname", MLCPROP_STRING, nullptr, nullptr}, {"tpid", MLCPROP_IDENT, nullptr, nullptr},
    {"overwrite", MLCPROP_BOOLEAN, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr},
};
const mlcprop *const drveject_proptab = drvlist_proptab;

int buffer_drvlist(mlcobj *o, int refresh) { return mlc_buffer_list(o, &drvlist, refresh, okuc_drv_list_all); }
int buffer_drvtypelist(mlcobj *o, int refresh) {
  return mlc_buffer_list(o, &drvtypelist, refresh, okuc_drvtype_list_all);
}

// The list is fetched again at each call, so a drive created or removed since the last fetch is
// seen correctly. On success id holds the drive's number.
int mlc_drive_named(mlcobj *o, std::uint32_t &id) {
  if (buffer_drvlist(o, 1) < 0) return -1;
  return mlc_name_object(o, drvlist, "DRVID", "drvid", id);
}

// The drive is optional here: a result of 0 with id 0 means that the user named none, so callers
// must look at id as well as at the result. The list is fetched only when there is something to
// look up.
int mlc_answering_drive(mlcobj *o, std::uint32_t &id) {
  mlc_argbox *in = mlcobj_argbox(o);
  id = 0;
  const char *name = mlc_argbox_get(in, "drvname");
  if (!name && !mlc_argbox_get(in, "drvid")) return 0;
  if (buffer_drvlist(o, 1) < 0) return -1;
  const char *text = mlc_listed_id(o, drvlist, "drvname", "DRVID", "drvid");
  if (!text) return -1;
  // The error names the parameter the user really gave; drvname comes first when both are present.
  if (!mlc_read_id(text, id)) return mlc_fail_value(o, name ? "drvname" : "drvid");
  return 0;
}

// Gives 1 for a loaded drive, 0 for an empty one and -1 for a failure. Callers return any value of
// 0 or less as it is and go on only with 1.
int mlc_drive_loaded(mlcobj *o, std::uint32_t id) {
  OKU_LOG_FUNCTION();
  int status = 0;
  if (okuc_drv_hascart(mlcobj_pokuc(o), id, &status)) return 1;
  // Status 3 is the empty drive. It is not a failed command: the result is 0, but a comment and
  // exit status 1 tell the user that nothing was done.
  if (status == 3) {
    mlcobj_set_comerror(o, "Drive is empty !");
    mlcsess_set_exit_status(psess, 1);
    return 0;
  }
  OKU_LOG(10, MLC_MOD_FAMILY, 10, "Error reading drive:[%d]", status);
  return mlc_fail_call(o);
}

static int drive_list(mlcobj *o) {
  return mlc_list_objects(o, {"drvid", "DRVID", &drvlist, buffer_drvlist, okuc_drv_list_all, okuc_drv_list_one});
}

int mlc_drvlist(mlcobj *o) { return mlc_run_handler(o, drive_list); }

static int drive_types(mlcobj *o) {
  // The command has no parameter to check, so validation ends before the server is asked.
  if (mlc_validating()) return 0;
  if (buffer_drvtypelist(o, 1) < 0) return -1;
  return mlc_put_listing(o, drvtypelist, mlc_fields{true, false}, "NAME", "name");
}

int mlc_drvtypelist(mlcobj *o) { return mlc_run_handler(o, drive_types); }

// DRV_DENY from the access words; an unknown word is a failed command without a
// parameter name.
static bool set_access(mlcobj *o, plist *desc, const char *access) {
  // The words are first turned into the text of a mask; the description is touched only if they
  // all resolve.
  std::string mask;
  if (resolve_drive_options(access, mask) < 0) {
    mlc_fail_call(o);
    return false;
  }
  if (!xlmodprop(desc, "DRV_DENY", mask.c_str())) {
    mlc_fail_call(o);
    return false;
  }
  return true;
}

// The checks run in a fixed order, name, type, device, access, and the first that fails is the one
// reported. The description is held by desc, so the early returns need no cleanup.
static int drive_create(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  mlc_owned_list desc(newlist());
  if (!desc) return mlc_fail_call(o);
  if (buffer_drvtypelist(o, 1) < 0) return -1;
  const char *name = mlc_argbox_get(in, "name");
  if (!name) return mlc_fail_missing(o, "name");
  // Owner and node fall back on the login and the host of the session.
  if (!xlmodprop(desc.get(), "NAME", name) ||
      !xlmodprop(desc.get(), "OWNER", mlc_argbox_getdef(in, "owner", mlcsess_login(psess))) ||
      !xlmodprop(desc.get(), "NODE", mlc_argbox_getdef(in, "node", mlcsess_host(psess))))
    return mlc_fail_call(o);
  const char *type = mlc_argbox_get(in, "type");
  if (!type) return mlc_fail_missing(o, "type");
  // The type must be one the server lists, which is why drvtypelist is fetched at the start.
  if (!mlc_find(drvtypelist, "NAME", type)) return mlc_fail_value(o, "type");
  if (!xlmodprop(desc.get(), "DRV_TYPE", type)) return mlc_fail_call(o);
  // A file drive has no device; the other two devices are set by a modification only.
  if (std::strcmp(type, "FILE") != 0) {
    const char *rewind = mlc_argbox_get(in, "rewind_dev");
    if (!rewind) return mlc_fail_missing(o, "rewind_dev");
    if (!xlmodprop(desc.get(), "REWIND_DEV", rewind)) return mlc_fail_call(o);
  }
  // Access may be null here, so a new drive gets a DRV_DENY even when the user gave no access
  // words; a modification sets it only on request.
  if (!set_access(o, desc.get(), mlc_argbox_get(in, "access"))) return -1;
  if (!xlmodprop(desc.get(), "DRV_NUM", mlc_argbox_getdef(in, "drvnum", "0")) ||
      !xlmodprop(desc.get(), "COMMENT", mlc_argbox_getdef(in, "comment", "")))
    return mlc_fail_call(o);
  // Validation stops here, after the whole description has been built, so it reports the same
  // parameter errors as a real creation.
  if (mlc_validating()) return 0;
  return okuc_drv_create(mlcobj_pokuc(o), desc.get()) ? 0 : mlc_fail_call(o);
}

int mlc_drvcreate(mlcobj *o) { return mlc_run_handler(o, drive_create); }

// Names the drive, then, unless validating, acts on it.
static int on_named_drive(mlcobj *o, int (*act)(mlcobj *, std::uint32_t)) {
  std::uint32_t id = 0;
  if (mlc_drive_named(o, id) < 0) return -1;
  return mlc_validating() ? 0 : act(o, id);
}

static int drive_delete(mlcobj *o) {
  // The action is a plain function pointer, so the lambda cannot capture o and receives the object
  // as an argument instead.
  return on_named_drive(o, [](mlcobj *c, std::uint32_t id) {
    return okuc_drv_remove(mlcobj_pokuc(c), id) ? 0 : mlc_fail_call(c);
  });
}

int mlc_drvdelete(mlcobj *o) { return mlc_run_handler(o, drive_delete); }

// Each row pairs a command parameter with the property of the description that it sets.
static constexpr const char *DEVICES[][2] = {
    {"rewind_dev", "REWIND_DEV"}, {"nonrewind_dev", "NONREWIND_DEV"}, {"control_dev", "CONTROL_DEV"}};

// The server's own description is fetched, changed in place and sent back, so properties that no
// parameter touches keep their values.
static int drive_modify(mlcobj *o) {
  mlc_argbox *in = mlcobj_argbox(o);
  if (buffer_drvlist(o, 1) < 0 || buffer_drvtypelist(o, 1) < 0) return -1;
  std::uint32_t id = 0;
  if (mlc_name_object(o, drvlist, "DRVID", "drvid", id) < 0) return -1;
  plist *answer = nullptr;
  const int called = okuc_drv_list_one(mlcobj_pokuc(o), &answer, id);
  // The answer is handed to desc before the result is tested, so it has an owner on the failing
  // path too.
  mlc_owned_list desc(answer);
  if (!called || !desc) return mlc_fail_call(o);
  if (const char *type = mlc_argbox_get(in, "type")) {
    if (!mlc_find(drvtypelist, "NAME", type)) return mlc_fail_value(o, "type");
    if (!xlmodprop(desc.get(), "DRV_TYPE", type)) return mlc_fail_call(o);
  }
  // The type is read back after a possible change, so the device rules below follow the new type,
  // or the stored one when none was given. A description without a type cannot be judged and
  // fails.
  char **type = xlgetprop(desc.get(), "DRV_TYPE");
  if (!type || !*type) return mlc_fail_call(o);
  const bool file = std::strcmp(*type, "FILE") == 0;
  for (const auto &[param, prop] : DEVICES) {
    if (file) {
      // A file drive loses all three device properties, even if the same command gives a device:
      // with type FILE, a rewind_dev parameter is ignored and REWIND_DEV removed.
      xlrmvprop(desc.get(), prop);
    } else if (const char *dev = mlc_argbox_get(in, param)) {
      if (!xlmodprop(desc.get(), prop, dev)) return mlc_fail_call(o);
    }
  }
  // Without access words the stored DRV_DENY stays; calling set_access with null would replace it.
  if (const char *access = mlc_argbox_get(in, "access"))
    if (!set_access(o, desc.get(), access)) return -1;
  if (const char *comment = mlc_argbox_get(in, "comment"))
    if (!xlmodprop(desc.get(), "COMMENT", comment)) return mlc_fail_call(o);
  // By now the lists and the description have been fetched even when validating; only the change
  // itself is held back.
  if (mlc_validating()) return 0;
  return okuc_drv_modify(mlcobj_pokuc(o), desc.get()) ? 0 : mlc_fail_call(o);
}

int mlc_drvmodify(mlcobj *o) { return mlc_run_handler(o, drive_modify); }

static int drive_eject(mlcobj *o) {
  return on_named_drive(o, [](mlcobj *c, std::uint32_t id) {
    const int loaded = mlc_drive_loaded(c, id);
    // An empty drive ends here with 0 and the comment already set, so no unload is sent to it.
    if (loaded <= 0) return loaded;
    // The call needs a place for its status, but the value is not looked at: any failure is
    // reported the same way.
    int status = 0;
    return okuc_drv_unload(mlcobj_pokuc(c), id, &status) ? 0 : mlc_fail_call(c);
  });
}

int mlc_drveject(mlcobj *o) { return mlc_run_handler(o, drive_eject); }
