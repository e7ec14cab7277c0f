// What the stand-in answers the console's restore road beyond the restore starts
// and listings: the drives that can take a tape for a restore's drive question,
// the paths a backup stored (the file "stored": FULLNAME, TPID, BKSID, BKDATE) and
// the versions of one of them.
#pragma once
#include "standins/backup_server/rows.h"

struct plist;
struct plist_elem;

// TP_COMP_DRIVE (a tape id): every drive (DRVID, NAME), the tape's label as the
// list-level LABEL when the tape is known.
Reply tp_comp_drive(const Request &req);

// The element's properties of a stored record as its version: BKDATE, BKSID, NOM
// and what the local file (the path after the host's ":") tells, else a plain file
// of size 0, with the LABEL of its tape. False when memory runs out.
bool stored_version(plist_elem *v, plist_elem *stored, plist *tapes);

// CPT_LIST_ONE: with the name alone (okuc) the navigation entry of the name; with a
// list too (the console) the versions the backups stored under that name ("host:/a"
// and "host!file:/a" being the same name), newest
// first: BKDATE, BKSID, NOM, TYPE ("f", "d" or "S" with LINK), MODE, UID, GID,
// FSIZE in hexadecimal, MDATE (from the local path when it exists), LABEL of the
// tape and the segments. Status 0 with an empty list when there is none.
Reply cpt_list_one(const Request &req);

// A backup that ended: its savepack's paths (entries other than OBJECT) enter the
// stored paths on the job's tape. The state lock is held; false when the state
// cannot be written.
bool store_backup_paths(plist_elem *job);
