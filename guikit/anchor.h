// Anchors: the console's text form of the location of a backed-up object
// (host, optional "!" and plug-in, ":", volume, directories and the object's name,
// with backslash escapes), the fixed record they parse into, and the conversions
// the directory trees and file choosers build on them.
#pragma once

// Field sizes of anchor_rec, terminating zero byte included.
constexpr int ANC_HOST_SIZE = 257;
constexpr int ANC_PLUGIN_SIZE = 33;
constexpr int ANC_VOLUME_SIZE = 33;
constexpr int ANC_DIR_SIZE = 1025;
constexpr int ANC_CPNT_SIZE = 513;
// Size of every output text: a caller's buffer must hold this many bytes, and a
// buffer made when the caller gives none has this size (so results hold at most
// 2048 characters).
constexpr int ANC_TEXT_SIZE = 2049;
// Separator byte in front of every directory component of the directory field.
constexpr char ANC_SEP = 0x7F;

// A parsed anchor. Every field is a text ended by a zero byte.
// dir: the directory as a path whose "/" are ANC_SEP bytes: ANC_SEP alone is the
// root, ANC_SEP "a" ANC_SEP "b" the directory /a/b, empty when there is none.
// Inside a component a byte ANC_SEP is kept as a backslash and ANC_SEP, and a
// backslash as two backslashes, so that a component never ends the field early.
// cpnt: the object's own name, "/" for the root of the volume or host.
struct anchor_rec {
  char host[ANC_HOST_SIZE];
  char plugin[ANC_PLUGIN_SIZE];  // empty when none
  char volume[ANC_VOLUME_SIZE];  // empty when none
  char dir[ANC_DIR_SIZE];
  char cpnt[ANC_CPNT_SIZE];
};

// Output convention of every conversion below: the text goes into buf, which must
// hold ANC_TEXT_SIZE bytes, or, when buf is null, into a new oku_malloc block of
// ANC_TEXT_SIZE bytes that the caller frees with xmfree. The answer is that buffer,
// or null when the input is null or does not parse, or the result would be longer
// than ANC_TEXT_SIZE - 1 characters; a caller's buffer then holds "". Nothing is
// ever cut: a shortened location would name another object.

// Parses anchor into rec (into a new oku_malloc record when rec is null) and
// answers the record. Null when anchor is null or a part does not fit its field;
// rec is then left as it was.
anchor_rec *anc_to_oku(const char *anchor, anchor_rec *rec);
// The anchor text of rec. Parsing it gives rec back.
char *oku_to_anc(const anchor_rec *rec, char *buf);
// The database name: "/" host ["/" plug-in] ["/" volume] [directory "/" name].
char *oku_to_dbn(const anchor_rec *rec, char *buf);
char *anc_to_dbn(const char *anchor, char *buf);
// The plain path: the directory and the object's name; "/" for a root.
char *oku_to_path(const anchor_rec *rec, char *buf);
char *anc_to_path(const char *anchor, char *buf);
// The path part of the anchor, escaped as in the anchor text.
char *oku_to_anc_path(const anchor_rec *rec, char *buf);
// The parent anchor in parent, and in last (when not null, same size and
// convention) the part that was removed: the name, else the volume, else the
// plug-in, else the host (whose parent is ":"); ":" and "" give two empty texts.
// Answers the parent's buffer, null on failure (then both texts are "").
char *anc_up(const char *anchor, char *parent, char *last);
// what 'h': text becomes the host, 'p' the plug-in, 'v' the volume; any other
// letter appends text as the new last component (the old one becomes the last
// directory). -1 done, 0 when an argument is null or the result does not fit a
// field (rec is then left as it was).
int oku_add_cpnt(anchor_rec *rec, const char *text, char what);
// The same on an anchor text, rewritten in place (":" counts as the empty
// anchor); anchor must lie in a buffer of ANC_TEXT_SIZE bytes. Answers anchor,
// or null with the text unchanged when it does not parse or the result does not
// fit.
char *anc_add_cpnt(char *anchor, const char *text, char what);
// Builds an anchor from its parts, any of which may be null: the host, the
// plug-in and the volume as with anc_add_cpnt, then path, which must already be
// in anchor form and begin with "/".
char *make_anc(char *buf, const char *host, const char *plugin, const char *volume,
               const char *path);
// Copies of one field of the parsed anchor.
char *anc_to_host(const char *anchor, char *buf);
char *anc_to_plugin(const char *anchor, char *buf);
char *anc_to_volume(const char *anchor, char *buf);
char *anc_to_cpnt(const char *anchor, char *buf);
// The directory written with "/" for each separator, escaped as in an anchor.
char *anc_to_dir(const char *anchor, char *buf);
// Removes every backslash of text in place, keeping the character after it;
// answers the end of the text (its zero byte), null for null.
char *anc_unescape(char *text);
