// Requests that the backup server passes on to a client host: one transaction on a
// service of the host's daemon, whose answer vectors become the stand-in's own.
#pragma once
#include <string>
#include <vector>

#include "standins/backup_server/rows.h"

// What the stand-in sends on: the values (pointers stay the caller's) and types.
struct Outgoing {
  std::vector<void *> values;
  std::vector<int> types;
  void add(void *value, int type) {
    values.push_back(value);
    types.push_back(type);
  }
};

// Opens a session with service on the daemon of host at port (0: the daemon port of
// this installation), runs trans there and hands back every vector it answers, the
// ones before the last as vectors that are not last. A host that cannot be reached,
// or a session that breaks, is answered with status 3 and a message naming the host.
Reply relay_to_host(const Request &req, const char *host, int port, const char *service, const char *trans,
                    const Outgoing &out);

// The relay's sessions and transactions as request-log lines ("relay ..."), handed
// over once: they follow the line of the request that caused them.
std::vector<std::string> take_relay_lines();
