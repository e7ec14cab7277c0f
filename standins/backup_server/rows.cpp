// The row table: one row per transaction that the command-line client or the console sends to the
// backup server, declared on exactly the services it goes to.
#include "standins/backup_server/rows.h"

#include <cstdio>
#include <cstring>

#include "acx/session.h"
#include "standins/backup_server/accounts.h"
#include "standins/backup_server/alerts.h"
#include "standins/backup_server/browse.h"
#include "standins/backup_server/handlers.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/jobs.h"
#include "standins/backup_server/journal.h"
#include "standins/backup_server/media.h"
#include "standins/backup_server/objects.h"
#include "standins/backup_server/restores.h"
#include "standins/backup_server/periodics.h"

namespace {
constexpr unsigned TRANS = SVC_OKUTRANS;
constexpr unsigned NAV = SVC_OKUNAV | SVC_O3NAV;

constexpr Row ROWS[] = {
    // Users, roles, servers and client hosts.
    {"USR_VALIDATE", TRANS, 2, {"", nullptr}, usr_validate},
    {"USR_VALIDATE_EXPRESS", TRANS, 2, {"", nullptr}, usr_validate},
    {"ROLE_LIST_ALL", TRANS, 2, {"", nullptr}, list_all_of<ROLES>},
    {"SERVER_LIST_ALL", TRANS, 2, {"L", nullptr}, server_list},
    {"USR_LIST_ALL", TRANS, 2, {"", nullptr}, list_all_of<USERS>},
    {"USR_LIST_ONE", TRANS, 2, {"T", nullptr}, list_one_of<USERS>},
    {"USR_CREATE", TRANS, 2, {"L", nullptr}, create_of<USERS>},
    {"USR_REMOVE", TRANS, 2, {"T", nullptr}, remove_of<USERS>},
    {"USR_UPDATE", TRANS, 2, {"L", nullptr}, modify_of<USERS>},
    // The console's screens send "2" or "1", okuc nothing.
    {"ADMIN_GET_HOSTLIST", TRANS, 2, {"T", ""}, list_all_of<HOSTS>},
    {"ADMIN_REMOVE_HOST_FROM_INDEX", TRANS, 1, {"T", nullptr}, index_remove},
    {"INFO_ABOUT", TRANS, 1, {"", nullptr}, info_about},
    {"ADMIN_GET_CLIENT_INFO", TRANS, 2, {"T", nullptr}, client_info},
    {"ADMIN_ADD_CLIENT", TRANS, 2, {"TTTT", nullptr}, client_add},
    // The console's host list adds the host's ID when it has one.
    {"ADMIN_REMOVE_HOST_FROM_HOSTLIST", TRANS, 2, {"T", "TT"}, client_remove},
    {"ADMIN_GET_PLUGINLIST", TRANS, 1, {"T", nullptr}, client_plugins},
    {"ADMIN_GET_NOBACKUP_INFO", TRANS, 1, {"T", "TT"}, client_nobackup},
    {"ADMIN_GET_CLIENT_CONFIG", TRANS, 1, {"T", nullptr}, client_info},
    {"ADMIN_SET_CLIENT_INFO", TRANS, 1, {"TL", nullptr}, client_set_info},
    {"ADMIN_DEL_OKU_NOBACKUP", TRANS, 1, {"TL", nullptr}, client_del_nobackup},
    {"ADMIN_CREATE_OKU_NOBACKUP", TRANS, 1, {"TT", nullptr}, client_plugin},
    {"ADMIN_CREATE_ABSOLUTE_EXCLUSION", TRANS, 1, {"TT", nullptr}, client_plugin},
    {"ADMIN_REMOVE_ABSOLUTE_EXCLUSION", TRANS, 1, {"TL", nullptr}, client_plugin},
    {"ADMIN_RESTART_OKUMEND", TRANS, 1, {"T", nullptr}, client_restart},
    {"ADMIN_SET_CLIENT_CONFIG", TRANS, 1, {"TL", nullptr}, client_set_info},
    {"ADMIN_GET_PLUGIN_CONFIG", TRANS, 1, {"TT", nullptr}, client_plugin},
    {"ADMIN_CHECK_PLUGIN_CONFIG", TRANS, 1, {"TT", nullptr}, client_plugin},
    {"ADMIN_SET_PLUGIN_CONFIG", TRANS, 1, {"TTL", nullptr}, client_plugin},
    // Encrypted trees: the host's own answers, the values after the host passed on.
    {"ADMIN_CRYPT_GET_CRYPTREE", TRANS, 1, {"T", nullptr}, client_plugin},
    {"ADMIN_CRYPT_VIEW_KEYS", TRANS, 1, {"TT", nullptr}, client_plugin},
    {"ADMIN_CRYPT_ADD", TRANS, 1, {"TL", nullptr}, client_plugin},
    {"ADMIN_CRYPT_MODIFY", TRANS, 1, {"TL", nullptr}, client_plugin},
    {"ADMIN_CRYPT_REMOVE", TRANS, 1, {"TL", nullptr}, client_plugin},
    // What a host reports about itself; its WFP list only when scripted.
    {"ADMIN_GET_MACHINE_INFO", TRANS, 1, {"T", nullptr}, client_plugin},
    {"ADMIN_WMI_GET", TRANS, 1, {"T", "TT"}, client_plugin},
    {"ADMIN_WFP_GET", TRANS, 1, {"T", nullptr}, client_wfp},
    // Journal and tapes.
    {"JRNL_LOAD_LOG", TRANS, 2, {"IT", nullptr}, journal_lines},
    {"JRNL_LOAD_LOG_WITH_LEVEL", TRANS, 1, {"ITI", nullptr}, journal_with_level},
    {"JRNL_LIST_LOG", TRANS, 2, {"", nullptr}, journal_months},
    {"JRNL_LIST_MSGS", TRANS, 1, {"II", "IIT"}, journal_messages},
    {"JRNL_SET_LEVEL", TRANS, 1, {"TTT", nullptr}, journal_set_level},
    // okuc sends an INT4 0, the console no value.
    {"TP_LIST_ALL", TRANS, 2, {"I", ""}, list_all_of<TAPES>},
    {"TP_LIST_BY_POOL", TRANS, 2, {"IT", nullptr}, tp_list_by_pool},
    {"TP_LIST_ONE", TRANS, 2, {"T", "I"}, list_one_of<TAPES>},
    {"TP_LIST_TYPE", TRANS, 2, {"", nullptr}, list_all_of<TAPE_TYPES>},
    {"TP_MODIFY", TRANS, 2, {"LL", nullptr}, tp_modify},
    {"TP_REMOVE", TRANS, 2, {"L", nullptr}, remove_listed_of<TAPES>},
    {"TP_CREATE", TRANS, 2, {"L", "LII"}, tp_create},
    {"TP_RECYCLE", TRANS, 2, {"L", nullptr}, tp_recycle},
    {"TP_STATISTICS", TRANS, 2, {"L", nullptr}, tp_statistics},
    // Savepacks.
    {"SK_LIST_ALL", TRANS, 2, {"", nullptr}, list_all_of<SAVEPACKS>},
    // Periodic backups and their scheduled runs ("ALL" and a criteria text).
    {"PER_SCHEDULE", TRANS, 2, {"TT", nullptr}, per_schedule},
    {"PER_LIST_ALL", TRANS, 2, {"", nullptr}, list_all_of<PERIODICS>},
    {"PER_LIST_ONE", TRANS, 2, {"II", nullptr}, per_list_one},
    {"PER_MODIFY", TRANS, 2, {"L", nullptr}, modify_of<PERIODICS>},
    {"PER_CREATE", TRANS, 2, {"L", nullptr}, per_create},
    // The console's periodic screens: a level by PRID text and number.
    {"PER_LIST_ONE", TRANS, 3, {"TI", nullptr}, per_list_level},
    {"PER_MODIFY", TRANS, 3, {"L", nullptr}, per_modify_level},
    {"PER_REMOVE", TRANS, 2, {"T", nullptr}, per_remove},
    {"PER_REMOVE_LEVEL", TRANS, 2, {"TI", nullptr}, per_remove_level},
    // A drop of one object onto another, carried out by the server.
    {"DRAG_DROP_GEN", TRANS, 1, {"L", nullptr}, drag_drop_gen},
    {"SK_LIST_ONE", TRANS, 2, {"T", "I"}, list_one_of<SAVEPACKS>},
    {"SK_CREATE", TRANS, 2, {"L", nullptr}, create_of<SAVEPACKS>},
    {"SK_CREATE_TMP", TRANS, 2, {"L", nullptr}, sk_create_tmp},
    {"SK_REMOVE", TRANS, 3, {"T", "L"}, sk_remove},
    {"SK_REMOVE_TMP", TRANS, 3, {"T", nullptr}, sk_remove_tmp},
    {"SK_MODIFY", TRANS, 2, {"L", nullptr}, modify_of<SAVEPACKS>},
    // Running jobs: started on their own services, then driven on OKUTRANS.
    {"OKUBKP_EXEC", SVC_OKUBKP, 2, {"L", nullptr}, job_start},
    {"OKUBKP_STAT", TRANS, 2, {"TII", "III"}, job_stat},
    {"OKUBKP_ANSWER", TRANS, 2, {"TII", "TIIT", "III", "IIIT"}, job_answer},
    {"OKUBKP_CRUISE", TRANS, 2, {"III", "TII"}, job_cruise},
    {"OKUBKP_ABORT", TRANS, 2, {"TI", "II"}, job_abort},
    {"OKUBKP_KEEP_ALIVE", TRANS, 2, {"TII", "III"}, job_keep_alive},
    {"OKUBKP_STOP_ALIVE", TRANS, 2, {"TII", "III"}, job_keep_alive},
    {"OKUBKP_ADD_SAVEPACK", TRANS, 2, {"TIT", "IIT"}, job_add_savepack},
    {"OKUBKP_OPLIST", TRANS, 2, {"TI", "II"}, job_oplist},
    // Restores.
    {"OKURST_EXEC", SVC_OKURST, 1, {"L", nullptr}, job_start},
    {"OKURST_EXEC_VERIFY", SVC_OKURST, 1, {"LI", nullptr}, job_start},
    {"OKURST_LIST_FILES", SVC_OKURST, 1, {"LI", nullptr}, rst_list_files},
    {"OKURST_LIST_TAPE", SVC_OKURST, 1, {"L", nullptr}, rst_list_tape},
    // The drives for a restore's drive question, by the tape's id.
    {"TP_COMP_DRIVE", TRANS, 2, {"T", nullptr}, tp_comp_drive},
    // Navigation.
    // okuc sends a kind and a path (and an index); the console's tree its navigator
    // number, the path, its options and "1" when it shows directories only.
    {"OKUNAV_LIST", NAV, 1, {"IT", "ITL", "ITLT"}, nav_list},
    {"OKUNAV_STOP", NAV, 1, {"I", nullptr}, nav_stop},
    {"NAV_LIST_REGEXP", TRANS, 2, {"TTL", nullptr}, nav_list_regexp},
    // okuc sends the name, the console the name and its list of versions.
    {"CPT_LIST_ONE", TRANS, 2, {"T", "TL"}, cpt_list_one},
    // Backups.
    {"BKP_LIST_ALL", TRANS, 2, {"", nullptr}, backups_list},
    {"BKP_LIST_TAG", TRANS, 2, {"T", nullptr}, backups_by_tag},
    {"BKP_LIST_ACTIVE", TRANS, 2, {"I", ""}, jobs_active},
    {"BKP_LIST_ONE", TRANS, 2, {"T", nullptr}, list_one_of<BACKUPS>},
    {"BKP_LIST_SOME", TRANS, 2, {"I", nullptr}, backups_some},
    {"BKP_ONE_ACTIVE", TRANS, 2, {"T", "I"}, job_one_active},
    // Drive packs and pools.
    {"DK_LIST_ALL", TRANS, 2, {"", nullptr}, list_all_of<DRIVE_PACKS>},
    {"DK_LIST_ONE", TRANS, 2, {"T", "I"}, list_one_of<DRIVE_PACKS>},
    {"DK_CREATE", TRANS, 2, {"L", nullptr}, create_of<DRIVE_PACKS>},
    {"DK_MODIFY", TRANS, 2, {"L", nullptr}, modify_of<DRIVE_PACKS>},
    {"DK_REMOVE", TRANS, 2, {"T", nullptr}, remove_of<DRIVE_PACKS>},
    {"PL_LIST_ALL", TRANS, 2, {"", nullptr}, list_all_of<POOLS>},
    {"PL_LIST_ONE", TRANS, 2, {"T", "I"}, list_one_of<POOLS>},
    {"PL_CREATE", TRANS, 2, {"L", nullptr}, create_of<POOLS>},
    {"PL_REMOVE", TRANS, 2, {"T", nullptr}, remove_of<POOLS>},
    // Drives and duplication.
    {"DUP_DUPLICATE", SVC_OKUDUP, 3, {"L", nullptr}, job_start},
    // The caches send nothing, the device auto-detection an INT4 0.
    {"DRV_LIST_ALL", TRANS, 2, {"", "I"}, list_all_of<DRIVES>},
    {"DRV_LIST_TYPE", TRANS, 2, {"", nullptr}, list_all_of<DRIVE_TYPES>},
    {"DRV_LIST_ONE", TRANS, 2, {"T", nullptr}, list_one_of<DRIVES>},
    {"DRV_CREATE", TRANS, 2, {"L", nullptr}, create_of<DRIVES>},
    {"DRV_REMOVE", TRANS, 2, {"T", nullptr}, remove_of<DRIVES>},
    {"DRV_MODIFY", TRANS, 2, {"L", nullptr}, modify_of<DRIVES>},
    // okuc names the drive by number, the console by its id text.
    {"DRV_READ", TRANS, 2, {"II", "TI", "T"}, drv_read},
    {"DRV_WRITE", TRANS, 2, {"TTI", nullptr}, drv_write},
    {"DRV_HASCART", TRANS, 2, {"TI", "T"}, drv_hascart},
    {"DRV_UNLOAD", TRANS, 2, {"TI", nullptr}, drv_unload},
    // Libraries.
    {"LIB_LIST_ALL", TRANS, 2, {"", "I"}, list_all_of<LIBRARIES>},
    {"LIB_LIST_ONE", TRANS, 2, {"T", nullptr}, list_one_of<LIBRARIES>},
    {"LIB_LIST_TYPE", TRANS, 2, {"", nullptr}, lib_list_type},
    {"LIB_CREATE", TRANS, 2, {"L", nullptr}, lib_create},
    {"LIB_MODIFY", TRANS, 2, {"L", nullptr}, lib_modify},
    {"LIB_REMOVE", TRANS, 2, {"T", nullptr}, remove_of<LIBRARIES>},
    // okuc names the library by an INT4, the console by its id text.
    {"LIB_START", TRANS, 2, {"I", "T"}, lib_start_stop},
    {"LIB_STOP", TRANS, 2, {"I", "T"}, lib_start_stop},
    {"LIB_PING", TRANS, 2, {"T", "I"}, lib_ping},
    {"LIB_WRITE_LABEL", TRANS, 2, {"L", nullptr}, lib_write_label},
    {"LIB_COMP_TAPE", TRANS, 2, {"T", nullptr}, lib_comp_tape},
    {"DRV_AUTODETECT", TRANS, 1, {"", nullptr}, drv_autodetect},
    {"DRV_CLEAN_DRIVE", TRANS, 1, {"TT", nullptr}, nullptr},
    {"LIB_LIST_DRIVE", TRANS, 2, {"T", nullptr}, lib_list_drive},
    {"LIB_LIST_SLOT", TRANS, 2, {"T", nullptr}, lib_list_slot},
    {"LIB_SET_TAPE", TRANS, 2, {"L", nullptr}, lib_set_tape},
    {"LIB_UNSET_TAPE", TRANS, 2, {"L", nullptr}, lib_unset_tape},
    {"LIB_MOUNT_DRIVE", TRANS, 2, {"III", "TTT"}, lib_mount_drive},
    {"LIB_UNMOUNT_DRIVE", TRANS, 2, {"II", "TT"}, lib_unmount_drive},
    {"LIB_COMP_DRV", TRANS, 2, {"T", nullptr}, lib_comp_drive},
    {"LIB_RESERVE_DRIVE", TRANS, 2, {"II", nullptr}, nullptr},
    {"LIB_RELEASE_DRIVE", TRANS, 2, {"II", nullptr}, nullptr},
    {"LIB_UNLOAD", TRANS, 1, {"III", nullptr}, lib_move_tape},
    {"LIB_LOAD", TRANS, 1, {"III", nullptr}, lib_move_tape},
    {"LIB_IMPORT", TRANS, 1, {"III", nullptr}, lib_move_tape},
    {"LIB_EXPORT", TRANS, 1, {"III", nullptr}, lib_move_tape},
    // Alerts (the raised-alerts window adds an INT4 1) and customers.
    {"ALERT_LIST_ALL", TRANS, 1, {"L", "LI"}, alert_list_all},
    {"ALERT_LIST_ONE", TRANS, 1, {"T", nullptr}, alert_list_one},
    {"ALERT_MODIFY", TRANS, 1, {"L", nullptr}, alert_modify},
    {"ALERT_CHECK", TRANS, 1, {"L", nullptr}, alert_check},
    {"CUSTOMER_LIST_ALL", TRANS, 2, {"", nullptr}, customer_list_all},
    {"CUSTOMER_CREATE", TRANS, 2, {"L", nullptr}, customer_create},
    {"CUSTOMER_REMOVE", TRANS, 2, {"T", nullptr}, customer_remove},
};

// Rows that peers send at a second version too: the console starts restores at
// version 2 where okuc uses 1, and sends some client-host requests at version 1
// where okuc uses 2.
struct SecondVersion {
  std::string_view name;
  int version;
};
constexpr SecondVersion SECOND_VERSIONS[] = {
    {"OKURST_EXEC", 2},           {"OKURST_EXEC_VERIFY", 2},
    {"ADMIN_GET_CLIENT_INFO", 1}, {"ADMIN_ADD_CLIENT", 1},
    {"ADMIN_REMOVE_HOST_FROM_HOSTLIST", 1},
};

bool also_version(const Row &row, int version) {
  for (const SecondVersion &v : SECOND_VERSIONS)
    if (v.name == row.name && v.version == version) return true;
  return false;
}

struct ServiceName {
  std::string_view name;
  unsigned bit;
};
constexpr ServiceName SERVICES[] = {{"OKUTRANS", SVC_OKUTRANS}, {"OKUBKP", SVC_OKUBKP}, {"OKURST", SVC_OKURST},
                                    {"OKUNAV", SVC_OKUNAV},     {"O3NAV", SVC_O3NAV},   {"OKUDUP", SVC_OKUDUP}};

int type_of(char letter) {
  switch (letter) {
    case 'T': return DTS_ASCIIZ;
    case 'I': return DTS_INT4;
    default: return DTS_LIST;
  }
}

bool fits(std::string_view shape, int argc, const int *types) {
  if (static_cast<int>(shape.size()) != argc) return false;
  for (int i = 0; i < argc; ++i)
    if (types[i] != type_of(shape[i])) return false;
  return true;
}
}  // namespace

const char *Request::text(int i) const {
  return i < argc && types[i] == DTS_ASCIIZ ? static_cast<const char *>(values[i]) : nullptr;
}

std::int32_t Request::number(int i) const {
  return i < argc && types[i] == DTS_INT4 && values[i] ? *static_cast<std::int32_t *>(values[i]) : 0;
}

std::string Request::id_text(int i) const {
  if (i < argc && types[i] == DTS_INT4) return hex_id(static_cast<std::uint32_t>(number(i)));
  const char *t = text(i);
  return t ? t : "";
}

plist *Request::list(int i) const { return i < argc && types[i] == DTS_LIST ? static_cast<plist *>(values[i]) : nullptr; }

unsigned service_bit(std::string_view service) {
  for (const ServiceName &s : SERVICES)
    if (s.name == service) return s.bit;
  return 0;
}

const Row *find_row(std::string_view name, int version) {
  const Row *first = nullptr;
  for (const Row &row : ROWS) {
    if (name != row.name) continue;
    if (version == 0 || row.version == version) return &row;
    if (!first) first = &row;
  }
  return first;
}

const Row *rows_begin() { return std::begin(ROWS); }
const Row *rows_end() { return std::end(ROWS); }

std::string_view shape_mismatch(const Row &row, int version, int argc, const int *types, char *buffer, int size) {
  if (version != row.version && !also_version(row, version)) {
    std::snprintf(buffer, static_cast<size_t>(size), "version %d, not %d", version, row.version);
    return buffer;
  }
  for (const char *shape : row.shapes) {
    if (shape && fits(shape, argc, types)) return "";
  }
  // The first shape of the same length tells which value has the wrong type.
  for (const char *shape : row.shapes) {
    if (!shape || static_cast<int>(std::strlen(shape)) != argc) continue;
    for (int i = 0; i < argc; ++i) {
      if (types[i] == type_of(shape[i])) continue;
      std::snprintf(buffer, static_cast<size_t>(size), "value %d of type %d, not %d", i + 1, types[i],
                    type_of(shape[i]));
      return buffer;
    }
  }
  std::snprintf(buffer, static_cast<size_t>(size), "%d values", argc);
  return buffer;
}
