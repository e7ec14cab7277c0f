// What the benchmarks of okuc's object streaming share: the stand-in backup server
// under a real okumend in a product tree, okuc's preference file towards it, programs
// started on given descriptors, the object written.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "testsupport/daemon_fixture.h"
#include "testsupport/standin_fixture.h"

namespace benchsupport {

// Starts a program with its standard input and output on the descriptors given (-1:
// this process's), its standard error on /dev/null.
inline pid_t spawn(const std::vector<std::string> &args, int in, int out) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (in >= 0) dup2(in, 0);
  if (out >= 0) dup2(out, 1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// One copy of a round: its time, the time to its first byte out, the bytes out and
// whether every program ended well with every byte.
struct Round {
  double seconds = 0, first_byte = 0;
  long long bytes = 0;
  bool ok = false;
};

// Writes the object of mb MiB of varied bytes into file; ends the run on failure.
inline void write_object(const std::string &file, long mb) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  must(fd >= 0, "creating the object");
  std::vector<unsigned char> block(1 << 20);
  unsigned x = 12345;
  for (auto &c : block) c = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 16);
  for (long i = 0; i < mb; ++i) {
    block[0] = static_cast<unsigned char>(i);
    must(write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()), "writing the object");
  }
  close(fd);
}


// The daemon, with the stand-in backup server for the services named, the user admin
// and the state files given; okuc's preference file towards it, "" on failure.
// daemon_pid is set to the daemon's process.
inline std::string start_backup_server(testsupport::ProductTree &tree, const std::vector<std::string> &services,
                                       const std::vector<std::pair<std::string, std::string>> &state,
                                       pid_t &daemon_pid) {
  const int port = daemontest::free_port();
  tree.write("etc/okumend.cfg", "PORT_NUMBER \"" + std::to_string(port) +
                                    "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\nADMINSERVER \"127.0.0.2\"\n");
  std::string lines;
  for (const std::string &s : services) lines += s + " backup_standin backup_standin -dir=" + tree.path("standin") + "\n";
  tree.write("etc/services", lines);
  tree.write("etc/auth.cfg", "* x ALLOW * *\n");
  tree.write("etc/proxy.cfg", "*, * *\n");
  tree.write("standin/users", standintest::seed_users(), 0666);
  for (const auto &[name, text] : state) tree.write("standin/" + name, text, 0666);
  symlink(BACKUP_STANDIN_BIN, tree.path("bin/backup_standin").c_str());
  static char *no_env[] = {nullptr};
  myenviron = no_env;
  if (!nlp_inienv2("OKUBENCH", "okubench", "okubench", nullptr)) return "";
  daemon_pid = fork();
  if (daemon_pid == 0) {
    execl(OKUMEND_BIN, "okumend", "start", static_cast<char *>(nullptr));
    _exit(127);
  }
  if (!daemontest::wait_until([port] { return !daemontest::port_free(port); })) return "";
  return tree.write("okuc/okuc.param", "LOGIN=\"admin\"\nPASSWORD=\"secret\"\nNODE=\"127.0.0.1\"\nPORTNUM=\"" +
                                           std::to_string(port) + "\"\n");
}

}  // namespace benchsupport
