// What the stand-in answers the console's restore road beyond the restore starts
// and listings: the drives that can take a tape for a restore's drive question.
#pragma once
#include "standins/backup_server/rows.h"

// TP_COMP_DRIVE (a tape id): every drive (DRVID, NAME), the tape's label as the
// list-level LABEL when the tape is known.
Reply tp_comp_drive(const Request &req);
