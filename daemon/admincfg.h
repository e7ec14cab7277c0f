// The admin server in the daemon's settings: moving this host to another admin
// server rewrites the ADMINSERVER line of "okumend.cfg" through a temporary file, or
// writes "admin.cfg" when the settings have no such line and that file exists, and
// makes sure the settings as the transport reads them now name the new server.
#pragma once
#include <cstdint>

#include "nlp/nlpsettings.h"  // valid_server_name, ADMIN_NAME_MAX

// The temporary file beside the settings file: its path with everything from the last
// "." (wherever it lies) replaced by ".tmp", or ".tmp" appended without a ".". Into
// out (size bytes); -1, or 0 when it does not fit.
int cfg_tmpname(const char *path, char *out, int size);

// Moves the settings to the new server (a name valid_server_name accepts). Every line
// of "okumend.cfg" is copied unchanged except the lines that set ADMINSERVER to a
// double-quoted value of at most 127 characters, each replaced by "ADMINSERVER\t
// \"<name>\"\t\t# Modified dynamically"; without such a line, "admin.cfg" receives the
// name and a line feed when it exists (servliname then takes the name), else the line
// "ADMINSERVER\t\"<name>\"\t\t# Added dynamically" is added at the end. The new
// settings replace the file (mode 0644) only when the admin server they give together
// with "admin.cfg", read as the transport reads them at start-up, is the new name;
// otherwise "admin.cfg" and servliname are put back as they were.
// -1 done. 0 with *err: 21 the line pattern did not compile, 22 "okumend.cfg" cannot
// be opened, 30 the temporary file cannot be made or cannot replace the settings;
// 0 with *err untouched for a name that is not valid, a path of "admin.cfg" that does
// not fit, or settings that would still name another server. No temporary file is
// left behind after a failure.
int rewritecfg(const char *name, std::uint16_t *err);
