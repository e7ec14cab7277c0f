// okuboot: run by the super-user at system start ("start") and stop ("stop"); runs
// the start or stop commands of the boot table through the shell, one after the
// other, in ascending order of their priority.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/boottab.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"
#include "runtime/version.h"
#include "runtime/xmldoc.h"

// Log module of the boot program.
static constexpr int OKUBOOT_MODULE = 70;

static const char USAGE_LINE[] = "Usage: okuboot start|stop\n";

// ---- Program hooks: the library's fault reports are not printed ----

void pspace(const char *) {}

void xspace(const char *text, const char *) { pspace(text); }

void usage() {
  fputs(USAGE_LINE, stdout);
  myexit(0);
}

void myexit(int status) { exit(status); }

// ---- Commands ----

// A new text for a command that begins with "$NAME/": the value of NAME from the
// environment joined to the rest (from that "/" on) by exactly one "/". Null when
// the command is to run unchanged: no leading "$", no "/", NAME not set, or no memory.
static char *okuboot_bin_pathname(const char *cmd) {
  if (!cmd || cmd[0] != '$') return nullptr;
  const char *slash = strchr(cmd, '/');
  if (!slash) return nullptr;
  size_t namelen = slash - cmd - 1;
  char *name = static_cast<char *>(oku_malloc(namelen + 1));
  if (!name) return nullptr;
  memcpy(name, cmd + 1, namelen);
  name[namelen] = '\0';
  const char *value = mygetenv(name);
  xmfree(name);
  if (!value) return nullptr;
  size_t vlen = strlen(value);
  const char *rest = (vlen > 0 && value[vlen - 1] == '/') ? slash + 1 : slash;
  size_t rlen = strlen(rest);
  char *out = static_cast<char *>(oku_malloc(vlen + rlen + 1));
  if (!out) return nullptr;
  memcpy(out, value, vlen);
  memcpy(out + vlen, rest, rlen + 1);
  return out;
}

// Orders two entries by ascending priority as prio reads it.
template <int (*prio)(boot_entry *)>
static int sort_by_prio(const void *a, const void *b) {
  int pa = prio(*static_cast<okuml_node *const *>(a)), pb = prio(*static_cast<okuml_node *const *>(b));
  return (pa > pb) - (pa < pb);
}

// What differs between a start run and a stop run.
struct BootRun {
  const char *word;  // "start" or "stop", as the log lines say it
  int (*cmp)(const void *, const void *);  // the order the entries run in
  char *(*command)(boot_entry *);
};

static const BootRun START_RUN = {"start", sort_by_prio<boot_get_start_prio>, boot_get_start_cmd};
static const BootRun STOP_RUN = {"stop", sort_by_prio<boot_get_stop_prio>, boot_get_stop_cmd};

// The table's commands run as the super-user, so its file must be the super-user's
// and writable by nobody else. 1 when it may be used (or there is no file), else 0
// with the reason logged.
static int table_is_trusted(boot_session *s) {
  if (!s->fp) return 1;
  struct stat st;
  if (fstat(fileno(s->fp), &st) != 0) {
    OKU_LOG(10, OKUBOOT_MODULE, 30, "couldn't check okuboot file %s", s->path);
    return 0;
  }
  if (st.st_uid != 0) {
    OKU_LOG(10, OKUBOOT_MODULE, 30, "okuboot file %s is not owned by the super-user (uid %ld)",
            s->path, (long)st.st_uid);
    return 0;
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    OKU_LOG(10, OKUBOOT_MODULE, 30, "okuboot file %s is writable by group or others (mode %04o)",
            s->path, (unsigned)(st.st_mode & 07777));
    return 0;
  }
  return 1;
}

// Runs one command of an entry; an entry without one is skipped.
static void run_entry(boot_entry *entry, const BootRun &run) {
  char *cmd = run.command(entry);
  if (!cmd) {
    OKU_LOG(20, OKUBOOT_MODULE, 50, "%s command not found", run.word);
    return;
  }
  char *expanded = okuboot_bin_pathname(cmd);
  int status = myspecialsystem(expanded ? expanded : cmd);
  OKU_LOG(20, OKUBOOT_MODULE, 60, "The %s command `%s' returned %d", run.word, cmd, status);
  xmfree(expanded);
  xmfree(cmd);
}

// One pass over the table: 0 when the commands were run, 1 when the table could not
// be prepared, read or trusted (nothing runs then).
static int okuboot_run(const BootRun &run) {
  boot_session *s = boot_init();
  if (!s) {
    OKU_LOG(10, OKUBOOT_MODULE, 10, "couldn't init okuboot service");
    return 1;
  }
  if (!boot_open_lock_read_table(s)) {
    OKU_LOG(10, OKUBOOT_MODULE, 20, "couldn't open or get lock of okuboot file");
    boot_free_session(s);
    return 1;
  }
  if (!table_is_trusted(s)) {
    boot_free_session(s);
    return 1;
  }
  // The table is worked on in memory: the file is free while the commands run.
  boot_close_free_file(s);

  okuml_node *table = boot_get_xml_list(s);
  okuml_node_sort(table, run.cmp);
  OKU_LOG(40, OKUBOOT_MODULE, 40, "okuboot will now %s services", run.word);
  // Only elements are entries: comments and text between them are not.
  for (okuml_node *e = okuml_node_get_first_child(table); e; e = okuml_node_get_next(e))
    if (okuml_node_is_element(e)) run_entry(e, run);
  boot_free_session(s);
  return 0;
}

// The accepted first words, each compared as a whole.
static const struct {
  const char *word;
  const BootRun *run;
} WORDS[] = {
    {"start", &START_RUN}, {"-start", &START_RUN}, {"--start", &START_RUN},
    {"stop", &STOP_RUN},   {"-stop", &STOP_RUN},   {"--stop", &STOP_RUN},
};

int main(int argc, char **argv, char **envp) {
  if (geteuid() != 0) {
    fputs("To use this program, you should be super user\n", stdout);
    return 1;
  }
  myenviron = envp;
  nlargs(argc, argv, oku_version, "okuboot: Okumen boot program");
  // A set-up that fails leaves the table unreachable: boot_init then reports it.
  inienv("OKUBOOT", "okuboot", "okuboot");
  if (argc >= 2)
    for (const auto &w : WORDS)
      if (strcmp(argv[1], w.word) == 0) return okuboot_run(*w.run);
  fputs(USAGE_LINE, stdout);
  return 0;
}
