// A real okumend in a temporary product tree, for the end-to-end tests of the daemon
// and of the services it starts: the tree (settings file on a free port, services file
// naming the test service, access and user-mapping files), the daemon started in the
// foreground as a process and stopped by its pid, and clients: the transaction layer
// in this process, a raw socket speaking the packet protocol, and programs run as
// processes.
#pragma once
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/session.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/openconn.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/progenv.h"
#include "runtime/xmldoc.h"
#include "testsupport/run_program.h"
#include "testsupport/held_ports.h"
#include "testsupport/product_tree.h"
#include "testsupport/stream_text.h"

namespace daemontest {

// True when the process is gone, or has ended and waits to be reaped by a parent that
// is not this process (a zombie).
inline bool process_ended(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::string stat = testsupport::read_file("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// The ports that sockets of the process listen on, from /proc.
inline std::set<int> listening_ports(pid_t pid) {
  std::set<unsigned long> inodes;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      char target[64];
      ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
      unsigned long inode;
      if (n > 0 && (target[n] = 0, std::sscanf(target, "socket:[%lu]", &inode) == 1)) inodes.insert(inode);
    }
    closedir(d);
  }
  std::set<int> ports;
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  std::getline(tcp, line);
  while (std::getline(tcp, line)) {
    std::istringstream w(line);
    std::string sl, local, remote, state, a, b, c, uid, timeout;
    unsigned long inode = 0;
    if (!(w >> sl >> local >> remote >> state >> a >> b >> c >> uid >> timeout >> inode)) continue;
    if (state == "0A" && inodes.count(inode)) ports.insert(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
  }
  return ports;
}

// The answer of one transaction, flattened: per value its type, and its text (texts,
// integers in decimal, documents as the XML writer writes them, lists as their
// property-list text).
struct Reply {
  bool ok = false;  // the session opened, the transaction ran and a last vector came
  int acx_err = 0;
  int recovery_port = 0;  // the port the service offered with recovery (mask 2), 0 none
  std::vector<int> types;
  std::vector<std::string> values;
  // The vectors that came before the last one, each flattened the same way.
  std::vector<std::vector<int>> earlier_types;
  std::vector<std::vector<std::string>> earlier_values;
  std::string dump() const {
    std::string s = ok ? "ok" : "failed(" + std::to_string(acx_err) + ")";
    for (size_t i = 0; i < types.size(); ++i) s += " " + std::to_string(types[i]) + ":" + values[i];
    return s;
  }
};

// Arguments of a request: integers, texts, and lists read from a property-list text
// file (Arg::list).
struct Arg {
  int type;
  std::int32_t number;
  std::string text;  // the text, or the path of a list's file
  Arg(std::int32_t n) : type(DTS_INT4), number(n) {}
  Arg(const char *t) : type(DTS_ASCIIZ), number(0), text(t) {}
  static Arg list(const std::string &path) {
    Arg a("");
    a.type = DTS_LIST;
    a.text = path;
    return a;
  }
};

inline std::string xml_text(okuml_doc *doc) {
  return testsupport::written_by([&](FILE *f) { okuml_write(doc, f); });
}

inline std::string list_text(plist *list) {
  return testsupport::written_by([&](FILE *f) { gsavelist(f, list); });
}

// One received vector flattened into types and texts.
inline void flatten(int n, void **v, int *t, std::vector<int> &types, std::vector<std::string> &values) {
  for (int i = 0; i < n; ++i) {
    types.push_back(t[i]);
    if (!v[i])
      values.push_back("");
    else if (t[i] == DTS_INT4)
      values.push_back(std::to_string(*static_cast<std::int32_t *>(v[i])));
    else if (t[i] == DTS_XML)
      values.push_back(xml_text(static_cast<okuml_doc *>(v[i])));
    else if (t[i] == DTS_LIST)
      values.push_back(list_text(static_cast<plist *>(v[i])));
    else if (t[i] == DTS_ASCIIZ || t[i] == DTS_DSP_MESSAGE)
      values.push_back(static_cast<char *>(v[i]));
    else
      values.push_back("");
  }
}

// Runs one transaction (that version of its name) on an open session: sends the
// request, reads vectors until the last one.
inline Reply run_trans(pacx *acx, const char *trans, std::vector<Arg> args = {}, int version = 1) {
  Reply r;
  if (const ::pconn *conn = acx_pconn(acx); conn->options & NLP_OPT_RECOVERY) r.recovery_port = conn->rnxtportnum;
  std::vector<void *> values;
  std::vector<int> types;
  std::vector<plist *> lists;
  for (auto &a : args) {
    if (a.type == DTS_LIST) {
      plist *l = newlist();
      load_plist(l, a.text.c_str());
      lists.push_back(l);
      values.push_back(l);
    } else {
      values.push_back(a.type == DTS_INT4 ? static_cast<void *>(&a.number) : a.text.data());
    }
    types.push_back(a.type);
  }
  if (acx_rexec(acx, trans, acx_newid(), version) == -1 &&
      acx_snd(acx, static_cast<int>(args.size()), values.data(), types.data(), -1, 1)) {
    for (int last = 0; !last;) {
      int n = 0;
      void **v = nullptr;
      int *t = nullptr;
      if (!acx_rcv(acx, &n, &v, &t, &last, 1)) break;
      if (last) {
        r.ok = true;
        flatten(n, v, t, r.types, r.values);
      } else {
        r.earlier_types.emplace_back();
        r.earlier_values.emplace_back();
        flatten(n, v, t, r.earlier_types.back(), r.earlier_values.back());
      }
      dts_free(n, v, t, 1);
    }
  }
  for (plist *l : lists) freelist(l);
  r.acx_err = acx_errno;
  return r;
}

// One session with the service of the daemon on this host, one transaction, its
// last answer vector (and the vectors before it).
inline Reply call(const char *service, const char *trans, std::vector<Arg> args = {}, int version = 1) {
  pacx *acx = acx_connect("", "", 1, "127.0.0.1", service, nullptr);
  if (!acx) {
    Reply r;
    r.acx_err = acx_errno;
    return r;
  }
  Reply r = run_trans(acx, trans, std::move(args), version);
  acx_close(acx);
  return r;
}

// call() from a child process that runs as "nobody" (so that its source port is not
// reserved when this process is the super-user's); the reply comes back flattened.
inline Reply call_as_nobody(const char *service, const char *trans, std::vector<Arg> args = {}) {
  int p[2];
  if (pipe(p) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    if (geteuid() == 0 && !become_nobody()) _exit(126);
    Reply r = call(service, trans, args);
    std::string s = r.dump();
    ssize_t n = write(p[1], s.data(), s.size());
    _exit(n == static_cast<ssize_t>(s.size()) ? 0 : 1);
  }
  close(p[1]);
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  close(p[0]);
  wait_exit(pid, 30);
  Reply r;
  r.ok = s.rfind("ok", 0) == 0;
  r.values.push_back(s);  // the whole flattened form; compare with dump() texts
  return r;
}

// A raw TCP connection to the daemon port of 127.0.0.1 (from an ordinary port).
// With `reserved`, from a reserved source port (512-1023; the super-user only): the
// first one that both binds and connects. A port whose last connection to the same
// daemon port is still in TIME_WAIT binds (SO_REUSEADDR) but may not connect
// (EADDRNOTAVAIL); so may one another test holds: the next port is tried.
inline int raw_connect(int port, bool reserved = false) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int own_port = reserved ? 1023 : 0; own_port >= (reserved ? 512 : 0); --own_port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (reserved) {
      int one = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in own{};
      own.sin_family = AF_INET;
      own.sin_port = htons(static_cast<uint16_t>(own_port));
      if (bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0) {
        close(fd);
        continue;
      }
    }
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
      const int err = errno;
      close(fd);
      if (reserved && (err == EADDRNOTAVAIL || err == EADDRINUSE)) continue;
      return -1;
    }
    timeval tv{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
  }
  return -1;
}

// A socket of this process listening on a free port of 127.0.0.1, its port through
// `port`; -1 when none could be made.
inline int listen_loopback(int *port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), len) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

inline bool send_all(int fd, const std::string &bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Reads exactly n bytes (less when the peer closes or 20 seconds pass).
inline std::string recv_n(int fd, size_t n) {
  std::string s;
  char buf[4096];
  while (s.size() < n) {
    ssize_t got = recv(fd, buf, std::min(sizeof buf, n - s.size()), 0);
    if (got <= 0) break;
    s.append(buf, static_cast<size_t>(got));
  }
  return s;
}

// Header of the packet protocol: code, parameter, packet number, length, big-endian.
inline std::string header(int code, int param, int len, int pktnum = 0) {
  std::string h(8, '\0');
  for (int i = 0, v[4] = {code, param, pktnum, len}; i < 4; ++i) {
    h[2 * i] = static_cast<char>((v[i] >> 8) & 0xFF);
    h[2 * i + 1] = static_cast<char>(v[i] & 0xFF);
  }
  return h;
}

// An NR_FORK request for the service as this process's user and group.
inline std::string fork_request(const std::string &service) {
  std::string user = nlp_get_user(), group = nlp_get_group();
  std::string payload(76, '\0');
  payload += service + '\0' + user + '\0' + group + '\0' + '\0' + '\0' + "4.3.0-1" + '\0' + std::string(10, '\0');
  return header(65, 0, static_cast<int>(payload.size())) + payload;
}

// Settings that put the listening ports a daemon and its servers bind (call-back
// sockets, launched servers) in a band of 1000 ports chosen by the daemon port, away
// from the bottom of the range: there the source ports of short connections made by
// other programs of this machine linger in TIME-WAIT and make such binds fail.
inline std::string listen_band(int port) {
  const int low = 20000 + (port % 10) * 1000;
  return "NLP_LISTEN_MIN_PORT \"" + std::to_string(low) + "\"\nNLP_LISTEN_MAX_PORT \"" + std::to_string(low + 999) +
         "\"\n";
}

// The pid in the pid file once it differs from `old` and its daemon answers.
inline pid_t new_daemon(testsupport::ProductTree &tree, pid_t old) {
  pid_t now = -1;
  wait_until([&] {
    now = std::atoi(tree.read("etc/okumend.pid").c_str());
    return now > 0 && now != old && call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(now)}).ok;
  });
  return now;
}

// The product tree and the daemon. The settings file names a free port, keeps the
// daemon in the foreground and never lets it scan the process table; the backup
// server is another host (127.0.0.2).
class Daemon : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  PortHold port_hold;
  int port = port_hold.port();
  pid_t pid = -1;

  void SetUp() override {
    ASSERT_GT(port, 0);
    // Services started as "nobody" must reach their programs and the test files.
    chmod(tree.root().c_str(), 0755);
    chmod(tree.path("bin").c_str(), 0755);
    chmod(tree.path("tmp").c_str(), 01777);
    symlink(OKUMEND_BIN, tree.path("bin/okumend").c_str());
    symlink(OKUTESTSVC_BIN, tree.path("bin/okutestsvc").c_str());
#ifdef OKUADMIN_BIN
    // The administration service with the product's message files.
    symlink(OKUADMIN_BIN, tree.path("bin/okuadmin").c_str());
    tree.install_lang();
#endif
#ifdef OKUPSYS_BIN
    // The system-database service, over the NetInfo stand-in's file in the tree.
    symlink(OKUPSYS_BIN, tree.path("bin/okupsys").c_str());
    tree.install_lang();
#endif
    write_settings("");
    tree.write("etc/services",
               "# service program words\n"
               "TESTSVC okutestsvc okutestsvc -x\n"
               "OKUADMIN okuadmin okuadmin\n"
               "OKUPSYS okupsys okupsys\n");
    tree.write("etc/auth.cfg", "* x ALLOW * *\n");
    tree.write("etc/proxy.cfg", "*, * *\n");
    static char *no_env[] = {nullptr};
    myenviron = no_env;
    ASSERT_EQ(nlp_inienv2("OKUTEST", "okutest", "okutest", nullptr), -1);
    ASSERT_EQ(nlpportnum, port);
  }

  void TearDown() override {
    if (pid > 0) stop();
    // A daemon started by a restart is not this process's child: found by the pid
    // file, and stopped only when it runs this tree's program.
    pid_t other = std::atoi(tree.read("etc/okumend.pid").c_str());
    std::string cmdline = testsupport::read_file("/proc/" + std::to_string(other) + "/cmdline");
    if (other > 0 && cmdline.rfind(tree.path("bin/okumend"), 0) == 0) {
      kill(other, SIGTERM);
      if (!wait_until([&] { return process_ended(other); }, 10)) kill(other, SIGKILL);
    }
  }

  void write_settings(const std::string &extra) {
    tree.write("etc/okumend.cfg", "PORT_NUMBER \"" + std::to_string(port) +
                                      "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\nADMINSERVER \"127.0.0.2\"\n" +
                                      extra);
  }

  // Starts okumend with the words given (its output in tmp/okumend.out and .err).
  pid_t spawn(std::vector<std::string> words) {
    std::vector<std::string> args = {tree.path("bin/okumend")};
    args.insert(args.end(), words.begin(), words.end());
    std::string out = tree.path("tmp/okumend.out"), err = tree.path("tmp/okumend.err");
    pid_t p = fork();
    if (p == 0) {
      FILE *o = std::freopen(out.c_str(), "a", stdout);
      FILE *e = std::freopen(err.c_str(), "a", stderr);
      if (!o || !e) _exit(127);
      std::vector<char *> argv;
      for (auto &a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return p;
  }

  // Starts the daemon (mode start) and waits until its port is taken.
  void start(std::vector<std::string> words = {"start"}) {
    pid = spawn(words);
    int status = 0;
    bool up = wait_until([&] { return !port_free(port) || waitpid(pid, &status, WNOHANG) == pid; });
    ASSERT_TRUE(up && !port_free(port)) << err();
  }

  // Stops the daemon by its pid: SIGTERM, then SIGKILL. Its exit status.
  int stop() {
    kill(pid, SIGTERM);
    int status = wait_exit(pid, 10);
    if (status < 0) {
      kill(pid, SIGKILL);
      status = wait_exit(pid, 10);
    }
    pid = -1;
    return status;
  }

  std::string out() { return tree.read("tmp/okumend.out"); }
  std::string err() { return tree.read("tmp/okumend.err"); }
  // The daemon's log: in the product directory for the super-user, else in the home.
  std::string log() { return tree.read("log/okumend.lg1") + tree.read("home/.okumend/log/okumend.lg1"); }
  bool logged(const std::string &text) { return log().find(text) != std::string::npos; }
};

}  // namespace daemontest
