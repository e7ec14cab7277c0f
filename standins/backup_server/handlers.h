// The behaviours of the stand-in's rows; a row without one answers from a scripted
// answer or with status 0 and a message.
#pragma once
#include "standins/backup_server/rows.h"

// USR_VALIDATE and USR_VALIDATE_EXPRESS: the session's login and password value
// against the users file; status 4 on a mismatch, else (0, message, the users with
// NAME and ROLE).
Reply usr_validate(const Request &req);
