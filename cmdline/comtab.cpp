// The two command tables (the same rows; the lookup picks one by the server's
// version) and the words of the command line's option, object and action tables.
#include "cmdline/comtab.h"

#include "cmdline/backups.h"
#include "cmdline/clients.h"
#include "cmdline/describe.h"
#include "cmdline/drivepacks.h"
#include "cmdline/drives.h"
#include "cmdline/duplications.h"
#include "cmdline/files.h"
#include "cmdline/help.h"
#include "cmdline/journal.h"
#include "cmdline/libcontents.h"
#include "cmdline/libraries.h"
#include "cmdline/objects.h"
#include "cmdline/pools.h"
#include "cmdline/restores.h"
#include "cmdline/runjobs.h"
#include "cmdline/savepacks.h"
#include "cmdline/tapes.h"
#include "cmdline/users.h"

// One line per command.
// clang-format off
#define MLC_COMMAND_ROWS_LIST \
  {"debug", "who", 0, 0, mlc_debugwho, mlc_dbusage, debug_proptab, "DEBUG_WHO"}, \
  {"debug", "input", 0, 0, mlc_debuginput, mlc_dbusage, debug_proptab, "DEBUG_INPUT"}, \
  {"debug", "errors", 0, 0, mlc_debugerrors, mlc_dbusage, debug_proptab, "DEBUG_ERRORS"}, \
  {"tape", "list", 0, 0, mlc_tplist, mlc_tpusage, tplist_proptab, "TAPE_LIST"}, \
  {"tape", "type", 0, 0, mlc_tplisttype, mlc_tpusage, tptype_proptab, "TAPE_TYPE"}, \
  {"tape", "create", 0, 0, mlc_tpcreate, mlc_tpusage, tpcreate_proptab, "TAPE_CREATE"}, \
  {"tape", "delete", 0, 0, mlc_tpdelete, mlc_tpusage, tpdelete_proptab, "TAPE_DELETE"}, \
  {"tape", "modify", 0, 0, mlc_tpmodify, mlc_tpusage, tpmodify_proptab, "TAPE_MODIFY"}, \
  {"tape", "recycle", 0, 0, mlc_tprecycle, mlc_tpusage, tprecycle_proptab, "TAPE_RECYCLE"}, \
  {"tape", "statistics", 0, 0, mlc_tpstatistics, mlc_tpusage, tpstatistics_proptab, "TAPE_STATISTICS"}, \
  {"pool", "list", 0, 0, mlc_pllist, mlc_plusage, pllist_proptab, "POOL_LIST"}, \
  {"pool", "create", 0, 0, mlc_plcreate, mlc_plusage, plcreate_proptab, "POOL_CREATE"}, \
  {"pool", "delete", 0, 0, mlc_pldelete, mlc_plusage, pldelete_proptab, "POOL_DELETE"}, \
  {"pool", "modify", 0, 0, mlc_plmodify, mlc_plusage, plmodify_proptab, "POOL_MODIFY"}, \
  {"savepack", "list", 0, 0, mlc_sklist, mlc_skusage, sklist_proptab, "SAVEPACK_LIST"}, \
  {"savepack", "create", 0, 0, mlc_skcreate, mlc_skusage, skcreate_proptab, "SAVEPACK_CREATE"}, \
  {"savepack", "delete", 0, 0, mlc_skdelete, mlc_skusage, skdelete_proptab, "SAVEPACK_DELETE"}, \
  {"savepack", "modify", 0, 0, mlc_skmodify, mlc_skusage, skmodify_proptab, "SAVEPACK_MODIFY"}, \
  {"drivepack", "list", 0, 0, mlc_dklist, mlc_drvpkusage, dklist_proptab, "DRIVEPACK_LIST"}, \
  {"drivepack", "create", 0, 0, mlc_dkcreate, mlc_drvpkusage, dkcreate_proptab, "DRIVEPACK_CREATE"}, \
  {"drivepack", "delete", 0, 0, mlc_dkdelete, mlc_drvpkusage, dkdelete_proptab, "DRIVEPACK_DELETE"}, \
  {"drivepack", "modify", 0, 0, mlc_dkmodify, mlc_drvpkusage, dkmodify_proptab, "DRIVEPACK_MODIFY"}, \
  {"tapeduplication", "start", 0, 0, mlc_duplaunch, mlc_dupusage, duplaunch_proptab, "DUPLICATION_START"}, \
  {"tapeduplication", "connect", 0, 0, mlc_dupconnect, mlc_dupusage, dupconnect_proptab, "DUPLICATION_CONNECT"}, \
  {"tapeduplication", "status", 0, 0, mlc_dupstatus, mlc_dupusage, dupstatus_proptab, "DUPLICATION_STATUS"}, \
  {"tapeduplication", "running", 0, 0, mlc_duprunning, mlc_dupusage, duprunning_proptab, "DUPLICATION_RUNNING"}, \
  {"duplication", "start", 0, 0, mlc_dupstart, mlc_dupusage, dupstart_proptab, "DUPLICATION_OLD_START"}, \
  {"drive", "list", 0, 0, mlc_drvlist, mlc_drvusage, drvlist_proptab, "DRIVE_LIST"}, \
  {"drive", "type", 0, 0, mlc_drvtypelist, mlc_drvusage, drvtype_proptab, "DRIVE_TYPE"}, \
  {"drive", "create", 0, 0, mlc_drvcreate, mlc_drvusage, drvcreate_proptab, "DRIVE_CREATE"}, \
  {"drive", "delete", 0, 0, mlc_drvdelete, mlc_drvusage, drvdelete_proptab, "DRIVE_DELETE"}, \
  {"drive", "modify", 0, 0, mlc_drvmodify, mlc_drvusage, drvmodify_proptab, "DRIVE_MODIFY"}, \
  {"drive", "read", 0, 0, mlc_drvread, mlc_drvusage, drvread_proptab, "DRIVE_READ"}, \
  {"drive", "write", 0, 0, mlc_drvwrite, mlc_drvusage, drvwrite_proptab, "DRIVE_WRITE"}, \
  {"drive", "eject", 0, 0, mlc_drveject, mlc_drvusage, drveject_proptab, "DRIVE_EJECT"}, \
  {"library", "list", 0, 0, mlc_liblist, mlc_libusage, liblist_proptab, "LIBRARY_LIST"}, \
  {"library", "slotlist", 0, 0, mlc_libslotlist, mlc_libusage, libslotlist_proptab, "LIBRARY_SLOTLIST"}, \
  {"library", "type", 0, 0, mlc_libtypelist, mlc_libusage, libtype_proptab, "LIBRARY_TYPE"}, \
  {"library", "create", 0, 0, mlc_libcreate, mlc_libusage, libcreate_proptab, "LIBRARY_CREATE"}, \
  {"library", "delete", 0, 0, mlc_libdelete, mlc_libusage, libdelete_proptab, "LIBRARY_DELETE"}, \
  {"library", "modify", 0, 0, mlc_libmodify, mlc_libusage, libmodify_proptab, "LIBRARY_MODIFY"}, \
  {"library", "start", 0, 0, mlc_libstart, mlc_libusage, libstart_proptab, "LIBRARY_START"}, \
  {"library", "stop", 0, 0, mlc_libstop, mlc_libusage, libstop_proptab, "LIBRARY_STOP"}, \
  {"library", "settape", 0, 0, mlc_libsettape, mlc_libusage, libsettape_proptab, "LIBRARY_SETTAPE"}, \
  {"library", "unsettape", 0, 0, mlc_libunsettape, mlc_libusage, libunsettape_proptab, "LIBRARY_UNSETTAPE"}, \
  {"library", "attach", 0, 0, mlc_libattach, mlc_libusage, libattach_proptab, "LIBRARY_ATTACH"}, \
  {"library", "detach", 0, 0, mlc_libdetach, mlc_libusage, libdetach_proptab, "LIBRARY_DETACH"}, \
  {"library", "drvlist", 0, 0, mlc_libdrvlist, mlc_libusage, libdrvlist_proptab, "LIBRARY_DRVLIST"}, \
  {"library", "load", 0, 0, mlc_libget, mlc_libusage, libload_proptab, "LIBRARY_LOAD"}, \
  {"library", "unload", 0, 0, mlc_libput, mlc_libusage, libunload_proptab, "LIBRARY_UNLOAD"}, \
  {"library", "import", 0, 0, mlc_libimport, mlc_libusage, libimport_proptab, "LIBRARY_IMPORT"}, \
  {"library", "export", 0, 0, mlc_libexport, mlc_libusage, libexport_proptab, "LIBRARY_EXPORT"}, \
  {"backup", "done", 0, 0, mlc_bkpdone, mlc_bkpusage, bkpdone_proptab, "BACKUP_DONE"}, \
  {"backup", "tag", 0, 0, mlc_bkplisttag, mlc_bkpusage, bkplisttag_proptab, "BACKUP_TAG"}, \
  {"backup", "start", 0, 0, mlc_bkplaunch, mlc_bkpusage, bkplaunch_proptab, "BACKUP_START"}, \
  {"backup", "connect", 0, 0, mlc_bkpconnect, mlc_bkpusage, bkpconnect_proptab, "BACKUP_CONNECT"}, \
  {"backup", "status", 0, 0, mlc_bkpstatus, mlc_bkpusage, bkpstatus_proptab, "BACKUP_STATUS"}, \
  {"backup", "running", 0, 0, mlc_bkprunning, mlc_bkpusage, bkprunning_proptab, "BACKUP_RUNNING"}, \
  {"restore", "start", 0, 0, mlc_rstlaunch, mlc_rstusage, rstlaunch_proptab, "RESTORE_START"}, \
  {"restore", "connect", 0, 0, mlc_rstconnect, mlc_rstusage, rstconnect_proptab, "RESTORE_CONNECT"}, \
  {"restore", "status", 0, 0, mlc_rststatus, mlc_rstusage, rststatus_proptab, "RESTORE_STATUS"}, \
  {"restore", "running", 0, 0, mlc_rstrunning, mlc_rstusage, rstrunning_proptab, "RESTORE_RUNNING"}, \
  {"restore", "verify", 0, 0, mlc_rstverify, mlc_rstusage, rstverify_proptab, "RESTORE_VERIFY"}, \
  {"bkpobj", "start", 1, 0, mlc_bkpobjlaunch, mlc_bkpobjusage, bkpobjlaunch_proptab, "BKPOBJ_START"}, \
  {"rstobj", "start", 0, 1, mlc_rstobjlaunch, mlc_rstobjusage, rstobjlaunch_proptab, "RSTOBJ_START"}, \
  {"file", "list", 0, 0, mlc_filelist, mlc_fileusage, filelist_proptab, "FILE_LIST"}, \
  {"file", "where", 0, 0, mlc_filewhere, mlc_fileusage, filewhere_proptab, "FILE_WHERE"}, \
  {"journal", "all", 0, 1, mlc_jrnlall, mlc_jrnlusage, jrnlall_proptab, "JOURNAL_ALL"}, \
  {"journal", "jtape", 0, 1, mlc_jrnltape, mlc_jrnlusage, jrnltape_proptab, "JOURNAL_JTAPE"}, \
  {"journal", "jdrive", 0, 1, mlc_jrnldrive, mlc_jrnlusage, jrnldrive_proptab, "JOURNAL_JDRIVE"}, \
  {"journal", "jrestore", 0, 1, mlc_jrnlrestore, mlc_jrnlusage, jrnlrestore_proptab, "JOURNAL_JRESTORE"}, \
  {"journal", "jbackup", 0, 1, mlc_jrnlbksid, mlc_jrnlusage, jrnlbksid_proptab, "JOURNAL_JBACKUP"}, \
  {"user", "list", 0, 0, mlc_usrlist, mlc_usrusage, usrlist_proptab, "USER_LIST"}, \
  {"user", "create", 0, 0, mlc_usrcreate, mlc_usrusage, usrcreate_proptab, "USER_CREATE"}, \
  {"user", "delete", 0, 0, mlc_usrdelete, mlc_usrusage, usrdelete_proptab, "USER_DELETE"}, \
  {"user", "modify", 0, 0, mlc_usrmodify, mlc_usrusage, usrmodify_proptab, "USER_MODIFY"}, \
  {"user", "role", 0, 0, mlc_rolelist, mlc_usrusage, rolelist_proptab, "USER_ROLE"}, \
  {"client", "list", 0, 0, mlc_clientlist, mlc_clientusage, clientlist_proptab, "CLIENT_LIST"}, \
  {"client", "create", 0, 0, mlc_clientcreate, mlc_clientusage, clientcreate_proptab, "CLIENT_CREATE"}, \
  {"client", "delete", 0, 0, mlc_clientdelete, mlc_clientusage, clientdelete_proptab, "CLIENT_DELETE"}, \
  {"client", "pluginlist", 0, 0, mlc_clientpluginlist, mlc_clientusage, clientpluginlist_proptab, "CLIENT_PLUGINLIST"}, \
  {"client", "excludlist", 0, 0, mlc_clientexcludlist, mlc_clientusage, clientexcludlist_proptab, "CLIENT_EXCLUDLIST"}, \
  {"client", "refresh", 0, 0, mlc_clientrefresh, mlc_clientusage, clientrefresh_proptab, "CLIENT_REFRESH"}, \
  {"client", "modify", 0, 0, mlc_clientmodify, mlc_clientusage, clientmodify_proptab, "CLIENT_MODIFY"},
// clang-format on

const mlc_command mlc_command_tab_1[] = {MLC_COMMAND_ROWS_LIST{nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr}};
// The row macro ends in a comma, so the all-null end row can follow it directly; a reader walking
// the table stops at the null object. Both tables expand the same macro, so a row added there
// reaches servers on either side of MLC_TAB2_VERSION, and a command meant for one side only would
// need its row outside the macro. They are still two separate arrays, so a row should be
// recognised by its words and not by comparing its address with one from the other table.
const mlc_command mlc_command_tab_2[] = {MLC_COMMAND_ROWS_LIST{nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr}};
// The count includes the end row: 84 commands plus 1 make 85 elements. Adding or removing a
// command breaks the build until MLC_COMMAND_ROWS in comtab.h is changed as well. Checking one
// table is enough because the other is built from the same macro. The check covers the number of
// rows only; a repeated object and action pair, or a handler set beside the wrong parameter table,
// still compiles, so compare those by hand when editing.
static_assert(sizeof(mlc_command_tab_2) / sizeof(mlc_command) == MLC_COMMAND_ROWS + 1);

// The header declares these arrays without a size, so code in other files cannot use sizeof on
// them and has to walk to the null, which must stay last. Words have to be compared whole: a
// prefix test would let "r" or "w" match many inputs. No word here appears in objtab, actab or
// comtab, so a word found in one table cannot be mistaken for an entry of another; keep that in
// mind when adding an option. This table happens to be alphabetical, but the two after it are not.
const char *const optab[] = {"curses", "getinfo", "help", "moreinfo", "noinfo", "pref", "property",
                             "r", "usage", "userid", "validate", "verbose", "w", nullptr};
// These 17 words are exactly the objects used in the command rows, so a new object needs both an
// entry here and at least one row. The order is not sorted ("duplication" stands before "drive",
// and "client" is last), which rules out a binary search. Some words begin with another one, such
// as "drive" and "drivepack" or "tape" and "tapeduplication", so a match must cover the full word.
// "duplication" and "tapeduplication" are separate objects with their own start handlers, and
// their help keys are DUPLICATION_OLD_START and DUPLICATION_START.
const char *const objtab[] = {"backup", "bkpobj", "debug", "duplication", "drive", "drivepack",
                              "file", "journal", "library", "pool", "restore", "rstobj",
                              "savepack", "tape", "tapeduplication", "user", "client", nullptr};
// Each action word is listed once even when many objects share it, as with "list" or "start".
// Being in this table therefore does not make a word valid for a given object: "tape" and "eject"
// are both known words, but no row joins them, and only the pair in the command table decides. All
// 41 words occur in at least one row, and a row with a new action needs its word added here. A
// word need not resemble its handler: "load" and "unload" of a library run mlc_libget and
// mlc_libput.
const char *const actab[] = {"all", "attach", "connect", "create", "delete", "detach", "done",
                             "drvlist", "errors", "input", "import", "eject", "export", "jbackup",
                             "jdrive", "jrestore", "jtape", "list", "load", "modify", "read",
                             "recycle", "role", "running", "settape", "slotlist", "start",
                             "statistics", "status", "stop", "tag", "type", "unload", "unsettape",
                             "verify", "where", "who", "write", "pluginlist", "excludlist",
                             "refresh", nullptr};
// Unlike the words above, these letters do not appear in the command rows. They are upper case, so
// a comparison that ignores case would be a change in what is accepted. The report texts for codes
// 40 and 41 name '-I' and '-O' as the options that expect an input and an output file name, and
// the data_flag note in comtab.h ties '-D' to parameters, so renaming a letter here means changing
// those texts too.
const char *const comtab[] = {"D", "O", "I", "F", nullptr};
