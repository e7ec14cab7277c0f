// The stand-in's client hosts (each known by NAME and NOM) and the user rows beyond the
// login check. The requests on one host's settings, no-backup markers and plug-ins go
// on to that host, as the backup server sends them.
#pragma once
#include "standins/backup_server/rows.h"

Reply server_list(const Request &req);
Reply client_info(const Request &req);
Reply client_add(const Request &req);
Reply client_remove(const Request &req);
// ADMIN_REMOVE_HOST_FROM_INDEX: the host shown under its VNAME, else its NOM.
Reply index_remove(const Request &req);
// INFO_ABOUT: the server's version text as the list-level VERSION.
Reply info_about(const Request &req);
// ADMIN_SET_CLIENT_INFO and ADMIN_SET_CLIENT_CONFIG: the list goes on.
Reply client_set_info(const Request &req);
Reply client_plugins(const Request &req);
Reply client_nobackup(const Request &req);
Reply client_del_nobackup(const Request &req);
// ADMIN_RESTART_OKUMEND: the host's daemon asked to restart itself.
Reply client_restart(const Request &req);
// The plug-in transactions: the values after the host's name go on as they came.
Reply client_plugin(const Request &req);
Reply client_wfp(const Request &req);
