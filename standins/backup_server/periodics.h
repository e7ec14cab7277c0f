// The console's periodic backups on the stand-in: a periodic is an element of
// "periodics" (its general information, PRID and PERID the same id) and each of
// its levels an element of "perlevels" keyed by PRID and LEVEL, with the level's
// exception dates in a file of their own; the scheduled runs of "schedule" answered
// by month. Command texts are stored as sent, never run.
#pragma once
#include "standins/backup_server/rows.h"

// PER_CREATE: the periodic from the record, and its first level (LEVEL, "1" when
// absent); a NAME already used is refused.
Reply per_create(const Request &req);
// PER_LIST_ONE version 3: text PRID, INT4 level (0: the general information); the
// record, NB_LEVEL the number of levels stored.
Reply per_list_level(const Request &req);
// PER_MODIFY version 3: the record stored as sent (level 0 or no LEVEL: the
// general information).
Reply per_modify_level(const Request &req);
// PER_REMOVE: the periodic with every level.
Reply per_remove(const Request &req);
// PER_REMOVE_LEVEL: text PRID, INT4 level.
Reply per_remove_level(const Request &req);
// PER_SCHEDULE ("ALL", criteria): the runs of the months the criteria name
// ("yyyymm" words; all runs when it names none), in TIME order.
Reply per_schedule(const Request &req);
