// The archive stream's reader: turns a stream read from a file, or from the binary
// values of a transaction's vectors, back into directories, regular files and links
// under a root, or hands every file to callbacks (on the fly), or extracts whole
// entries into memory.
#pragma once
#include <cstdio>

#include "acx/session.h"

struct plist;

// On the fly: the entry's properties when its data begins, each data byte, its end.
// Each answers true for success.
using okuar_open_fn = bool (*)(plist *entry, void *user);
using okuar_byte_fn = bool (*)(int byte, void *user);
using okuar_close_fn = bool (*)(void *user);
// Given each extracted path before it is written.
using okuar_extract_fn = void (*)(const char *path, void *user);
// Given each entry's s_locat before anything of it is written; false refuses the
// entry and ends the reading (the call fails).
using okuar_entry_check_fn = bool (*)(const char *locat, void *user);

struct okuar_onthefly {
  int open;  // the open callback accepted the current entry
  okuar_open_fn open_cb;
  okuar_byte_fn byte_cb;
  okuar_close_fn close_cb;
  void *user;
};

// One entry extracted into memory; released with delete_okuar_entry.
struct okuar_entry {
  plist *props;
  unsigned char *data;
  long length;
};

struct okuar_later_modes;  // modes given to directories once the reading ended

struct okuar_restore {
  FILE *in;           // input file, or null
  pacx *acx;          // connection, kept only without an input file
  FILE *out;          // the regular file being written, or null
  int outfd;          // its descriptor (out writes to it), -1 none
  int src_state;      // 0/1 new, 2 initial vector, 3 leaving it, 4 reading the source, 5 ended
  int parse_state;    // 0 new entry, 1 between records, 2 record head, 3 record body
  int body_state;     // 0 new property list, 1 pairs, 2 inner head, 3 data
  int cur, prev;      // the last two bytes read
  char *root;         // joined in front of every s_locat, or null
  int ini_argc;       // the transaction's request vector
  void **ini_values;
  int *ini_types;
  int last;           // the last vector read carried the last flag
  int index;          // position in the initial vector
  plist *cosmetic;    // bare pairs read between records
  plist *entry;       // the current entry's properties
  unsigned char *block;  // held block of stream bytes
  int block_pos;      // next byte to read
  int block_last;     // index of its last byte
  int block_owned;    // read or received by the reader (released when used up)
  long outer;         // record body bytes still to come
  long inner;         // data bytes of the data record still to come
  int quick;          // no times and owners restored
  int onthefly;
  okuar_onthefly *otf;
  // Safe restore: what is below the root (or the trusted prefix) is walked without
  // following links; entries that cannot be recreated make the call fail at its end.
  char *prefix;       // trusted part of paths when there is no root, or null
  int ini_last;       // the request vector carried the last flag
  int failed;         // an entry could not be recreated
  int cut;            // the source failed or the stream is refused: the reading fails
  int refused;        // the current entry was refused: its data bytes are dropped
  int basefd;         // the opened root or prefix, -1 none
  char *basepath;
  int dirfd;          // the last entry's parent directory, -1 none
  char *dirkey;
  char *outbuf;       // stdio buffer of the output file (OKUAR_OUTBUF_SIZE bytes)
  okuar_entry_check_fn entry_check;  // or null: every entry is accepted
  void *entry_check_user;
  // Integrity: Fletcher's sums over the current entry's bytes so far, where they
  // stood at the start of the token under way and of the record under way.
  unsigned sum1, sum2;
  unsigned tok_sum1, tok_sum2;
  unsigned rec_sum1, rec_sum2;
  long rec_len;       // body length of the record under way
  int in_entry;       // records of an entry were read, its checksum record not yet
  long records;       // records read so far
  int outdirfd;       // directory of the output file (shared with dirfd), -1 none
  char *outname;      // its name there
  okuar_later_modes *later;  // directories made open to their owner for their children
  // A new output file is made with its entry's mode at once when it comes out with the
  // entry's owner and group and no default ACL of its directory applies (nobody can open
  // it while it is written who cannot at the end); otherwise it is made private and
  // given its owner and mode at the finish.
  int out_mode;       // the output file's mode as made that way, -1 made private
  int dir_fit;        // the cached directory for that: 0 not looked at, 1 fit, 2 not
  unsigned euid, egid;  // the process's, which new files get
  unsigned cmask;     // its file mode creation mask
};

// A file source is read in blocks of OKUAR_READ_BLOCK bytes with fread: a caller that
// opens the stream for the reader sets it unbuffered first, so that each block is one
// read rather than a read past the stream's small buffer and another to refill it.
okuar_restore *new_okuar_restore(FILE *in, pacx *acx);
okuar_restore *new_okuar_restore_on_the_fly(FILE *in, pacx *acx, okuar_open_fn open_cb, okuar_byte_fn byte_cb,
                                            okuar_close_fn close_cb, void *user);
// Releases the lists, the on-the-fly record and the object; an open output file is
// closed, a held block of the reader's own released.
void delete_okuar_restore(okuar_restore *r);
// The transaction's request vector (its first value, the transaction's element, is
// not stream data) as the first source; the caller keeps it.
bool okuar_set_initial_pkts(okuar_restore *r, int argc, void **values, int *types);
// The request vector carried the last flag: the stream ends with it.
bool okuar_set_initial_last(okuar_restore *r, int last);
bool okuar_restore_set_quick(okuar_restore *r, int quick);
// Without a root, paths below this prefix are walked without following links; the
// prefix itself is trusted as it is.
bool okuar_restore_set_trusted_prefix(okuar_restore *r, const char *prefix);
// Every entry restored to disk is first given to check (null: none).
bool okuar_restore_set_entry_check(okuar_restore *r, okuar_entry_check_fn check, void *user);
// Reads the whole stream and restores every entry. True only when the source ended
// at an entry boundary and every entry was recreated; a cut or malformed stream, a
// refused entry or one that could not be made fail (logged), after the rest was read.
// Every head is checked against its partner and every entry against its checksum
// record: an entry whose checksum does not match is not made (a file written for it
// is removed) and the reading goes on; heads that do not add up end the reading.
bool okuar_restore_files(okuar_restore *r, const char *root);

okuar_entry *okuar_extract_file(okuar_restore *r);
void delete_okuar_entry(okuar_entry *e);
bool okuar_extract_files_to_disk(okuar_restore *r, const char *root, okuar_extract_fn cb, void *user);

// The reading steps. _okuar_getc answers the byte (signed) or -1 when the source
// ended (source state 5).
int _okuar_getc(okuar_restore *r);
bool _okuar_ungetc(okuar_restore *r);
bool _okuar_fill_buffer(okuar_restore *r);
bool _okuar_read_cosmetic(okuar_restore *r);
bool _okuar_read_data_head(okuar_restore *r);
bool _okuar_restore_file(okuar_restore *r);
bool _okuar_open_output_file(okuar_restore *r);
bool _okuar_open_output_file_on_the_fly(okuar_restore *r);
bool _okuar_read_checksum(okuar_restore *r);
bool _okuar_extract_cosmetic(okuar_restore *r);
