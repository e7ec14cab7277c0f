// Argument vectors: the typed values a transaction carries after its start, their
// encoding as packets (a head NR_DCX_ARGV, then one packet or chunk chain per value),
// the sender acx_snd and the receiver acx_rcv, which keeps its reading state in the
// session object so that a caller watching many connections can take a vector one
// argument or one chunk at a time.
#pragma once
#include <cstdint>

#include "acx/session.h"

struct okuml_doc;

// Limits of the data model.
constexpr int ACX_NAME_MAX = 1023;        // a received list name or property name
// A received property value may be as long as a chunk carries: the sender puts any
// value that fits one chunk, and a cap below that would leave such a request unread
// (a 2000-character drive name went unanswered).
constexpr int ACX_VALUE_MAX = 65535;
constexpr int ACX_HEADSTR_SIZE = 1024;    // each of the head's first three strings
constexpr int ACX_CHUNK_SIZE = 65535;     // block of one list or element chunk
constexpr int ACX_CHUNK_LIMIT = 65525;    // entries of a chunk end at or before this offset
constexpr int ACX_BIN_CHUNK = 65535;      // bytes of one binary chunk
constexpr int ACX_RCVBUF_SIZE = 65536;    // the receive buffer
constexpr int ACX_BREAK = -2;             // acx_rcv's resumable mode ("call again")

// Sends one vector: the head, then each value by its type. The values stay the
// caller's, except binary values when a release function is set (acx_set_bin_free):
// those are released by the layer, once, whether the vector went out or not.
// In replay mode the vector is written with dts_display to the standard output.
// -1 sent; 0 failure with acx_errno: 2 bad object, 13 not connected, 4 a type code
// that is not a type or a null shared-memory value (nothing sent), 18 a packet not
// writable (8 when the peer closed), 12 no memory. After a failure past the head the
// peer holds part of a vector: close the session.
int acx_snd(pacx *acx, int argc, void **values, int *types, int last, int blocking);

// Receives one vector. With blocking ACX_BREAK (-2) the call returns -2 after each
// complete argument or chunk while the vector is not complete ("call again"); any
// other value waits for the whole vector. -1: the vector is handed over (count,
// value and type arrays, last flag -1 or 0), the caller releases it with dts_free
// (free_arg_content set); a last vector ends the transaction (status 2). 0: failure,
// the slots cleared, a vector under way released; acx_errno 4 missing slot, 2, 13,
// 7 another transaction's head, 15 malformed data, 16 unreadable packet (transport
// code in nlp_errno), 8 the peer closed, 12 no memory, 19 the list layer refused an
// entry, 11 an XML text that does not parse. In replay mode -1 at once, the slots
// untouched.
int acx_rcv(pacx *acx, int *argc, void ***values, int **types, int *last, int blocking);

// Sends a vector of one DTS_DSP_MESSAGE value with the last flag clear.
int acx_snd_dspmsg(pacx *acx, const char *text);
// Binary values received later go piecewise into this buffer (null or size 0: into
// new blocks); bin_delivered tells how many bytes each call placed there. -1.
int acx_set_binary_buf(pacx *acx, void *buf, int size);
// Nonzero: binary values given to acx_snd are blocks whose first 8 bytes are spare
// room for the first packet's header (the type still counts the data bytes only). -1.
int acx_set_binary_header_mode(pacx *acx, int mode);
// Name of a reading state ("DTS_INCOMPLETE", ...), "??" for another value.
const char *dts_state_str(int state);

// ---- One packet kind each; -1 or 0 (with acx_errno) ----
int snd_str(pacx *acx, int code, const char *text);
int snd_int4(pacx *acx, const std::int32_t *value);
int snd_shm(pacx *acx, const std::int32_t *words);
int snd_not_an_arg(pacx *acx);
int snd_xml(pacx *acx, okuml_doc *doc);
int snd_list(pacx *acx, plist *list);
int snd_elem(pacx *acx, plist_elem *elem);
// Writes 'E' (the_end) or 'N' at pos of a chunk block and sends the block: NR_LIST
// (NR_ELEM) for the first chunk, NR_LIST_NEXT (NR_ELEM_NEXT) after; the block goes
// to the transport.
int snd_list_data(pacx *acx, char *block, int pos, int first, int the_end);
int snd_elem_data(pacx *acx, char *block, int pos, int first, int the_end);
// Sends a binary value of length bytes in chunks; with header mode the block holds 8
// spare bytes before the data. The last chunk carries the session's bin_free. With
// connection recovery on, every other chunk goes as a copy released with xmfree, so
// that the transport can keep it for resending.
int snd_binary2(pacx *acx, int code, void *block, int length, int header_mode);
int snd_binary(pacx *acx, int code, void *block, int length);
// Decoders of the argument at index: -1 done, -2 more chunks to come (resumable
// mode), 0 failure. chunk/len: the payload of the first chunk already read.
int rcv_list(pacx *acx, int index, const char *chunk, int len, int blocking);
int rcv_elem(pacx *acx, int index, const char *chunk, int len, int blocking);
// buffer/size: the caller's binary buffer, or null/0 for a new block.
int rcv_binary(pacx *acx, int index, char *buffer, int size, int blocking);
