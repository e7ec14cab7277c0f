// The stand-in's journal beyond the plain load: lines filtered by expression, month
// and verbosity level, the months kept, the message catalogue (state file
// "jrnlmsgs": SECTION_NAME, ERR_CODE, MSG, CUR_LEVEL, DEF_LEVEL, seeded when absent)
// with its levels, and the lines that a completed backup writes.
#pragma once
#include <ctime>
#include <string>

#include "standins/backup_server/rows.h"

struct plist_elem;

// The month a request asks for as the journal lines carry it: 0 is the current month.
std::string journal_month(int asked);
// JRNL_LOAD_LOG_WITH_LEVEL: (month, 0 for the current one; expression; level). A
// line shows when its message's current level (8 for a code without catalogue
// entry) is at most the level asked.
Reply journal_with_level(const Request &req);
// JRNL_LIST_LOG: one element per month the journal holds lines of (MONTH).
Reply journal_months(const Request &req);
// JRNL_LIST_MSGS: (1, 0) the sections; (flag, 1, section) its messages; (0, 2,
// code) the message of that code.
Reply journal_messages(const Request &req);
// JRNL_SET_LEVEL: (section, code, level) sets the message's CUR_LEVEL.
Reply journal_set_level(const Request &req);

// A journal line of the state: NAME, then each CONT in order (a state file's line
// holds less than a kilobyte, journal lines may be longer).
std::string journal_text(plist_elem *line);
// The journal line of a message in the server's layout; the session in decimal.
std::string journal_line(std::time_t when, char kind, const char *code, char level, unsigned long session,
                         const std::string &text);
// Appends the lines of a backup that ended (its id in hexadecimal) to the journal;
// the state lock is held. False when the journal cannot be written.
bool journal_backup_ended(const std::string &bksid_hex);
