// The one transaction handler of the stand-in and the declaration of its rows.
#include "standins/backup_server/serve.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "acx/server.h"
#include "acx/session.h"
#include "nlp/connection.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/plist.h"
#include "standins/backup_server/faults.h"
#include "standins/backup_server/reply.h"
#include "standins/backup_server/relay.h"
#include "standins/backup_server/reqlog.h"
#include "standins/backup_server/rows.h"
#include "standins/backup_server/scripted.h"
#include "standins/backup_server/statedir.h"

const char *served_service = "";

namespace {
// A status that no row answers: a request that does not fit its row.
constexpr int STATUS_BAD_REQUEST = 90;
// A scripted answer that cannot be read.
constexpr int STATUS_BAD_SCRIPT = 91;

Reply answer(const Request &req, std::string &refusal) {
  const std::string name = req.row->name;
  FaultSwitch fault = take_request_fault(name);
  if (fault["FAULT"] == "STATUS") {
    const int status = std::atoi(fault["STATUS"].c_str());
    return final_reply(served_service, status, name + (status == 1 ? ": file is locked" : ": refused"));
  }
  if (fault["FAULT"] == "SCRIPT") {
    const std::string &file = fault["FILE"];
    Reply reply;
    std::string why;
    if (load_script(file.empty() || file[0] == '/' ? file : state_path(file), reply, why)) return reply;
    refusal = why;
    return final_reply(served_service, STATUS_BAD_SCRIPT, name + ": " + why);
  }
  if (req.row->handler) return req.row->handler(req);
  return final_reply(served_service, 0, name + " done");
}
}  // namespace

int declare_rows() {
  const unsigned bit = service_bit(served_service);
  StateLock lock;
  const auto undeclared = undeclared_names();
  int declared = 0;
  for (const Row *row = rows_begin(); row != rows_end(); ++row) {
    if (!(row->services & bit) || undeclared.count(std::string_view(row->name))) continue;
    if (acx_add_trans(row->name, serve_row, row->version)) ++declared;
  }
  return declared;
}

int log_session(const char *login, const char *passwd) {
  StateLock lock;
  append_request_log(session_line(served_service, login, passwd && *passwd));
  return 1;
}

// The console tests' switches applied to an answer made: intermediate messages in
// front, a generated list in the final vector. The hold and the close are left to
// the caller.
static void apply_test_switches(std::map<std::string, FaultSwitch> &sw, const std::string &name, Reply &reply) {
  if (sw.count("GENERATE") && !reply.vectors.empty()) {
    const long n = std::atol(sw["GENERATE"]["ELEMENTS"].c_str());
    const bool timed = sw["GENERATE"]["TIMED"] == "yes";
    plist *list = newlist();
    plist_elem *last = nullptr;
    char text[32];
    for (long i = 0; list && i < n; ++i) {
      if (!(last = xpielem(last, list))) break;
      std::snprintf(text, sizeof text, "item%ld", i);
      xmodprop(last, "NAME", text);
      // Later elements carry earlier times: a sort has work to do.
      std::snprintf(text, sizeof text, "%ld", 2000000000L - i);
      if (timed && i % 2 == 0) xmodprop(last, "TIME", text);
    }
    std::vector<Value> &values = reply.vectors.back().values;
    // The list takes the place of the answer's list, or comes third.
    size_t at = values.size() < 3 ? values.size() : 2;
    if (at < values.size())
      values[at] = Value::of_list(list);
    else
      values.push_back(Value::of_list(list));
  }
  if (sw.count("MESSAGES")) {
    const long n = std::atol(sw["MESSAGES"]["VECTORS"].c_str());
    std::vector<Vector> front;
    for (long i = 0; i < n; ++i) {
      Vector v;
      v.values.push_back(Value::of_message(display_message(served_service, 'I', name + " step " + std::to_string(i + 1))));
      front.push_back(std::move(v));
    }
    reply.vectors.insert(reply.vectors.begin(), std::make_move_iterator(front.begin()),
                         std::make_move_iterator(front.end()));
  }
}

// A server that stops in the middle of its answer: a vector's header announcing a full
// packet and nothing after it, or every vector but the last; then nothing more. What
// the client sends after is read and dropped; the service ends when the client goes.
[[noreturn]] static void stall(pacx *acx, const std::string &at, Reply &reply) {
  if (at == "HEADER") {
    unsigned char head[NLP_HDR_LEN];
    make_hdr(acx->pconn, NR_DCX_ARGV, 0, 65535, head);
    if (write(acx->pconn->sockfd, head, sizeof head) != static_cast<ssize_t>(sizeof head)) _exit(1);
  } else if (!reply.vectors.empty()) {
    reply.vectors.pop_back();
    send_reply(acx, reply);
    nlp_flush_writes(acx->pconn);
  }
  const int fd = acx->pconn->sockfd;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR) _exit(1);
    char sink[4096];
    const ssize_t n = read(fd, sink, sizeof sink);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) _exit(0);
  }
}

int serve_row(pacx *acx, int argc, void **values, int *types, int, const char *name, int version) {
  const Row *row = find_row(name ? name : "", version);
  if (!row) return 0;
  const Request req{acx, served_service, row, argc, values, types};
  char why[128];
  const std::string_view bad = shape_mismatch(*row, version, argc, types, why, sizeof why);
  std::string refusal(bad);
  Reply reply;
  std::map<std::string, FaultSwitch> sw;
  {
    StateLock lock;
    if (refusal.empty()) {
      reply = answer(req, refusal);
      sw = take_faults({"HOLD", "MESSAGES", "GENERATE", "CLOSE", "STALL"}, name);
      apply_test_switches(sw, name, reply);
    } else {
      reply = final_reply(served_service, STATUS_BAD_REQUEST, std::string(name) + ": bad request, " + refusal);
    }
    std::string entry = request_line(served_service, name, version, argc, values, types, reply.status(), refusal);
    for (const std::string &line : take_relay_lines()) entry += '\n' + line;
    append_request_log(entry);
  }
  if (sw.count("HOLD")) {
    const long ms = std::atol(sw["HOLD"]["MS"].c_str());
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
  if (sw.count("STALL")) stall(acx, sw["STALL"]["AT"], reply);
  const bool sent = send_reply(acx, reply);
  if (sw.count("CLOSE")) {
    acx_close(acx);
    _exit(0);
  }
  return sent ? -1 : 0;
}
