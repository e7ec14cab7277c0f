// The live file tree of a client host that the stand-in relays to, as the navigator
// lists it through "<host>!file:<path>": the host's directories with their no-backup
// state, read where the host keeps them.
#pragma once
#include "standins/backup_server/rows.h"

// The listing of the navigator path at value 1 when it names the file plug-in of a
// listed client host with a daemon port on this machine: true with the reply set
// (the volume "/" at the plug-in itself; below it the directory's entries, NOM and
// ISDIR: "d" a directory, "n" one that holds a no-backup marker, "m" one the host
// excludes outright, "S"/"D" links, "NON" other files; directories only when value 3
// is "1"); false for any other path or host, which the stored listing answers.
bool relayed_host_files(const Request &req, Reply &reply);
