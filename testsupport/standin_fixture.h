// A daemon on 127.0.0.1 whose services file starts the stand-in backup server for
// its six services, with a state directory seeded with users; helpers to set fault
// switches and scripted answers and to read the stand-in's request log. Tests that
// use it are given OKUMEND_BIN, OKUTESTSVC_BIN and BACKUP_STANDIN_BIN.
#pragma once
#include <crypt.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/passwd_salt.h"
#include "testsupport/daemon_fixture.h"
#include "testsupport/process_table.h"

namespace standintest {

constexpr const char *SERVICES[] = {"OKUTRANS", "OKUBKP", "OKURST", "OKUNAV", "O3NAV", "OKUDUP"};

// The crypt value the backup server keeps for a password.
inline std::string password_value(const char *password) {
  const char salt[3] = {OKU_SALT_FIRST, OKU_SALT_SECOND, '\0'};
  return crypt(password, salt);
}

// The users of the seed: admin (password "secret"), oper (an empty password).
inline std::string seed_users() {
  return "ITEM\t{\n\t\"NAME\"\t\"admin\"\n\t\"ROLE\"\t\"administrator\"\n\t\"NODE\"\t\"localhost\"\n"
         "\t\"EMAIL\"\t\"admin@localhost\"\n\t\"PASSWORD\"\t\"" +
         password_value("secret") +
         "\"\n}\n\n"
         "ITEM\t{\n\t\"NAME\"\t\"oper\"\n\t\"ROLE\"\t\"operator\"\n\t\"NODE\"\t\"localhost\"\n"
         "\t\"EMAIL\"\t\"oper@localhost\"\n\t\"PASSWORD\"\t\"\"\n}\n\n";
}

// The roles of the seed: administrator may do everything, operator may open every
// screen but run no transaction of its own (it reads what the screens list).
inline std::string seed_roles() {
  return "ITEM\t{\n\t\"NAME\"\t\"administrator\"\n\t\"ANY_SCREEN\"\t\"1\"\n\t\"ANY_TRANSACTION\"\t\"1\"\n}\n\n"
         "ITEM\t{\n\t\"NAME\"\t\"operator\"\n\t\"ANY_SCREEN\"\t\"1\"\n\t\"ANY_TRANSACTION\"\t\"0\"\n"
         "\t\"USR_LIST_ALL\"\t\"1\"\n\t\"SERVER_LIST_ALL\"\t\"1\"\n\t\"ADMIN_GET_HOSTLIST\"\t\"1\"\n}\n\n";
}

// The super-user's rights for the life of the object, when the test body runs
// without them.
class AsRoot {
 public:
  AsRoot() : saved_(geteuid()) {
    if (saved_ != 0 && getuid() == 0) (void)!seteuid(0);
  }
  ~AsRoot() {
    if (saved_ != 0 && getuid() == 0) (void)!seteuid(saved_);
  }
  AsRoot(const AsRoot &) = delete;
  AsRoot &operator=(const AsRoot &) = delete;

 private:
  uid_t saved_;
};

// The daemon and the stand-in run as the super-user; the test body's own
// connections are made as "nobody": a super-user's client binds a reserved source
// port, and the few hundred of those that the machine has are soon all waiting out
// their closed connections when many tests run at once.
class Standin : public daemontest::Daemon {
 protected:
  void SetUp() override {
    Daemon::SetUp();
    if (HasFatalFailure()) return;
    symlink(BACKUP_STANDIN_BIN, tree.path("bin/backup_standin").c_str());
    // Every connection's process, whoever it runs as, reads and rewrites the state.
    mkdir(tree.path("standin").c_str(), 0777);
    chmod(tree.path("standin").c_str(), 0777);
    seed("users", seed_users());
    set_server_version(0);
    start();
    if (HasFatalFailure() || geteuid() != 0) return;
    // The test's own log stays writable.
    for (const auto &e : std::filesystem::recursive_directory_iterator(tree.home()))
      chmod(e.path().c_str(), e.is_directory() ? 0777 : 0666);
    chmod(tree.home().c_str(), 0777);
    if (const passwd *pw = getpwnam("nobody")) (void)!seteuid(pw->pw_uid);
  }

  void TearDown() override {
    if (getuid() == 0) (void)!seteuid(0);
    Daemon::TearDown();
  }

  // The daemon settings file with further lines.
  void settings(const std::string &extra) {
    AsRoot root;
    write_settings(extra);
  }

  // The services file: the test service and the stand-in for the six services,
  // announcing the version given (0: its default).
  void set_server_version(int version) {
    AsRoot root;
    std::string words = " -dir=" + tree.path("standin");
    if (version) words += " -ver=" + std::to_string(version);
    std::string services = "TESTSVC okutestsvc okutestsvc -x\n";
    for (const char *s : SERVICES) services += std::string(s) + " backup_standin backup_standin" + words + "\n";
    tree.write("etc/services", services);
  }

  // A file of the state directory, writable by every connection's process.
  void seed(const std::string &name, const std::string &content) {
    AsRoot root;
    tree.write("standin/" + name, content, 0666);
  }

  // Fault switches: each a list of quoted pairs for one element of "faults".
  void faults(const std::vector<std::string> &switches) {
    std::string text;
    for (const auto &s : switches) text += "ITEM\t{\n" + s + "}\n\n";
    seed("faults", text);
  }
  static std::string pair(const std::string &name, const std::string &value) {
    return "\t\"" + name + "\"\t\"" + value + "\"\n";
  }
  void locked(const std::string &trans, int count, int status = 1) {
    faults({pair("FAULT", "STATUS") + pair("NAME", trans) + pair("STATUS", std::to_string(status)) +
            pair("COUNT", std::to_string(count))});
  }
  // The next request of trans answers the script's vectors (see the stand-in's
  // scripted answers).
  void script(const std::string &trans, const std::string &text) {
    seed(trans + ".ans", text);
    faults({pair("FAULT", "SCRIPT") + pair("NAME", trans) + pair("FILE", trans + ".ans")});
  }

  std::string requests() { return tree.read("standin/requests.log"); }
  std::vector<std::string> request_lines() {
    std::vector<std::string> lines;
    std::string all = requests();
    for (size_t pos = 0, nl; (nl = all.find('\n', pos)) != std::string::npos; pos = nl + 1)
      lines.push_back(all.substr(pos, nl - pos));
    return lines;
  }

  // Stand-in processes of this tree still running (found by their state directory).
  std::vector<pid_t> standin_pids() {
    std::vector<pid_t> pids;
    const std::string mark = std::string("-dir=") + tree.path("standin") + '\0';
    for (const pid_t p : testsupport::all_processes()) {
      const std::string cmd = testsupport::read_file("/proc/" + std::to_string(p) + "/cmdline");
      if (cmd.find(mark) != std::string::npos && !daemontest::process_ended(p)) pids.push_back(p);
    }
    return pids;
  }
  int standins_running() { return static_cast<int>(standin_pids().size()); }

  // What a wait that ran out shows beside its own message: whether the request log
  // can be read by this process, how many descriptors it holds, and every process of
  // this tree (the daemon, its services, the stand-ins) with what it waits in.
  std::string hang_report() {
    std::string out = "-- euid " + std::to_string(geteuid()) + ", descriptors ";
    int entries = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
      while (readdir(d)) ++entries;
      closedir(d);
    }
    // Less ".", ".." and the listing's own descriptor.
    out += std::to_string(entries - 3) + "\n-- request log: ";
    struct stat st {};
    const std::string log = tree.path("standin/requests.log");
    if (stat(log.c_str(), &st) != 0)
      out += std::string("stat: ") + std::strerror(errno);
    else {
      char line[96];
      std::snprintf(line, sizeof line, "%lld bytes, mode %o, owner %u", static_cast<long long>(st.st_size),
                    static_cast<unsigned>(st.st_mode & 0777), static_cast<unsigned>(st.st_uid));
      out += line;
    }
    if (FILE *f = std::fopen(log.c_str(), "r"))
      std::fclose(f);
    else
      out += std::string(", open: ") + std::strerror(errno);
    out += "\n";
    AsRoot root;
    const auto field = [](pid_t p, const char *name) {
      std::string text = testsupport::read_file("/proc/" + std::to_string(p) + "/" + name);
      for (char &c : text)
        if (c == '\0' || c == '\n') c = ' ';
      return text;
    };
    for (const pid_t p : testsupport::all_processes()) {
      const std::string cmd = field(p, "cmdline");
      if (cmd.find(tree.root()) == std::string::npos && p != pid) continue;
      const std::string stat_line = testsupport::proc_stat(p);
      const size_t paren = stat_line.rfind(')');
      out += "-- " + std::to_string(p) + (paren == std::string::npos ? "" : stat_line.substr(paren + 1, 10)) +
             " wchan " + field(p, "wchan") + " syscall " + field(p, "syscall").substr(0, 24) + ": " + cmd + "\n";
    }
    return out;
  }
};

}  // namespace standintest
