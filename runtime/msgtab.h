// Message tables: the numbered texts a program shows to users, loaded per language
// (EN, FR, DE) from the XML message file "oku_dsp_msg_<LANG>.lang", installed in
// the process-wide slots by table id and formatted by table id and code, as plain
// text, as a display message or as a journal line.
#pragma once

struct err_obj;

// Room of a message text and of a formatted message, zero byte included.
constexpr int DSP_MSG_TEXT_MAX = 1024;
constexpr int MSG_TABLE_SLOTS = 46;

// One message record.
struct dsp_msg_entry {
  int err_id;                   // message code; after verification the record's index
  unsigned char def_level;      // default level (kept, not interpreted)
  unsigned char cur_level;      // current level (kept, not interpreted)
  char err_type;                // 'I' information, 'W' warning, 'E' error
  unsigned char wait_code;      // number of parameters the text takes, 0 to 4
  char msg[DSP_MSG_TEXT_MAX];   // printf-style text, cut at 1023 characters
};

// A table as the program declares it (statically): id 1 to 46 and the number of
// records it must hold; `records` is null until loaded, then a pool block made by
// the loader, never freed (installed slots keep pointing at it).
struct dsp_msg_table {
  int id;
  int count;
  dsp_msg_entry *records;
};

// The installed tables: slot id-1 holds a copy of the descriptor; all zero at start.
extern dsp_msg_table s_err_tab[MSG_TABLE_SLOTS];

// Loads the message file of `lang` (null: the preference OKU_LANG, else "EN"; any
// code but EN, FR and DE reads the EN file) into the descriptors, given as pairs of
// a table name (the file's element that starts the table, e.g.
// "okuml:okuadmin_dsp_msg") and a descriptor, ended by a null. Each table named in
// the file gets new records. -1, or 0 when the file is missing, unreadable or
// malformed (an unknown attribute, too few or too many records).
int err_load(const char *lang, const char *name, dsp_msg_table *table, ...);
// Copies a loaded descriptor into slot id-1. -1, or 0 for a null descriptor, an id
// outside 1 to 46 or a descriptor without records.
int add_error_table(dsp_msg_table *table);
// Sets the plug-in whose directory holds the message file of the next loads (null:
// the product's "lang" directory); returns the kept copy.
char *err_set_plugin_name(const char *name);
// With `set` non-zero, replaces the kept plug-in name by a copy of `name` (null
// clears it). Always returns the kept name.
char *err_plugname(int set, const char *name);

// Verifies the installed tables once per process (puts misplaced tables and
// records in order): -1 consistent, 0 inconsistent. The verdict is kept.
int verify_tables();
// -1 when table `msg_id` is installed and `code` is below its count, else 0.
int check_params(int code, int msg_id);

// The message's text formatted with the arguments into `out` (DSP_MSG_TEXT_MAX
// bytes, cut); its type letter into *type when given. -1, or 0.
int err_msg(char *out, char *type, int code, int msg_id, ...);
// The message's own text (not formatted) and its type letter, or null.
char *get_err_msg(char *type, int code, int msg_id);
// The message formatted with the arguments, as a display message with `prefix` as
// its source, into `out` (DSP_MSG_MAX bytes); the status class into *status when
// given. -1, or 0 (also when the table has no status classes).
int err_get_message(int *status, char *out, int code, int msg_id, const char *prefix, ...);
// The message of an error object, its parameters filling the conversions in the
// order they were added, as a display message with `prefix` as source. -1, or 0
// (also when the object holds fewer parameters than the text takes, or a
// parameter of the wrong kind for its conversion).
int get_error_msg(char *out, const char *prefix, err_obj *obj);
// The same as plain text into `out` (DSP_MSG_TEXT_MAX bytes), with the type letter
// and table id. -1, or 0.
int get_err_jrnl_msg(char *type, char *out, int *msg_id, err_obj *obj);
// Formats the message with the arguments and writes it as a journal line of class
// `jclass`, with the message's type letter, the table id as module and the code as
// message number. -1, or 0.
int err_jrnl(char jclass, int code, int msg_id, ...);
