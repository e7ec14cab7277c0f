// Boot table: the XML file that lists, for every service that must run while the
// host is up, its start and stop commands with a priority each. A session opens,
// write-locks, reads, searches, changes and writes the table; every user of the
// file goes through it, so all of them share one locking discipline.
// Unlike the rest of the library, results are 1 for success and 0 for failure.
#pragma once
#include <cstdio>

#include "runtime/xmldoc.h"

// One use of the table: the file path (own copy), the open and locked stream of
// the file (null while it is not open) and the document holding the table (null
// before the first read).
struct boot_session {
  char *path;
  FILE *fp;
  okuml_doc *doc;
};

// An entry of the table: an "okuml:bootentry" element of the session's document.
typedef okuml_node boot_entry;

// A new session for the table file: the preference OKUBOOTFILE, else
// <product directory>/okuboot/okuboot.cf. No file is opened. Null when no path can
// be formed (no preference and no product directory) or memory runs out.
boot_session *boot_init();

// Makes a new document in the session, opens the file for reading and writing,
// write-locks it (5 attempts of 2 seconds) and reads it. 1 when the table is read
// and the file stays open and locked, or when the file does not exist yet (the
// document then holds an empty table and no file is open); 0 on any other failure
// (the file is closed again).
int boot_open_lock_read_table(boot_session *session);

// When a file is open: flushes it, unlocks it, closes it and forgets the stream.
// 1 done (also when no file was open), 0 for a null session or when the data could
// not be flushed.
int boot_close_free_file(boot_session *session);

// Frees the document, the path and the session; a file still open is closed first.
void boot_free_session(boot_session *session);

// The table element "okuml:boottable" (the first element at the top of the
// document), added when there is none; null for a session without a document.
okuml_node *boot_get_xml_list(boot_session *session);

// Appends a new empty entry to the table and returns it; null on failure.
boot_entry *boot_add_entry(boot_session *session);

// Removes the entry from the table: 1, or 0 for null or a node that is no element.
int boot_delete_entry(boot_entry *entry);

// The first entry whose "owner" (boot_search_entry) or "startcmd"
// (boot_search_entry2) and "id" equal the given texts, compared with the decoded
// attribute values; null when a text is null or nothing matches.
boot_entry *boot_search_entry(boot_session *session, const char *owner, const char *id);
boot_entry *boot_search_entry2(boot_session *session, const char *startcmd, const char *id);

// Writes the document as the file's new content (created with mode 0600 when the
// table was absent; an empty table never creates it): written to a temporary file
// beside it with the old file's mode (and owner, for the super-user), flushed, and
// renamed over it; the session stays locked until boot_close_free_file. The table
// file is never opened through a symbolic link (logged, failure). 1 ok, 0 failure.
int boot_write_file(boot_session *session);

// Remove the attribute, then append it with the new value (stored entity-encoded).
// 1 done, 0 for a bad entry, a null text or exhausted memory.
int boot_set_id(boot_entry *entry, const char *text);
int boot_set_owner(boot_entry *entry, const char *text);
int boot_set_start_cmd(boot_entry *entry, const char *text);
int boot_set_stop_cmd(boot_entry *entry, const char *text);

// Decoded copy of the attribute's value (caller frees with xmfree), null when absent.
char *boot_get_id(boot_entry *entry);
char *boot_get_owner(boot_entry *entry);
char *boot_get_start_cmd(boot_entry *entry);
char *boot_get_stop_cmd(boot_entry *entry);

// Clamp the priority to -1000..1000 and store it as "%d": 1 done, 0 failure.
int boot_set_start_prio(boot_entry *entry, int prio);
int boot_set_stop_prio(boot_entry *entry, int prio);
// The stored priority as a decimal number; 50 when absent.
int boot_get_start_prio(boot_entry *entry);
int boot_get_stop_prio(boot_entry *entry);
