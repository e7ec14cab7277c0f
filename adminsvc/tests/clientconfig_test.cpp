// The daemon's restart as okuadmin asks for it: a stand-in daemon on 127.0.0.1 serves
// OKU_RESTART with each form of answer a daemon may give, and restart_okumend must
// read success only from no value or a first value 0.
#include "adminsvc/clientconfig.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "acx/argvec.h"
#include "acx/serverloop.h"
#include "acx/server.h"
#include "acx/tests/acx_peer_testutil.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "runtime/errobj.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "testsupport/held_ports.h"
#include "testsupport/product_tree.h"
#include "testsupport/run_program.h"

namespace {

enum class Answer { none, zero, bare_refusal, status_and_text, nothing };
Answer answer_kind = Answer::none;

int restart_trans(pacx *acx, int, void **, int *, int, const char *, int) {
  std::int32_t value = answer_kind == Answer::zero ? 0 : answer_kind == Answer::bare_refusal ? 1 : 3;
  char text[] = "restart refused here";
  void *values[2] = {&value, text};
  int types[2] = {DTS_INT4, DTS_ASCIIZ};
  switch (answer_kind) {
    case Answer::none: return acx_snd(acx, 0, nullptr, nullptr, -1, 1);
    case Answer::zero:
    case Answer::bare_refusal: return acx_snd(acx, 1, values, types, -1, 1);
    case Answer::status_and_text: return acx_snd(acx, 2, values, types, -1, 1);
    case Answer::nothing: return 0;
  }
  return 0;
}

// Plays the daemon for one connection: the fork request for "OKUMEND", then the
// session and its one transaction, served in this child.
pid_t stand_in_daemon(acxtest::Listener &listener) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  alarm(20);
  int fd = accept(listener.fd, nullptr, nullptr);
  pconn *conn = fd >= 0 ? connline(fd) : nullptr;
  std::uint16_t code = 0, param = 0;
  char reserved[76], service[64] = "";
  int len = sizeof reserved;
  if (!conn || rrdargs(conn, &code, &param, nullptr) < 0 || rrdbufarg(conn, reserved, &len) != 1 ||
      rrdnxtarg(conn, service, static_cast<int>(sizeof service), nullptr) < 1 || std::string(service) != "OKUMEND")
    _exit(1);
  acx_add_trans("OKU_RESTART", restart_trans, 1);
  acx_handle_transaction(conn);
  _exit(0);
}

class Restart : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  acxtest::Listener listener;
  // The daemon's port for the settings file and for the layer already set up.
  void use_port(int port) {
    tree.write("etc/okumend.cfg", "PORT_NUMBER \"" + std::to_string(port) + "\"\nNLP_CONNECT_TIMEOUT \"2\"\n");
    nlpportnum = port;
  }
  void SetUp() override {
    use_port(listener.port);
    static char *none[] = {nullptr};
    myenviron = none;
    // The set-up is once per process; a later case only moves the port.
    static bool started = false;
    if (!started) {
      ASSERT_EQ(nlp_inienv2("OKUADMIN", "okumend", "okuadmin", nullptr), -1);
    }
    started = true;
    nlpportnum = listener.port;
    // This host by the address the stand-in listens on.
    localhost = merge_str("127.0.0.1", nullptr);
  }
};

TEST_F(Restart, TheAnswerTable) {
  struct Case {
    Answer kind;
    int code;
    const char *param;
  };
  const Case cases[] = {
      {Answer::none, 44, nullptr},
      {Answer::zero, 44, nullptr},
      {Answer::bare_refusal, 49, "Not granted"},
      {Answer::status_and_text, 49, "restart refused here"},
      {Answer::nothing, 48, "Connection closed by peer"},
  };
  for (const auto &c : cases) {
    answer_kind = c.kind;
    pid_t daemon = stand_in_daemon(listener);
    err_obj err;
    err_zero(&err);
    ASSERT_EQ(err_init(&err), -1);
    EXPECT_EQ(restart_okumend(&err), -1);
    int code = -1, count = 0;
    err_geterrcode(&err, &code);
    err_getnbparams(&err, &count);
    EXPECT_EQ(code, c.code) << static_cast<int>(c.kind);
    EXPECT_EQ(count, c.param ? 1 : 0) << static_cast<int>(c.kind);
    if (c.param && count == 1) {
      uintptr_t value = 0;
      int type = -1;
      err_getparam(&err, &value, &type);
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(value)), c.param) << static_cast<int>(c.kind);
    }
    err_free(&err);
    EXPECT_EQ(daemontest::wait_exit(daemon, 20), 0);
  }
}

TEST_F(Restart, NoDaemonListening) {
  // A port held by a socket that never listens: the connection is refused, and no
  // other test's daemon can be given the port meanwhile (a closed listener's port
  // could be, and the restart would then reach that daemon).
  daemontest::DeadPort dead;
  ASSERT_GT(dead.port(), 0);
  use_port(dead.port());
  err_obj err;
  err_zero(&err);
  ASSERT_EQ(err_init(&err), -1);
  EXPECT_EQ(restart_okumend(&err), -1);
  int code = -1;
  err_geterrcode(&err, &code);
  EXPECT_EQ(code, 48);
  uintptr_t value = 0;
  int type = -1;
  err_getparam(&err, &value, &type);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(value)), "Connexion error");
  err_free(&err);
}

}  // namespace
