// Machine information transactions and their helpers.
#include "adminsvc/machineinfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "acx/server.h"
#include "adminsvc/adminframe.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/syshelp.h"

// Reports the system name, release and machine type of this host as NAME / VALUE elements, and
// offers helpers to capture a command's output and to read a descriptor. The steps of
// get_machine_info are chained on nonzero results, so a step that has nothing to report returns -1
// to let the next one run.
static constexpr int MODULE = 5701;

// add_system_to_plist calls uname through this pointer, so another function can be put in its
// place.
int (*okuadmin_uname)(struct utsname *) = ::uname;

// One NAME / VALUE element at the head of the list. -1 or 0.
static int add_pair(plist *list, const char *name, const char *value) {
  plist_elem *e = xaddelem(list);
  return e && xmodprop(e, "NAME", name) && xmodprop(e, "VALUE", value) ? -1 : 0;
}

int add_system_to_plist(plist *list) {
  struct utsname u {};
  if (okuadmin_uname(&u) != 0) {
    OKU_LOG(10, MODULE, 10, "uname() error: %d", errno);
    // Success without elements: a 0 here would fail the whole transaction.
    return -1;
  }
  // Room for both texts, the space and the end: with the 65-byte fields of Linux, 132 bytes for at
  // most 64 + 1 + 64 + 1 = 130.
  char system[2 * sizeof u.sysname + 2];
  std::snprintf(system, sizeof system, "%s %s", u.sysname, u.release);
  return add_pair(list, "System", system) && add_pair(list, "Archi", u.machine) ? -1 : 0;
}

int add_ram_to_plist(plist *) {
  OKU_LOG(10, MODULE, 11, "Not supported by this platform");
  return -1;
}

int add_cpu_to_plist(plist *) {
  OKU_LOG(10, MODULE, 12, "Not supported by this platform");
  return -1;
}

int get_machine_info(pacx *acx, int, void **, int *, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, true, [](err_obj *err, plist *list) {
    return add_system_to_plist(list) && add_ram_to_plist(list) && add_cpu_to_plist(list) && okuadmin_raise(err, 0);
  });
}

int get_wmi_info(pacx *acx, int, void **, int *, int, const char *name, int) {
  // No query is made: message 39 is the whole answer.
  return okuadmin_handle(acx, name, __func__, MODULE, false,
                         [](err_obj *err, plist *) { return okuadmin_raise(err, 39) != 0; });
}

int get_result_from_cmd(const char *command, char *buf, int size) {
  OKU_LOG_FUNCTION();
  auto bad_end = [] {
    OKU_LOG(10, MODULE, 29, "Bad end");
    return 0;
  };
  if (!command || !buf || size <= 0) return bad_end();
  std::FILE *f = mypopen(command, "r");
  if (!f) {
    OKU_LOG(10, MODULE, 20, "mypopen() error: %d", errno);
    return bad_end();
  }
  // Asks for the full size so that output which leaves no room for the end shows up as n == size.
  // With size 8, seven bytes fit and eight are refused.
  size_t n = std::fread(buf, 1, static_cast<size_t>(size), f);
  bool failed = std::ferror(f) != 0;
  // Saved before mypclose, which may change errno.
  int read_errno = errno;
  mypclose(f);
  if (failed) {
    OKU_LOG(10, MODULE, 21, "Error '%d'", read_errno);
    return bad_end();
  }
  // Room is needed for the end of the text too.
  if (n >= static_cast<size_t>(size)) {
    OKU_LOG(10, MODULE, 22, "End of file not reached (the buffer is probably too small)");
    return bad_end();
  }
  buf[n] = '\0';
  // Drops one line end at most; the test of n keeps empty output from indexing before the buffer.
  if (n > 0 && buf[n - 1] == '\n') buf[n - 1] = '\0';
  return -1;
}

// Repeats a read interrupted by a signal. The result may still be shorter than len, 0 at the end
// of the file, or -1 with errno set.
ssize_t safe_read(int fd, void *buf, size_t len) {
  if (len == 0) return 0;
  ssize_t n;
  do n = ::read(fd, buf, len);
  while (n < 0 && errno == EINTR);
  return n;
}

// -1 when both names are registered; a failure of the first leaves the second untried.
int okuadmin_machine_info_dcl() {
  return acx_add_trans("OKUADMIN_GET_MACHINE_INFO", get_machine_info, 1) &&
                 acx_add_trans("OKUADMIN_WMI_GET", get_wmi_info, 1)
             ? -1
             : 0;
}
