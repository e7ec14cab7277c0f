// The one transaction handler of the stand-in and the declaration of its rows.
#include "standins/backup_server/serve.h"

#include <string>

#include "acx/server.h"
#include "acx/session.h"
#include "standins/backup_server/faults.h"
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
  int declared = 0;
  for (const Row *row = rows_begin(); row != rows_end(); ++row) {
    if (!(row->services & bit) || left_undeclared(row->name)) continue;
    if (acx_add_trans(row->name, serve_row, row->version)) ++declared;
  }
  return declared;
}

int log_session(const char *login, const char *passwd) {
  StateLock lock;
  append_request_log(session_line(served_service, login, passwd && *passwd));
  return 1;
}

int serve_row(pacx *acx, int argc, void **values, int *types, int, const char *name, int version) {
  const Row *row = find_row(name ? name : "");
  if (!row) return 0;
  const Request req{acx, served_service, row, argc, values, types};
  char why[128];
  const std::string_view bad = shape_mismatch(*row, version, argc, types, why, sizeof why);
  std::string refusal(bad);
  Reply reply;
  {
    StateLock lock;
    if (refusal.empty())
      reply = answer(req, refusal);
    else
      reply = final_reply(served_service, STATUS_BAD_REQUEST, std::string(name) + ": bad request, " + refusal);
    append_request_log(request_line(served_service, name, version, argc, values, types, reply.status(), refusal));
  }
  return send_reply(acx, reply) ? -1 : 0;
}
