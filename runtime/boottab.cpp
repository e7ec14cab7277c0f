#include "runtime/boottab.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/prefs.h"
#include "runtime/safefile.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"

// Log module of the boot table.
static constexpr int BOOT_MODULE = 71;

static const char TABLE_NAME[] = "okuml:boottable";
static const char ENTRY_NAME[] = "okuml:bootentry";

// Each lock attempt waits this long; an attempt that finds the file busy is
// repeated up to LOCK_TRIES attempts in all.
static constexpr int LOCK_WAIT_MS = 2000;
static constexpr int LOCK_TRIES = 5;

static constexpr int PRIO_MIN = -1000;
static constexpr int PRIO_MAX = 1000;
static constexpr int PRIO_DEFAULT = 50;

// Sets the lock type on the whole file under the attempt rule above: 1 done, 0 not.
static int lock_table(FILE *fp, int type) {
  for (int i = 0; i < LOCK_TRIES; i++) {
    int r = tolock(fileno(fp), type, LOCK_WAIT_MS);
    if (r == -1) return 1;
    if (r != -2) return 0;
  }
  return 0;
}

// Write-locks the session's open file; when that fails, logs it and closes the
// file. 1 locked, 0 closed.
static int lock_or_close(boot_session *s) {
  if (lock_table(s->fp, F_WRLCK)) return 1;
  OKU_LOG(10, BOOT_MODULE, 20, "couldn't lock okuboot file");
  fclose(s->fp);
  s->fp = nullptr;
  return 0;
}

static int is_named_element(okuml_node *node, const char *name) {
  if (!okuml_node_is_element(node)) return 0;
  const char *n = okuml_node_get_name(node);
  return n && strcmp(n, name) == 0;
}

// 1 when the decoded value of the entry's attribute equals the text.
static int attr_equals(okuml_node *entry, const char *attr, const char *text) {
  char *v = okuml_node_get_attr_value(entry, attr);
  int same = v && strcmp(v, text) == 0;
  xmfree(v);
  return same;
}

// The first entry of the table whose attribute key equals key_value and whose id
// equals id. The table's nodes are walked and the decoded values compared, so that
// no text of a caller ever becomes part of a query.
static okuml_node *find_entry(okuml_doc *doc, const char *key, const char *key_value,
                              const char *id) {
  for (okuml_node *top = okuml_node_get_first_child(okuml_get_document(doc)); top;
       top = okuml_node_get_next(top)) {
    if (!is_named_element(top, TABLE_NAME)) continue;
    for (okuml_node *e = okuml_node_get_first_child(top); e; e = okuml_node_get_next(e))
      if (is_named_element(e, ENTRY_NAME) && attr_equals(e, key, key_value) &&
          attr_equals(e, "id", id))
        return e;
  }
  return nullptr;
}

static int count_elements(okuml_node *node) {
  int n = 0;
  for (okuml_node *c = okuml_node_get_first_child(node); c; c = okuml_node_get_next(c))
    if (okuml_node_is_element(c)) n++;
  return n;
}

// Opens the table file (never through a symbolic link) as the session's stream.
// 1, or 0 with errno set (ENOENT: no file).
static int open_table_file(boot_session *s, int flags) {
  int fd = safe_open(s->path, flags, 0600);
  s->fp = fd >= 0 ? fdopen(fd, "r+") : nullptr;
  if (s->fp) return 1;
  int e = errno;
  if (fd >= 0) close(fd);
  errno = e;
  return 0;
}

// True when the session's open file is still the one at the path: a session that
// rewrote the table renamed a new file over it while this one waited for the lock,
// and the new one must then be opened and locked instead.
static bool still_at_path(boot_session *s) {
  struct stat open_st, path_st;
  return fstat(fileno(s->fp), &open_st) == 0 && lstat(s->path, &path_st) == 0 &&
         open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
}

// Opens the table file and write-locks it (one write lock from the start: a read lock
// converted later would let two sessions that both hold read locks wait for each
// other), again when a session renamed a new table over it meanwhile. With O_CREAT a
// file made here gets mode 0600 whatever the umask. 1 open and locked; 0 the lock
// failed (logged, closed); -1 the file could not be opened (errno kept).
static int open_locked(boot_session *s, int flags) {
  for (int tries = 1;; ++tries) {
    if (!open_table_file(s, flags)) return -1;
    if ((flags & O_CREAT) && fchmod(fileno(s->fp), 0600) != 0) {
      fclose(s->fp);
      s->fp = nullptr;
      return -1;
    }
    if (!lock_or_close(s)) return 0;
    if (still_at_path(s)) return 1;
    boot_close_free_file(s);
    if (tries == LOCK_TRIES) {
      OKU_LOG(10, BOOT_MODULE, 20, "couldn't lock okuboot file");
      return 0;
    }
  }
}

boot_session *boot_init() {
  char buf[1024];
  const char *path = nlppref("OKUBOOTFILE");
  if (!path || !*path) {
    if (!dirvusk || !*dirvusk) return nullptr;
    int n = snprintf(buf, sizeof buf, "%s%c%s%c%s", dirvusk, '/', "okuboot", '/', "okuboot.cf");
    if (n < 0 || n >= (int)sizeof buf) return nullptr;
    path = buf;
  }
  auto *s = static_cast<boot_session *>(oku_malloc(sizeof(boot_session)));
  if (!s) return nullptr;
  s->path = merge_str(path, nullptr);
  s->fp = nullptr;
  s->doc = nullptr;
  if (!s->path) {
    xmfree(s);
    return nullptr;
  }
  OKU_LOG(50, BOOT_MODULE, 10, "okuboot file is: %s", s->path);
  return s;
}

int boot_open_lock_read_table(boot_session *s) {
  if (!s) return 0;
  if (s->fp) boot_close_free_file(s);
  delete_okuml(s->doc);
  s->doc = new_okuml();
  if (!s->doc) return 0;

  int r = open_locked(s, O_RDWR);
  if (r < 0 && errno == ENOENT) {
    errno = 0;
    okuml_add_elem(s->doc, TABLE_NAME);
    OKU_LOG(40, BOOT_MODULE, 20, "Warning; okuboot file doesn't exist yet");
    return 1;
  }
  if (r < 0) OKU_LOG(10, BOOT_MODULE, 20, "couldn't open okuboot file");
  if (r <= 0) return 0;
  // An empty file is left when a session that created it could not write it (a
  // failed lock, a crash): it holds no entry and reads as an empty table.
  struct stat st;
  if (fstat(fileno(s->fp), &st) == 0 && st.st_size == 0) {
    okuml_add_elem(s->doc, TABLE_NAME);
    return 1;
  }
  if (okuml_read_stream(s->doc, s->fp) != 0) {
    OKU_LOG(10, BOOT_MODULE, 20, "couldn't parse okuboot file");
    boot_close_free_file(s);
    return 0;
  }
  return 1;
}

int boot_close_free_file(boot_session *s) {
  if (!s) return 0;
  if (!s->fp) return 1;
  // The data goes to the file before the lock is released, so that the next
  // session never reads a table that is still being written.
  int ok = fflush(s->fp) == 0;
  int unlocked = lock_table(s->fp, F_UNLCK);
  if (!unlocked) OKU_LOG(20, BOOT_MODULE, 30, "couldn't unlock okuboot file");
  if (fclose(s->fp) != 0) ok = 0;
  s->fp = nullptr;
  if (!ok) OKU_LOG(10, BOOT_MODULE, 30, "couldn't write okuboot file");
  return ok;
}

void boot_free_session(boot_session *s) {
  if (!s) return;
  if (s->fp) boot_close_free_file(s);
  delete_okuml(s->doc);
  xmfree(s->path);
  xmfree(s);
}

okuml_node *boot_get_xml_list(boot_session *s) {
  if (!s || !s->doc) return nullptr;
  for (okuml_node *top = okuml_node_get_first_child(okuml_get_document(s->doc)); top;
       top = okuml_node_get_next(top))
    if (okuml_node_is_element(top)) return top;
  return okuml_add_elem(s->doc, TABLE_NAME);
}

boot_entry *boot_add_entry(boot_session *s) {
  return okuml_node_add_elem(boot_get_xml_list(s), ENTRY_NAME);
}

int boot_delete_entry(boot_entry *entry) {
  if (!okuml_node_is_element(entry)) return 0;
  okuml_node_rm(entry);
  return 1;
}

// Both searches log the query in the path form readers of the log know; the
// search itself never builds a query from the texts.
static boot_entry *search(boot_session *s, const char *key, const char *key_value,
                          const char *id) {
  if (!s || !s->doc || !key_value || !id) return nullptr;
  if (nl_logon(60)) {
    char expr[2048];
    snprintf(expr, sizeof expr, "/%s/%s[@%s=\"%s\"][@%s=\"%s\"]", TABLE_NAME, ENTRY_NAME, key,
             key_value, "id", id);
    OKU_LOG(60, BOOT_MODULE, 40, "XPATH is: %s", expr);
  }
  okuml_node *e = find_entry(s->doc, key, key_value, id);
  if (e) OKU_LOG(60, BOOT_MODULE, 40, "found a XML match");
  return e;
}

boot_entry *boot_search_entry(boot_session *s, const char *owner, const char *id) {
  return search(s, "owner", owner, id);
}

boot_entry *boot_search_entry2(boot_session *s, const char *startcmd, const char *id) {
  return search(s, "startcmd", startcmd, id);
}

// A copy of an entry (its attributes with their decoded values, stored again) at
// the end of the table; 1 done, 0 no memory.
static int copy_entry(okuml_node *table, okuml_node *entry) {
  okuml_node *copy = okuml_node_add_elem(table, ENTRY_NAME);
  if (!copy) return 0;
  for (okuml_node *a = okuml_node_get_first_attr(entry); a; a = okuml_node_get_next(a)) {
    char *v = okuml_node_get_value(a);
    okuml_node *made = okuml_node_add_attr(copy, okuml_node_get_name(a), v ? v : "");
    xmfree(v);
    if (!made) return 0;
  }
  return 1;
}

// The table was absent when the session read it, and another session created the
// file meanwhile: its entries join this session's table (after them), except those
// whose owner and id this session also holds, so that neither session's entries
// are lost. 1 done, 0 the file cannot be read or memory runs out.
static int merge_created_table(boot_session *s) {
  okuml_doc *disk = new_okuml();
  if (!disk) return 0;
  int ok = okuml_read_stream(disk, s->fp) == 0;
  if (!ok) OKU_LOG(10, BOOT_MODULE, 50, "couldn't parse okuboot file");
  okuml_node *table = boot_get_xml_list(s);
  for (okuml_node *top = okuml_node_get_first_child(okuml_get_document(disk)); ok && top;
       top = okuml_node_get_next(top)) {
    if (!is_named_element(top, TABLE_NAME)) continue;
    for (okuml_node *e = okuml_node_get_first_child(top); ok && e; e = okuml_node_get_next(e)) {
      if (!is_named_element(e, ENTRY_NAME)) continue;
      char *owner = okuml_node_get_attr_value(e, "owner");
      char *id = okuml_node_get_attr_value(e, "id");
      bool mine = owner && id && find_entry(s->doc, "owner", owner, id);
      xmfree(owner);
      xmfree(id);
      if (!mine) ok = copy_entry(table, e);
    }
  }
  delete_okuml(disk);
  return ok;
}

// Creates the file (mode 0600) without truncating one that another session may have
// made since this session found none, and write-locks it. 1 done, 0 failure (logged).
static int create_table_file(boot_session *s) {
  OKU_LOG(40, BOOT_MODULE, 50, "creating okuboot file");
  int r = open_locked(s, O_RDWR | O_CREAT);
  if (r < 0) OKU_LOG(10, BOOT_MODULE, 50, "couldn't write okuboot file");
  if (r <= 0) return 0;
  struct stat st;
  if (fstat(fileno(s->fp), &st) != 0 || (st.st_size > 0 && !merge_created_table(s))) {
    boot_close_free_file(s);
    return 0;
  }
  return 1;
}

int boot_write_file(boot_session *s) {
  if (!s || !s->doc) return 0;
  if (!s->fp) {
    if (count_elements(boot_get_xml_list(s)) == 0) return 1;
    if (!create_table_file(s)) return 0;
  }
  // The new table goes to a file beside the old one, renamed over it once complete:
  // a crash leaves one table or the other, and the session keeps its lock on the old
  // file, whose waiters then find the new one at the path.
  OKU_LOG(80, BOOT_MODULE, 50, "erase okuboot file's content");
  file_rewrite w;
  FILE *fp = rewrite_begin(&w, s->path, 0600);
  if (!fp || !okuml_write(s->doc, fp)) {
    rewrite_abort(&w);
    OKU_LOG(10, BOOT_MODULE, 50, "couldn't write okuboot file");
    return 0;
  }
  if (!rewrite_commit(&w)) {
    OKU_LOG(10, BOOT_MODULE, 50, "couldn't write okuboot file");
    return 0;
  }
  OKU_LOG(40, BOOT_MODULE, 50, "normal end");
  return 1;
}

static int set_attr(boot_entry *entry, const char *name, const char *text) {
  if (!okuml_node_is_element(entry) || !text) return 0;
  okuml_node_rm_attr(entry, name);
  return okuml_node_add_attr(entry, name, text) ? 1 : 0;
}

int boot_set_id(boot_entry *e, const char *text) { return set_attr(e, "id", text); }
int boot_set_owner(boot_entry *e, const char *text) { return set_attr(e, "owner", text); }
int boot_set_start_cmd(boot_entry *e, const char *text) { return set_attr(e, "startcmd", text); }
int boot_set_stop_cmd(boot_entry *e, const char *text) { return set_attr(e, "stopcmd", text); }

char *boot_get_id(boot_entry *e) { return okuml_node_get_attr_value(e, "id"); }
char *boot_get_owner(boot_entry *e) { return okuml_node_get_attr_value(e, "owner"); }
char *boot_get_start_cmd(boot_entry *e) { return okuml_node_get_attr_value(e, "startcmd"); }
char *boot_get_stop_cmd(boot_entry *e) { return okuml_node_get_attr_value(e, "stopcmd"); }

static int set_prio(boot_entry *entry, const char *name, int prio) {
  if (prio < PRIO_MIN) prio = PRIO_MIN;
  if (prio > PRIO_MAX) prio = PRIO_MAX;
  char buf[16];
  snprintf(buf, sizeof buf, "%d", prio);
  return set_attr(entry, name, buf);
}

// The stored text read as a decimal number (an out-of-range number saturates).
static int get_prio(boot_entry *entry, const char *name) {
  char *v = okuml_node_get_attr_value(entry, name);
  if (!v) return PRIO_DEFAULT;
  long n = strtol(v, nullptr, 10);
  xmfree(v);
  if (n < INT_MIN) return INT_MIN;
  if (n > INT_MAX) return INT_MAX;
  return (int)n;
}

int boot_set_start_prio(boot_entry *e, int prio) { return set_prio(e, "startprio", prio); }
int boot_set_stop_prio(boot_entry *e, int prio) { return set_prio(e, "stopprio", prio); }
int boot_get_start_prio(boot_entry *e) { return get_prio(e, "startprio"); }
int boot_get_stop_prio(boot_entry *e) { return get_prio(e, "stopprio"); }
