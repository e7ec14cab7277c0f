// Strings, vectors and character helpers: growable texts, binary data as escape
// text, the five XML character entities, null-terminated pointer vectors and small
// character/comparison tools. Every block comes from oku_malloc and goes back with
// xmfree; building operations answer null on exhausted memory and report nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// A text ended by a zero byte in its own oku_malloc block. Appending makes a new
// block and frees the old one: the holder keeps the text the last call returned and
// frees the final one with xmfree.
typedef char *dyn_string;

// An oku_malloc block of pointers ended by a null pointer; a null vector is the empty
// vector. The vector never owns what its pointers point to.
typedef void **ptr_vector;

// ---- Growable texts ----

// A new empty text, or null.
char *empty_string();
// A new text holding s and then c; s is freed. A null s gives a one-character text.
// On failure null, and s stays the caller's.
char *add_char(char *s, char c);
// A new text holding a then b (either may be null: the result is a copy of the other);
// both null give null. The inputs are left alone.
char *merge_str(const char *a, const char *b);
// A new text holding the n bytes at s (which need not end there) and a zero byte;
// null when memory runs out.
char *pool_copy(const char *s, size_t n);
// The same, carved from the arena (a null arena: pool_copy); released with xmfree.
struct xmem_arena;
char *carve_copy(xmem_arena *arena, const char *s, size_t n);

// ---- Binary data as text ----

// The escape text of count bytes: a backslash and two lower-case hexadecimal digits per
// byte (3 * count characters); count 0 gives "". Null on no memory.
char *bin2str(const void *bytes, int count);
// Number of bytes the escape text stands for: its length / 3; 0 for null.
int str2binsize(const char *s);
// A new block of str2binsize(s) bytes decoded from the escape text (the backslash
// positions are not checked); null for a null text or no memory.
unsigned char *str2bin(const char *s);

// ---- XML character entities ----

// A new text where " & ' < > become &quot; &amp; &apos; &lt; &gt;; null for null.
char *str2xmlentity(const char *s);
// A new text where those five entities (exact, case-sensitive) become their
// characters, one level only; any other ampersand is kept. Null for null.
char *xmlentity2str(const char *s);
// The same two, appended to out: for texts written or read in bulk, where a block per
// text would cost more than the text.
void xmlentity_encode_into(std::string &out, std::string_view s);
void xmlentity_decode_into(std::string &out, std::string_view s);
// The encoding into a buffer with room for XMLENTITY_MOST bytes per byte of s (the
// longest entity, "&quot;"): the end of what it wrote.
constexpr std::size_t XMLENTITY_MOST = 6;
char *xmlentity_encode_to(char *out, std::string_view s);

// ---- Pointer vectors ----

// Appends p to *v, storing the new block in *v (the old one is freed); answers the new
// block, or 0 with *v unchanged on failure.
ptr_vector extend_vector(ptr_vector *v, void *p);
// Like extend_vector, putting p first.
ptr_vector put_first_vector(ptr_vector *v, void *p);
// Number of pointers before the terminating null; 0 for a null vector.
int vector_len(ptr_vector v);
// A new vector with the pointers of a then those of b; inputs stay; null only on no
// memory.
ptr_vector merge_vectors(ptr_vector a, ptr_vector b);
// Removes and answers the first pointer, moving the others down in the same block;
// null when v or *v is null or the vector is empty.
void *pop_first_vector(ptr_vector *v);
// Removes in place every pointer equal to an earlier one; first occurrences keep order.
void rm_equals_vector(ptr_vector v);

// ---- Character and comparison helpers ----

// a-z to upper case, and the 7-bit French national characters to their upper-case
// base letter ({ and } to E, @ to A, \ to C, | to U); anything else as it is.
int mytoupper(int c);
// A-Z to lower case; anything else as it is.
int mytolower(int c);
// Apply mytoupper / mytolower to every byte in place; answer the address of the
// terminating zero byte.
char *wtoupper(char *s);
char *wtolower(char *s);
// Upper-cases the ASCII letters in place: -1, or 0 for a null text.
int xupcase(char *s);
// Cuts trailing spaces, tabs, CR and LF in place, never the first character; answers s.
char *xtrim(char *s);
// table holds pairs of characters: the second of the first pair whose first is c,
// else c.
char translit(char c, const char *table);
// Byte-wise unsigned comparison: the difference of the first differing bytes, or 0.
int ustrcmp(const char *a, const char *b);
// Comparison where A-Z and a-z match their other case; at the first mismatch the
// difference of the bytes as signed 8-bit values (the end of a text counts as 0).
int nlstrcasecmp(const char *a, const char *b);
// Compares n bytes as unsigned values: first minus second at the first difference, or 0.
int bytncmp(const void *a, const void *b, int n);
// Copies n bytes.
void bytncpy(void *dst, const void *src, int n);
// Value of c as a hexadecimal digit (either case), -1 when it is none.
int hexval(int c);
// Value of the decimal digits at the start of s (no blanks or sign); 0 without a digit.
uint32_t atou(const char *s);
// Number of 16-bit units before the first zero unit.
int shortlen(const uint16_t *s);

// The effective user's name from the password database. With a buffer (at least 9
// bytes) at most 8 characters are copied there and the buffer is answered (an empty
// text when the user is unknown); without one, the database's own text or null.
// The C library declares a cuserid of its own, so the library's is oku_cuserid and
// the name cuserid maps onto it; the C library's declaration is seen first, through
// <cstdio> above, and never again.
char *oku_cuserid(char *buf);
#define cuserid(buf) oku_cuserid(buf)

// Reads a quoted text from f into buf (which holds max + 2 bytes): skips to a double
// quote, then stores up to max + 1 bytes of the quoted text (a backslash makes the next
// byte literal), zero-terminated. Answers the count stored, or 32767 when the stream
// or a zero byte ends it first.
int readstr(FILE *f, char *buf, int max);
// Reads a signed decimal number from f, skipping to the first digit or minus sign; the
// byte after the digits is consumed. 32767 when the stream or a zero byte comes first.
int readnum(FILE *f);
// Does nothing; answers 0.
int myalarm();
