// The journal: the per-application file of user-visible events, shared by every
// process of the application. Each line is written under the exclusive lock of the
// journal's lock file; at a change of month the first writer moves the journal to
// the month's archive "<application>_MM.jl2" and the others leave it there.
#pragma once
#include <cstdio>

// Journal state, process-wide.
extern char *jrnl_file;        // journal file name (a copy), null before jrnl_init
extern FILE *jrnl_fp;          // journal stream while a line is written
extern char cur_month[3];      // month ("01".."12") of this process's last write
extern int jrnl_fdlock;        // journal lock file descriptor, -1 until opened
extern char *jrnl_file2;       // duplicate file name (a copy), or null
extern FILE *jrnl_fp2;         // duplicate stream while a line is written
extern int dodup;              // non-zero: lines also go to the duplicate file
extern unsigned Gsess_id;      // session id printed in every line, 0 until set
extern char journal_type[2];   // journal class of the transport's own lines, "N"
// When a program sets it, the connection recovery writes its journal lines
// through it; null at start.
extern int (*pfnjrnl_add)(char type, int module, int msgnum, char jclass, const char *format,
                          ...);

// Sets the journal name (<prefix>JRNLFILE when set and not empty, else
// <dirapplic>/<nomapplic>.jl2), moves a journal last changed in another month to
// that month's archive, and opens the lock file. -1, or 0 with errstr set ("Can't
// find lock file"). Does its work once per process and answers -1 afterwards.
int jrnl_init(const char *prefix);

// Writes the line "A <date> <type><module on 3 digits><msgnum on 5 digits>
// <jclass><session id> <text>" under the journal's lock, archiving the journal
// first when the month changed since this process last wrote. The text is the
// format (cut at 1024 characters, line ends made blanks, a final one dropped)
// applied to the arguments, cut at 1023 characters; line ends coming from the
// arguments become blanks too. -1, or 0 when the line could not be written.
__attribute__((format(printf, 5, 6))) int oku_jrnl(char type, int module, int msgnum,
                                                    char jclass, const char *format, ...);

// Sets the session id of later lines.
void open_session(unsigned sess_id);
// Every later line also goes to `file` (a copy of the name is kept).
void dup_jrnl(const char *file);
// Ends the duplicate writing and frees the name.
void stop_dup_jrnl();
// The journal file name (null before jrnl_init and after jrnl_end).
char *get_jrnl_file();
// Frees the journal file name.
void jrnl_end();

// Opens a journal file for appending and reading into jrnl_fp (jrnl_open) or *fp
// (jrnl_open2); when that is refused, for appending only. A file created here
// gets mode 0644. -1, or 0 with a warning in the log.
int jrnl_open(const char *file);
int jrnl_open2(const char *file, FILE **fp);
// Close jrnl_fp (jrnl_close) or *fp (jrnl_close2) and clear it.
void jrnl_close();
void jrnl_close2(FILE **fp);

// The journal's lock file <dirapplic>/<name>.lck, mode 0644: opened once
// (-1, or 0 when it cannot be opened); exclusive lock taken (retried only when a
// signal interrupts the wait) and released, -1, or 0 on failure. Wait and release
// answer -1 and do nothing while the lock file is not open.
int semjrnl_init(const char *name);
int semjrnl_wait();
int semjrnl_signal();
