// The row table: one row per transaction that the command-line client sends to the
// backup server, declared on exactly the services it goes to.
#include "standins/backup_server/rows.h"

#include <cstdio>
#include <cstring>

#include "acx/session.h"
#include "standins/backup_server/handlers.h"

namespace {
constexpr unsigned TRANS = SVC_OKUTRANS;
constexpr unsigned NAV = SVC_OKUNAV | SVC_O3NAV;

constexpr Row ROWS[] = {
    // Users, roles, servers and client hosts.
    {"USR_VALIDATE", TRANS, 2, {"", nullptr}, usr_validate},
    {"USR_VALIDATE_EXPRESS", TRANS, 2, {"", nullptr}, usr_validate},
    {"ROLE_LIST_ALL", TRANS, 2, {"", nullptr}, nullptr},
    {"SERVER_LIST_ALL", TRANS, 2, {"L", nullptr}, nullptr},
    {"USR_LIST_ALL", TRANS, 2, {"", nullptr}, nullptr},
    {"USR_LIST_ONE", TRANS, 2, {"T", nullptr}, nullptr},
    {"USR_CREATE", TRANS, 2, {"L", nullptr}, nullptr},
    {"USR_REMOVE", TRANS, 2, {"T", nullptr}, nullptr},
    {"USR_UPDATE", TRANS, 2, {"L", nullptr}, nullptr},
    {"ADMIN_GET_HOSTLIST", TRANS, 2, {"", nullptr}, nullptr},
    {"ADMIN_GET_CLIENT_INFO", TRANS, 2, {"T", nullptr}, nullptr},
    {"ADMIN_ADD_CLIENT", TRANS, 2, {"TTTT", nullptr}, nullptr},
    {"ADMIN_REMOVE_HOST_FROM_HOSTLIST", TRANS, 2, {"T", nullptr}, nullptr},
    {"ADMIN_GET_PLUGINLIST", TRANS, 1, {"T", nullptr}, nullptr},
    {"ADMIN_GET_NOBACKUP_INFO", TRANS, 1, {"T", "TT"}, nullptr},
    {"ADMIN_GET_CLIENT_CONFIG", TRANS, 1, {"T", nullptr}, nullptr},
    {"ADMIN_SET_CLIENT_INFO", TRANS, 1, {"TL", nullptr}, nullptr},
    {"ADMIN_DEL_OKU_NOBACKUP", TRANS, 1, {"TL", nullptr}, nullptr},
    // Journal and tapes.
    {"JRNL_LOAD_LOG", TRANS, 2, {"IT", nullptr}, nullptr},
    {"TP_LIST_ALL", TRANS, 2, {"I", nullptr}, nullptr},
    {"TP_LIST_BY_POOL", TRANS, 2, {"IT", nullptr}, nullptr},
    {"TP_LIST_ONE", TRANS, 2, {"T", nullptr}, nullptr},
    {"TP_LIST_TYPE", TRANS, 2, {"", nullptr}, nullptr},
    {"TP_MODIFY", TRANS, 2, {"LL", nullptr}, nullptr},
    {"TP_REMOVE", TRANS, 2, {"L", nullptr}, nullptr},
    {"TP_CREATE", TRANS, 2, {"L", "LII"}, nullptr},
    {"TP_RECYCLE", TRANS, 2, {"L", nullptr}, nullptr},
    {"TP_STATISTICS", TRANS, 2, {"L", nullptr}, nullptr},
    // Savepacks.
    {"SK_LIST_ALL", TRANS, 2, {"", nullptr}, nullptr},
    {"SK_LIST_ONE", TRANS, 2, {"T", nullptr}, nullptr},
    {"SK_CREATE", TRANS, 2, {"L", nullptr}, nullptr},
    {"SK_CREATE_TMP", TRANS, 2, {"L", nullptr}, nullptr},
    {"SK_REMOVE", TRANS, 3, {"T", "L"}, nullptr},
    {"SK_REMOVE_TMP", TRANS, 3, {"T", nullptr}, nullptr},
    {"SK_MODIFY", TRANS, 2, {"L", nullptr}, nullptr},
    // Running jobs: started on their own services, then driven on OKUTRANS.
    {"OKUBKP_EXEC", SVC_OKUBKP, 2, {"L", nullptr}, nullptr},
    {"OKUBKP_STAT", TRANS, 2, {"TII", nullptr}, nullptr},
    {"OKUBKP_ANSWER", TRANS, 2, {"TII", "TIIT"}, nullptr},
    {"OKUBKP_ABORT", TRANS, 2, {"TI", nullptr}, nullptr},
    {"OKUBKP_KEEP_ALIVE", TRANS, 2, {"TII", nullptr}, nullptr},
    {"OKUBKP_STOP_ALIVE", TRANS, 2, {"TII", nullptr}, nullptr},
    {"OKUBKP_ADD_SAVEPACK", TRANS, 2, {"TIT", nullptr}, nullptr},
    // Restores.
    {"OKURST_EXEC", SVC_OKURST, 1, {"L", nullptr}, nullptr},
    {"OKURST_EXEC_VERIFY", SVC_OKURST, 1, {"LI", nullptr}, nullptr},
    {"OKURST_LIST_FILES", SVC_OKURST, 1, {"LI", nullptr}, nullptr},
    {"OKURST_LIST_TAPE", SVC_OKURST, 1, {"L", nullptr}, nullptr},
    // Navigation.
    {"OKUNAV_LIST", NAV, 1, {"IT", "ITL"}, nullptr},
    {"CPT_LIST_ONE", TRANS, 2, {"T", nullptr}, nullptr},
    // Backups.
    {"BKP_LIST_ALL", TRANS, 2, {"", nullptr}, nullptr},
    {"BKP_LIST_TAG", TRANS, 2, {"T", nullptr}, nullptr},
    {"BKP_LIST_ACTIVE", TRANS, 2, {"I", nullptr}, nullptr},
    {"BKP_LIST_ONE", TRANS, 2, {"T", nullptr}, nullptr},
    {"BKP_LIST_SOME", TRANS, 2, {"I", nullptr}, nullptr},
    {"BKP_ONE_ACTIVE", TRANS, 2, {"T", nullptr}, nullptr},
    // Drive packs and pools.
    {"DK_LIST_ALL", TRANS, 2, {"", nullptr}, nullptr},
    {"DK_LIST_ONE", TRANS, 2, {"T", nullptr}, nullptr},
    {"DK_CREATE", TRANS, 2, {"L", nullptr}, nullptr},
    {"DK_MODIFY", TRANS, 2, {"L", nullptr}, nullptr},
    {"DK_REMOVE", TRANS, 2, {"T", nullptr}, nullptr},
    {"PL_LIST_ALL", TRANS, 2, {"", nullptr}, nullptr},
    {"PL_LIST_ONE", TRANS, 2, {"T", nullptr}, nullptr},
    {"PL_CREATE", TRANS, 2, {"L", nullptr}, nullptr},
    {"PL_REMOVE", TRANS, 2, {"T", nullptr}, nullptr},
    // Drives and duplication.
    {"DUP_DUPLICATE", SVC_OKUDUP, 3, {"L", nullptr}, nullptr},
    {"DRV_LIST_ALL", TRANS, 2, {"", nullptr}, nullptr},
    {"DRV_LIST_TYPE", TRANS, 2, {"", nullptr}, nullptr},
    {"DRV_LIST_ONE", TRANS, 2, {"T", nullptr}, nullptr},
    {"DRV_CREATE", TRANS, 2, {"L", nullptr}, nullptr},
    {"DRV_REMOVE", TRANS, 2, {"T", nullptr}, nullptr},
    {"DRV_MODIFY", TRANS, 2, {"L", nullptr}, nullptr},
    {"DRV_READ", TRANS, 2, {"II", nullptr}, nullptr},
    {"DRV_WRITE", TRANS, 2, {"TTI", nullptr}, nullptr},
    {"DRV_HASCART", TRANS, 2, {"TI", nullptr}, nullptr},
    {"DRV_UNLOAD", TRANS, 2, {"TI", nullptr}, nullptr},
    // Libraries.
    {"LIB_LIST_ALL", TRANS, 2, {"", nullptr}, nullptr},
    {"LIB_LIST_ONE", TRANS, 2, {"T", nullptr}, nullptr},
    {"LIB_LIST_TYPE", TRANS, 2, {"", nullptr}, nullptr},
    {"LIB_CREATE", TRANS, 2, {"L", nullptr}, nullptr},
    {"LIB_MODIFY", TRANS, 2, {"L", nullptr}, nullptr},
    {"LIB_REMOVE", TRANS, 2, {"T", nullptr}, nullptr},
    {"LIB_START", TRANS, 2, {"I", nullptr}, nullptr},
    {"LIB_STOP", TRANS, 2, {"I", nullptr}, nullptr},
    {"LIB_LIST_DRIVE", TRANS, 2, {"T", nullptr}, nullptr},
    {"LIB_LIST_SLOT", TRANS, 2, {"T", nullptr}, nullptr},
    {"LIB_SET_TAPE", TRANS, 2, {"L", nullptr}, nullptr},
    {"LIB_UNSET_TAPE", TRANS, 2, {"L", nullptr}, nullptr},
    {"LIB_MOUNT_DRIVE", TRANS, 2, {"III", nullptr}, nullptr},
    {"LIB_UNMOUNT_DRIVE", TRANS, 2, {"II", nullptr}, nullptr},
    {"LIB_COMP_DRV", TRANS, 2, {"T", nullptr}, nullptr},
    {"LIB_RESERVE_DRIVE", TRANS, 2, {"II", nullptr}, nullptr},
    {"LIB_RELEASE_DRIVE", TRANS, 2, {"II", nullptr}, nullptr},
    {"LIB_UNLOAD", TRANS, 1, {"III", nullptr}, nullptr},
    {"LIB_LOAD", TRANS, 1, {"III", nullptr}, nullptr},
    {"LIB_IMPORT", TRANS, 1, {"III", nullptr}, nullptr},
    {"LIB_EXPORT", TRANS, 1, {"III", nullptr}, nullptr},
};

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

plist *Request::list(int i) const { return i < argc && types[i] == DTS_LIST ? static_cast<plist *>(values[i]) : nullptr; }

unsigned service_bit(std::string_view service) {
  for (const ServiceName &s : SERVICES)
    if (s.name == service) return s.bit;
  return 0;
}

const Row *find_row(std::string_view name) {
  for (const Row &row : ROWS)
    if (name == row.name) return &row;
  return nullptr;
}

const Row *rows_begin() { return std::begin(ROWS); }
const Row *rows_end() { return std::end(ROWS); }

std::string_view shape_mismatch(const Row &row, int version, int argc, const int *types, char *buffer, int size) {
  if (version != row.version) {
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
