// connect, accept and recvfrom bounded by an alarm. Each wrapper suspends the
// alarm of its caller, arms its own, and afterwards puts back the SIGALRM handler
// and re-arms the caller's alarm with the seconds it had left, so wrapped calls
// nest inside outer time-outs. Alarms and handlers go through pfn_alarm/pfn_signal.
#pragma once
#include <sys/socket.h>
#include <sys/types.h>

// connect() under an alarm of `seconds` (0: no alarm). Returns what connect
// returned; errno is connect's, or 0 when the alarm ended the call.
int toconnect(int sockfd, const struct sockaddr *addr, socklen_t addrlen, int seconds);

// accept() under an alarm of `seconds` (0: no alarm), its SIGALRM action installed
// without restart so that the blocked accept is interrupted. Returns what accept
// returned; errno is accept's, or 0 when the alarm ended the call.
int toaccept(int sockfd, struct sockaddr *addr, socklen_t *addrlen, int seconds);

// recvfrom() under an alarm of `seconds` (0: no alarm), like toaccept. Returns what
// recvfrom returned; errno likewise. When `timedout` is given it receives -1 when
// the alarm ended the call, else 0.
ssize_t torecvfrom(int sockfd, void *buf, size_t len, int flags, struct sockaddr *from,
                   socklen_t *fromlen, int seconds, int *timedout);
