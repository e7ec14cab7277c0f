// Machine information of okuadmin: the system and the processor architecture of
// this host, the answer that no management information exists here, and two small
// helpers for commands and reads that other platforms' builds use.
#pragma once
#include <sys/types.h>

#include <cstddef>

struct pacx;
struct plist;

// OKUADMIN_GET_MACHINE_INFO and OKUADMIN_WMI_GET (handler contract of the frame).
int get_machine_info(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
int get_wmi_info(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);

// Adds "System" (sysname and release) and then "Archi" (machine) at the head of the
// list; a failing uname adds nothing. -1, or 0 when an element cannot be added.
int add_system_to_plist(plist *list);
// Memory and processors are not reported on this platform: log it, add nothing. -1.
int add_ram_to_plist(plist *list);
int add_cpu_to_plist(plist *list);

// The uname the machine information asks; tests put a failing one in its place.
struct utsname;
extern int (*okuadmin_uname)(struct utsname *);

// Runs the command through the shell with the private environment and leaves its
// output, without the final line end, as a text in buf. -1, or 0 when the command
// cannot be started, its output cannot be read or does not fit (size bytes or more).
int get_result_from_cmd(const char *command, char *buf, int size);

// read(2), again while a signal interrupts it; 0 at once for a length of 0.
ssize_t safe_read(int fd, void *buf, size_t len);
