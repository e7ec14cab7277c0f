// Journal commands of okuc: the server's journal lines of one month that match a
// pattern built from the command and its level and field choices, cut down to the
// chosen fields and written straight to standard output or the "-O" file.
#pragma once
#include "cmdline/cmdobj.h"
#include "cmdline/describe.h"

// Field bits of a journal line after its leading "A": date, time, level and message
// number, category and session, text. 0 keeps the whole line.
enum : int {
  JRNL_DATE = 2,
  JRNL_TIME = 4,
  JRNL_LEVEL = 8,
  JRNL_SESSION = 16,
  JRNL_TEXT = 32,
};

// Cuts a journal line down to the fields of the mask. out must hold the line and its
// end (the cut never lengthens it). 0, or -1 when line or out is null.
int trunc_string(int mask, const char *line, char *out);

int mlc_jrnlall(mlcobj *o);
int mlc_jrnltape(mlcobj *o);
int mlc_jrnldrive(mlcobj *o);
int mlc_jrnlrestore(mlcobj *o);
int mlc_jrnlbksid(mlcobj *o);

extern const mlcprop jrnlall_proptab[];
extern const mlcprop *const jrnltape_proptab;
extern const mlcprop *const jrnldrive_proptab;
extern const mlcprop *const jrnlrestore_proptab;
extern const mlcprop jrnlbksid_proptab[];
