/*
 * Holds the session's process-wide values and replaces its texts.
 */
#include "console/framework/session_state.h"

#include "runtime/memory.h"
#include "runtime/strutil.h"

char *global_curhost = nullptr;
char *Gsession_login = nullptr;
char *Gsession_passwd = nullptr;
char *Gsession_role = nullptr;
int32_t Gsession_num = 0;
int32_t Gis_clone = 0;
int32_t server_version = 0;
int32_t use_portnum = 0;

int session_set_text(char *&field, const char *text) {
  char *copy = nullptr;
  // Copying before freeing keeps the old text on failure, and lets text be the field's own value.
  if (text && !(copy = merge_str(text, nullptr))) return 0;
  if (field) xmfree(field);
  field = copy;
  return -1;
}
