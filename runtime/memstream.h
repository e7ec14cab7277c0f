// Finding files along a colon-separated search path, and the memory stream: one
// whole file loaded into memory, which the lexer reads through its cursor instead
// of a stdio stream. Only one file can be in the memory stream at a time.
#pragma once
#include <sys/stat.h>

#include <cstdio>

// The pseudo-stream that stands for the memory stream while it is in use.
#define NLS_MEMSTREAM ((FILE *)-1)

// Cursor of the memory stream and the position of the NUL that ends its text
// (both null while no file is loaded). The lexer reads and advances the cursor;
// the stream is at its end once the cursor has reached the NUL.
extern char *thenlspc;
extern char *nlslimit;

// Path of the file that the last successful xpathfopen or xpathstat found.
extern char thepath[1024];

// Loads a file into the memory stream and returns NLS_MEMSTREAM; a file of 9 bytes
// or less is opened as an ordinary stream ("r") and that stream returned instead.
// Null when the memory stream is already in use, the file cannot be opened, or
// it cannot be read whole.
FILE *memopen(const char *path);
// Reads one line of the memory stream like fgets (line end kept, at most size-1
// characters); returns buf, or null at the end of the text.
char *memgets(char *buf, int size);
// NLS_MEMSTREAM frees the memory stream; any other stream is fclose'd.
// Returns -1, or 0 when the stream could not be closed (or is null).
int memclose(FILE *stream);

// Search of <dir>/<prefix><name><suffix> along the path (directories separated by
// ":", empty ones skipped, "." for a null or empty path); null prefix or suffix
// count as empty.
//
// xpathfopen: the first candidate that opens with the mode (fopen's modes, or "m"
// for the memory stream through memopen); the path found is left in thepath.
// A null name counts as empty. Null when none opens or a candidate is longer than
// 1023 characters.
FILE *xpathfopen(const char *name, const char *prefix, const char *suffix, const char *mode,
                 const char *path);
// The status (static, overwritten by the next call) of the first candidate that
// exists, its path left in thepath; null when none exists, the name is null or
// empty, or a candidate is longer than 1023 characters.
struct stat *xpathstat(const char *name, const char *prefix, const char *suffix, int ignored,
                       const char *path);
// The descriptor of the first candidate that open(2) opens with the flags (new
// files get mode 0666 less the umask); -1 when none or the name is null or empty.
int pathopen(const char *name, const char *prefix, const char *suffix, int flags, const char *path);
