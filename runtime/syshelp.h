// System helpers: what the library and the programs use instead of calling the
// system directly: shell commands and command pipes run with the private
// environment, path making and normalising, user look-ups, a tree walk with a
// bounded number of open directories, and a record lock with a time-out.
#pragma once
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>

// ---- Commands and signals ----

// Runs "/bin/sh -c command" with the private environment and waits for it.
// Returns its exit status, -2 when a signal ended it, -3 when no child could be made
// ("Fork error" logged). The caller's signal actions and alarm are put back.
int myspecialsystem(const char *command);
// Starts "/bin/sh -c command" with the private environment, its standard output
// ("r") or input ("w") on a pipe. Returns the caller's end as a stream, or null (also
// for a mode beginning with any other letter, in which case nothing is started).
FILE *mypopen(const char *command, const char *mode);
// Closes a stream of mypopen (SIGPIPE ignored meanwhile) and waits for its command.
// Returns the exit status, -2 when a signal ended it, -1 when there was no child to wait for.
int mypclose(FILE *stream);
// Cancels the pending alarm (its seconds kept) and saves the actions of signals
// 1 to 32, giving each defsigsystem (SIGCHLD its default) while a command runs.
// One process-wide save: commands do not nest.
void xsavesigs();
// Puts back the actions and the alarm that xsavesigs saved.
void xrestsigs();
// In a child about to run a command: every signal 1 to 32 to its default action,
// the alarm re-armed with the saved seconds.
void xdflsigs();
// Handler used while a command runs: only installs itself again.
void defsigsystem(int sig);

// ---- Directories and paths ----

// Characters allowed in a file name besides letters and digits (whats).
extern const char *nl_dirchars;

// Makes the directory and its missing parents, each made one given exactly `mode`
// (not filtered by the umask). Returns 0 when done or already a directory, -1 on
// failure (a part that is not a directory, a prefix of 2048 characters or more).
int mymkpath(const char *path, int mode);
// mymkpath of the part of a file path before its last "/"; 0 when there is none.
int mymkfilepath(const char *path, int mode);
// Makes the missing parent directories of a file path (exact `mode`), top down.
// Returns -1, or 0 with "Bad end" logged when a parent is not a directory or cannot
// be made. The path is changed during the call and restored before it returns.
int chkpath(char *path, int mode);
// mkdir(2), opendir(3), closedir(3); myclosedir of null does nothing and returns 0.
int mymkdir(const char *path, int mode);
DIR *myopendir(const char *path);
int myclosedir(DIR *dir);
// Name of the next entry; null at the end or for a null directory.
char *myreaddir(DIR *dir);
// The current directory in a static 1024-byte buffer; "" when it cannot be found.
char *mygetcwd();
// -1 when the current directory changed, 0 otherwise.
int mychdir(const char *path);
// In place: every run of "/" and "\" becomes one "/" (tounixdir) or one "\"
// (todosdir). Return the path.
char *tounixdir(char *path);
char *todosdir(char *path);
// Writes into out the absolute, normalised form of path: "." and ".." resolved, no
// trailing "/", "/" for an empty absolute result. A path beginning with "." or ".."
// is taken from the current directory; any other relative path stays relative ("."
// when nothing is left). out holds strlen(path) + 1025 bytes. Returns -1.
int getabsname(const char *path, char *out);
// Writes into out the relative path from directory `from` to `to` ("." when they
// are the same). out holds 3 * (components of from) + strlen(to) + 2 bytes. Returns -1.
int getrelnam(const char *from, const char *to, char *out);
// Checks a file name given by a user: leading blanks removed and cut at the first
// blank (in place); its directory must exist, its last component be at most 1024
// characters of letters, digits, "#+-.:_" or nl_dirchars, not beginning with "-".
// Returns -1 acceptable, 0 refused (the reason reported through xspace, "ERR_WHATS").
int whats(char *name);
// Pointer into name after the last ":" or "/" that has a character after it; the
// whole name when there is none.
char *get_cpnt_name(char *name);
// New block (oku_malloc): <product dir>/bin/<name> for a name without "/", else a
// copy of the name; null for a null or empty name or when memory runs out.
char *bin_pathname(const char *name);
// In place: trailing separators removed; returns the part after the last separator
// (the path itself without one, "" for the root); null for null.
char *oku_basename_dirsep(char *path, int sep);
char *oku_basename(char *path);
// In place, as dirname(3): "." for an empty path (or null) or one without separator,
// the separator alone for the root, else the path cut before its last run of separators.
char *oku_dirname_dirsep(char *path, int sep);
char *oku_dirname(char *path);
// A new temporary file name "<dir>/N<pid:5><counter:3>" in a static buffer; the
// directory is TMPDIR (unless unset or "(null)"), else "/tmp"; the counter grows.
char *myuname();
// Writes all n bytes to the descriptor, again after an interruption; false when a
// write fails or writes nothing (a reader that went away included).
bool write_whole(int fd, const void *data, std::size_t n);

// ---- Users and groups ----

// -1 and the id when the user (group) exists; 0 and id 0 otherwise.
int nametouid(const char *name, uid_t *uid);
int nametogid(const char *name, gid_t *gid);
// -1 and the name in `name` (which holds 256 bytes) when the id exists; 0 and "" otherwise.
int uidbyno(char *name, uid_t uid);
int gidbyno(char *name, gid_t gid);
// The real user id.
uid_t my_getuid();

// ---- Tree walk and lock ----

// Called for each object of a walk with its path, status and type: 0 a file, 1 a
// readable directory, 2 a directory that cannot be opened for lack of permission,
// 3 an object whose status cannot be read for lack of permission.
using oku_ftw_fn = int (*)(const char *path, const struct stat *st, int type);
// Walks the tree below root, each directory before its entries, with at most
// `depth` directories open at once (below 1 counts as 1). Returns 0 when the walk
// ended, -1 on a system failure (errno ENAMETOOLONG for a path over 1024
// characters), or the first non-zero result of fn.
int myftw(const char *root, oku_ftw_fn fn, int depth);
// The C library declares an ftw of its own (seen above through <ftw.h>), with
// another walk behind it; the library's ftw is myftw, and the name maps onto it so
// that the two can never be confused at link time.
#define ftw(root, fn, depth) myftw(root, fn, depth)

// Sets a record lock of type F_RDLCK, F_WRLCK or F_UNLCK on the whole file, waiting
// at most ms milliseconds (0: no wait). Returns -1 locked, -2 busy or timed out,
// 0 any other failure. The SIGALRM action and the real-time timer (which alarm()
// shares) that were in force are put back.
int tolock(int fd, int type, int ms);
// The SIGALRM handler of tolock: sets its time-out flag.
void mycatchalrm(int sig);
