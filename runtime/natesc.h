// National character escapes: 7-bit texts name the letters of any code set with
// backslash escapes ("\AL", "\Bc", accent and base letter, doubled quotes). This
// module decodes an escape into the byte of a code set, encodes a character back
// into its escape, and converts whole texts between a code set and escape form.
#pragma once

// -1 when the last getlettr/getnislettr recognised its escape, 0 when not.
extern int flaggetlettr;

// The current code set's byte of the escape backslash x y; an unknown escape
// answers y. Sets flaggetlettr (a doubled quote, circumflex or backquote is known).
int getlettr(int x, int y);
// The same escape as a character identity (0 to 1023) instead of a byte.
int getnislettr(int x, int y);

// The escape text of c, a character identity when flag is not 0, a byte of the
// current code set when flag is 0: "\\\\" for a backslash, backslash and the
// character twice for ' " ^ `, the character itself for 32 to 127, "\\A"/"\\B"
// forms for identities 256 to 447, an accent escape from the diacritic table,
// else "\\????". The text lives in a static buffer overwritten by the next call.
char *extgetlit(int c, int flag);
// extgetlit(byte, 0).
char *getlit(int c);

// Writes text (bytes of the current code set) as 7-bit escape text for the code
// set named codeset: letters become escapes, control bytes "\\n", "\\t", "\\f",
// "\\r" or "\\0oo", escapes already present are kept and other backslashes doubled.
// The result goes into out (room for four bytes per input byte plus one) and out is
// returned; with out null the result is a new oku_malloc block the caller frees.
// Null for a null text, a product directory path too long or no memory.
char *nlstranslit(const char *text, char *out, const char *codeset);

// Reads escape text back into the bytes of the code set named codeset (null: the
// current one). The text comes from text or, when that is null, from getch: its
// first character is the delimiter and reading stops at the next equal character,
// a zero byte or EOF (neither gives an empty text). With convert set, "\\\\", "\\f",
// "\\n", "\\r", "\\t" and every octal escape become their bytes; without it only
// octal escapes above 31 do. Letter escapes the code set has become its byte; all
// other escapes are kept as written. Output as nlstranslit (the result is never
// longer than its input); null for a path too long or no memory.
char *nlsuntranslit(const char *text, char *out, const char *codeset, int convert,
                    int (*getch)());
