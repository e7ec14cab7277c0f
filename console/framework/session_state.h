// The console's one session with one backup server: which host every request goes
// to, with which login and password hash connections are opened, and which role the
// rights are computed for. Process-wide, read and written from the message loop only.
#pragma once
#include <cstdint>

extern char *global_curhost;    // server host of every request (owned copy)
extern char *Gsession_login;    // login given to every connection
extern char *Gsession_passwd;   // crypt(3) hash of the password, "" for none
extern char *Gsession_role;     // role of the session user; null before a login
extern int32_t Gsession_num;    // session number; 0 until the router's first connection
extern int32_t Gis_clone;       // daemon port of a clone's hand-over, else 0
extern int32_t server_version;  // version of the server of the last new connection
extern int32_t use_portnum;     // -1: the login window shows the daemon port zone
// nlpportnum is the transport's own global (nlp).

// Replaces a session text with a copy of text (null leaves it null); -1, or 0 when
// the copy cannot be made.
int session_set_text(char *&field, const char *text);
