// The packet trace: when the preference NLP_PKT_DEBUG is set, every packet a
// process sends or receives is written as one line into <product dir>/log/<app>.pkt.
// The password hash of a session request never reaches the trace: it is masked.
#pragma once
#include <cstdio>

// Trace switch (non-zero: on) and the open trace stream (null while off).
extern int wr_pkt_debug;
extern FILE *pkt_trace_fp;

// What a masked string shows in the trace and the log.
constexpr const char *PKT_MASKED_TEXT = "********";

// Sets the trace up for the application: off when NLP_PKT_DEBUG is absent (any
// value, "0" included, switches it on); the file is created anew with mode 0600.
// Returns -1 (trace on, or off because it is not wanted or the file cannot be
// created), 0 when the trace path would be too long.
int init_pkt_trace(const char *applic);

// The header lines of the trace, one per kind of event.
enum pkt_trace_kind {
  PKT_SENDING,    // "Sending pkt ..."
  PKT_RECEIVING,  // "Receiving pkt ..."
  PKT_UNREAD,     // "Got unread pkt ..." (drained while waiting for the peer's close)
  PKT_RESENDING,  // "Resending pkt ..." (recovery)
  PKT_RCV_RETRY,  // "Rcv retry pkt ..." (recovery)
};
// Format of a header line ("%s pkt %d with code %s, parameter %s, length %d" with
// its leading words), for the log line that repeats it.
const char *pkt_trace_format(pkt_trace_kind kind);
// Writes the header line of that kind when the trace is on.
void pkt_trace_hdr(pkt_trace_kind kind, int num, int code, int param, int length);

// The text to show for string `index` (from 1) of a string packet with this
// request code: the string itself, or PKT_MASKED_TEXT for the password hash of
// NR_SESSION. Use it for the log line too.
const char *pkt_param_shown(int code, int index, const char *text);
// Writes "Got parameter %d: %s\n" with the shown text when the trace is on.
void pkt_trace_param(int code, int index, const char *text);

// Writes a free-form line (the recovery's "**** ... ****" lines) when the trace is on.
__attribute__((format(printf, 1, 2))) void pkt_trace_printf(const char *fmt, ...);
