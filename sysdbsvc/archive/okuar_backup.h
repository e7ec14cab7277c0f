// The archive stream's writer: walks a directory tree and turns every directory,
// regular file and symbolic link into an entry of records, flushed one record at a
// time into an output file and as one binary value per vector of a transaction.
#pragma once
#include <sys/stat.h>

#include <cstdio>

#include "acx/session.h"

// A begin callback that answers false makes the writer skip the object (and what is
// below a directory) with success; the end callbacks' answers are not used.
using okuar_backup_fn = bool (*)(const char *parent, const char *name, const struct stat *st, void *user);

struct okuar_backup {
  int stop;                // set by okuar_backup_stop, never cleared
  FILE *out;               // output file or null
  pacx *acx;               // connection or null
  unsigned char *buffer;   // OKUAR_BUFSIZE bytes
  unsigned char *pos;      // next free byte
  unsigned char *end;      // the byte behind the buffer
  okuar_backup_fn dir_begin, dir_end, file_begin, file_end, link_begin, link_end;
  void *user;
  int gathering;              // the writer switched the connection to delayed writes
  int saved_wcapacity;        // the connection's write queue capacity before that
};

// A writer to the file and/or the connection (either may be null); null when memory
// is short. While it lives, a connection not already in delayed writes is switched
// to them, so that its records leave in writes of up to 64 KiB rather than one per
// record; any read on the connection sends what is queued first.
okuar_backup *new_okuar_backup(FILE *out, pacx *acx);
// Flushes what is still buffered (the result is not used), writes what the
// connection holds queued and gives it back its own write mode (a failed write
// closes the connection: the caller's next send on it fails), and releases the
// writer.
void delete_okuar_backup(okuar_backup *w);
bool okuar_backup_set_handlers(okuar_backup *w, okuar_backup_fn dir_begin, okuar_backup_fn dir_end,
                               okuar_backup_fn file_begin, okuar_backup_fn file_end, okuar_backup_fn link_begin,
                               okuar_backup_fn link_end, void *user);

// Archive one object (a directory with everything below it). False on a null or
// stopped writer, an object that cannot be read, or a flush that cannot send; the
// stream is then cut inside an entry.
bool okuar_backup_dir(okuar_backup *w, const char *parent, const char *name, const struct stat *st);
bool okuar_backup_file(okuar_backup *w, const char *parent, const char *name, const struct stat *st);
bool okuar_backup_link(okuar_backup *w, const char *parent, const char *name, const struct stat *st);
// okuar_backup_file with the path split at its last "/"; false without a "/" or for
// a path of 1024 bytes or more.
bool okuar_backup_file2(okuar_backup *w, const char *path, const struct stat *st);

// One object whose properties and data come from the caller: its property record
// (checksum state reset), its data records, then its checksum record.
bool okuar_backup_onthefly_sendprops(okuar_backup *w, const char **names, const char **values, const int *lengths);
bool okuar_backup_onthefly_writedata(okuar_backup *w, const char *data, int length);
bool okuar_backup_onthefly_end(okuar_backup *w);

void okuar_backup_stop(okuar_backup *w);

// Emits the pairs (names and values end at the first null; lengths count each
// value's bytes with its NUL) as property records, opening a new record when a pair
// does not fit the buffer. False for a pair larger than a record or a failed flush.
bool _okuar_backup_push_props(okuar_backup *w, const char **names, const char **values, const int *lengths);
// Emits length bytes as data records. False when a flush fails.
bool _okuar_backup_push_bin(okuar_backup *w, const char *data, int length);
// Adds the buffered bytes to the checksum and emits them; false when the send fails
// (the bytes then stay buffered).
bool _okuar_backup_flush_buffer(okuar_backup *w);
