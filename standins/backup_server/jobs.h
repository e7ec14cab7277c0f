// Running jobs of the stand-in: backups, restores, verifications and duplications
// that outlive the connection that started them. A job lives in the state file
// "jobs" (one element: its id under BKSID, RSTID, VRFID or DUPID, TCPPORT, TAG,
// COMMENT, OWNER, NODE, KEEP_ALIVE, the pending question ASK) with its steps ("job.<id>.steps")
// and display messages ("job.<id>.msgs"). Its steps come from the state file
// "jobscript" (elements STEP "running", "ask" with QUESTION, TAPE and DRIVE, or
// "message" with TEXT, the whole line of the job's latest message), one step per
// state request, each step also setting the statistics it carries (BK_*, NB_DRV,
// NB_FLOW, DRV_INFO, FLOW_*; an "ask" step may name its DRV_NUM and PARAM); without
// that file three
// "running" steps. A job ends when its steps have run out, or, when it runs object
// commands, once they have all ended; never while it has a keep-alive mark. A backup
// that ends so enters the backup list ("backups", newest first).
#pragma once
#include <string>

#include "standins/backup_server/rows.h"

// OKUBKP_EXEC, OKURST_EXEC, OKURST_EXEC_VERIFY, DUP_DUPLICATE.
Reply job_start(const Request &req);
Reply job_stat(const Request &req);
Reply job_answer(const Request &req);
// OKUBKP_CRUISE: the cruise speed (kilobytes per second, 0 none), reported back as BK_CRUISE.
Reply job_cruise(const Request &req);
Reply job_abort(const Request &req);
Reply job_keep_alive(const Request &req);
Reply job_add_savepack(const Request &req);
Reply job_oplist(const Request &req);
Reply jobs_active(const Request &req);
Reply job_one_active(const Request &req);

// The stored backups and the journal.
Reply backups_list(const Request &req);
Reply backups_by_tag(const Request &req);
Reply backups_some(const Request &req);
Reply journal_lines(const Request &req);

// What an object command's runner reports when the command has ended: one command of
// the job fewer, and a message. The state lock is held.
void job_command_ended(const std::string &id, const std::string &message);
// Appends a display message of the job (in the form "<date> <time> I12010360
// <service>: <text>"); the state lock is held.
bool job_message(const std::string &id, const char *service, const std::string &text);
