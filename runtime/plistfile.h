// Property-list text files: "ITEM {" blocks of quoted name/value pairs for the
// elements, pairs outside the blocks for the list itself, and optionally kept
// "#" comment lines and empty lines. Several reader/writer dialects share the
// list-file tokenizer getqmot and the quoting of quotemot.
#pragma once
#include <cstdio>

struct plist;
struct plist_elem;

// Names of the list-level pseudo-properties that keep a comment line (its text,
// from the "#") and an empty line (value "1") read by iloadlist; gsavelist writes
// them back as such lines.
#define NLS_COMMENT "NLS_COMMENT"
#define NLS_EMPTYLINE "NLS_EMPTYLINE"

// Readers. The source is a stream or NLS_MEMSTREAM (the lexer's memory text); each
// clears the look-ahead nlscarlu first. Elements are appended in file order after
// the list's last element; list-level pairs are pushed (so reversed). They answer
// the number of element blocks read, or -1 on a syntax error, leaving the list
// with everything read so far (the element being read included).
//
// Element blocks only, their properties pushed; "nloadlist: error" reported.
int nloadlist(FILE *src, plist *list);
// List-level pairs and blocks, element properties pushed; "bad end" logged.
int gloadlist(FILE *src, plist *list);
// As gloadlist with element properties appended, and comment / empty-line tokens
// (when the lexer's switches are set) kept as NLS_COMMENT / NLS_EMPTYLINE.
int iloadlist(FILE *src, plist *list);
// As gloadlist with element properties appended and names kept in a process-wide
// name table.
int hloadlist(FILE *src, plist *list);
// Empties the list's elements, then makes one element per line of the stream (at
// most 1023 characters each) holding the line, without its line feed, as property
// `name`. Number of elements, -1 on failure.
int jloadlist(FILE *stream, plist *list, const char *name);
// The same reading without emptying: the new elements go after `after` (at the
// head when null), in file order. Number of elements, -1 on failure (the elements
// made so far stay).
int jinsertlines(FILE *stream, plist *list, plist_elem *after, const char *name);

// Writers; they answer the number of element blocks (lines for jsavelist) written.
// Element blocks only.
int nsavelist(FILE *stream, plist *list);
// List-level lines (with comments and empty lines), then the blocks.
int gsavelist(FILE *stream, plist *list);
// One line per element: the value of `name` as it is, or an empty line.
int jsavelist(FILE *stream, plist *list, const char *name);

// Opens `path`, empties the list's elements (its list-level properties stay) and
// reads the file with iloadlist. -1 read, 0 for a null list, a file that cannot be
// opened (the list untouched) or a syntax error.
int load_plist(plist *list, const char *path);
// Writes the list with gsavelist as the whole new content of `path`, through a
// temporary file renamed over it (rewrite_begin): the file keeps its mode and owner
// (0644 when created), or takes `mode` when that is not negative. A symbolic link at
// the path is not followed. -1 written, 0 when the file cannot be written (logged; the
// old content stays). Without flush the new content is not forced to the disk
// (file_rewrite::flush).
int dump_plist(plist *list, const char *path, int mode = -1, bool flush = true);

// Key extraction of the name table: answers its argument.
void *acces(void *word);
