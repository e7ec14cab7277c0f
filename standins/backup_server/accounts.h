// The stand-in's client hosts (each known by NAME and NOM), their settings, no-backup
// entries and plug-in documents, and the user rows beyond the login check.
#pragma once
#include "standins/backup_server/rows.h"

Reply server_list(const Request &req);
Reply client_info(const Request &req);
Reply client_add(const Request &req);
Reply client_remove(const Request &req);
Reply client_set_info(const Request &req);
Reply client_plugins(const Request &req);
Reply client_nobackup(const Request &req);
Reply client_del_nobackup(const Request &req);
