#include "guikit/gask_val.h"

#include "runtime/log.h"

static constexpr int MODULE = 802;

int init_askval() { return -1; }
int init_askpswd() { return -1; }

int ask_password(int, const char *title, const char *, char *, int, char *password, int password_len,
                 const char *) {
  if (!password) return 0;
  if (password_len > 0) password[0] = '\0';
  OKU_LOG(10, MODULE, 0, "Bad end: %s", title ? title : "<No Message>");
  return 0;
}
