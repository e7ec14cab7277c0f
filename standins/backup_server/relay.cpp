// Passing a request on to a client host's daemon and bringing its answer back.
#include "standins/backup_server/relay.h"

#include <memory>
#include <string>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/session.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/reqlog.h"

namespace {
std::vector<std::string> relay_lines;

// The host did not answer the request as a host's daemon does.
constexpr int HOST_UNREACHABLE = 3;

struct SessionClose {
  void operator()(pacx *acx) const { acx_close(acx); }
};

// The received values as values the stand-in owns. Lists and documents are taken
// over as they came (the received vector loses them): a copy would turn the order of
// a list's properties round.
void take_values(int n, void **v, int *t, Vector &into) {
  for (int i = 0; i < n; ++i) {
    switch (t[i]) {
      case DTS_INT4:
        into.values.push_back(Value::of_number(v[i] ? *static_cast<std::int32_t *>(v[i]) : 0));
        break;
      case DTS_DSP_MESSAGE:
        into.values.push_back(Value::of_message(v[i] ? static_cast<const char *>(v[i]) : ""));
        break;
      case DTS_LIST:
        into.values.push_back(Value::of_list(static_cast<plist *>(v[i])));
        v[i] = nullptr;
        break;
      case DTS_XML:
        into.values.push_back(Value::of_doc(static_cast<okuml_doc *>(v[i])));
        v[i] = nullptr;
        break;
      default:
        into.values.push_back(Value::of_text(v[i] ? static_cast<const char *>(v[i]) : ""));
        break;
    }
  }
}
}  // namespace

Reply relay_to_host(const Request &req, const char *host, int port, const char *service, const char *trans,
                    const Outgoing &out) {
  const std::string where = std::string(host) + ":" + std::to_string(port);
  std::unique_ptr<pacx, SessionClose> acx(acx_connect_server_port("", "", 1, host, service, nullptr, port));
  relay_lines.push_back("relay SESSION " + std::string(service) + " " + where + (acx ? "" : " failed"));
  if (!acx) return refused(req, HOST_UNREACHABLE, "Client host " + where + " cannot be reached");
  Outgoing request = out;
  const int count = static_cast<int>(request.values.size());
  auto log_line = [&](int status) {
    relay_lines.push_back("relay " + request_line(service, trans, 1, count, request.values.data(),
                                                  request.types.data(), status));
  };
  if (acx_rexec(acx.get(), trans, acx_newid(), 1) != -1 ||
      !acx_snd(acx.get(), count, request.values.data(), request.types.data(), -1, 1)) {
    log_line(-1);
    return refused(req, HOST_UNREACHABLE, std::string(trans) + " refused by client host " + where);
  }
  Reply reply;
  for (int last = 0; !last;) {
    int n = 0;
    void **v = nullptr;
    int *t = nullptr;
    if (!acx_rcv(acx.get(), &n, &v, &t, &last, 1)) {
      log_line(-1);
      return refused(req, HOST_UNREACHABLE, std::string(trans) + " not answered by client host " + where);
    }
    Vector vector;
    vector.last = last != 0;
    take_values(n, v, t, vector);
    dts_free(n, v, t, 1);
    reply.vectors.push_back(std::move(vector));
  }
  log_line(reply.status());
  return reply;
}

std::vector<std::string> take_relay_lines() {
  std::vector<std::string> lines;
  lines.swap(relay_lines);
  return lines;
}
