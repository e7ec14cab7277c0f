// Stored objects of the stand-in and the commands that stream them: a backup job
// runs the s_objbk command of each OBJECT element of its savepacks and keeps its
// standard output as the object under the element's FULLNAME ("objects": FULLNAME,
// BKSID, BKDATE, DATA, s_objrst, TPID; newest first); a restore job runs the
// recorded s_objrst command with the stored bytes on its standard input. Command
// lines are split at blanks and executed directly, never through a shell, and only
// programs under the product's "bin" directory are run.
// Navigation maps this host's object tree: "<host>:/okuc_obj/<tree>" (or the
// composites' "<host><tree>") lists the objects under "<host><tree>/", and
// "<host>:/okuc_obj/<tree>/<name>" the backups holding one of them; any other path
// lists the seeded entries of "nav" whose PATH is that path, as does an object tree
// before its objects; a path that neither answers lists the tree of what the backups
// stored (browse.h).
#pragma once
#include <string>
#include <vector>

#include "standins/backup_server/rows.h"

struct plist;
struct plist_elem;

// A command line split at blanks; empty when it holds no word.
std::vector<std::string> split_command(const std::string &line);
// The program of a command when it lies under the product's "bin" directory (its
// real path), else "" with the reason in why.
std::string allowed_program(const std::string &program, std::string &why);

// Starts the object commands of a backup job (its element in "jobs", whose COMMANDS,
// PGIDS and OBJECTS it updates) for every OBJECT element of the savepack's entries;
// the number started. Refusals go to the job's messages. The state lock is held.
int start_backup_objects(plist_elem *job, plist *entries);
// Starts the restore commands of the stored objects whose FULLNAME an element of the
// restore description names; the number started. The state lock is held.
int start_restore_objects(plist_elem *job, plist *description);
// Ends the job's running commands (their process groups, kept in the job's PGIDS).
void stop_object_commands(const std::string &pgids);

Reply nav_list(const Request &req);
Reply nav_list_one(const Request &req);
Reply rst_list_tape(const Request &req);
Reply rst_list_files(const Request &req);
