// The NetInfo roads of okupsys on a stand-in database whose dump is about 50 MiB,
// through a real okumend on 127.0.0.1 forking the service: the backup road
// (PLUGIN_FILE_INFO "/netinfo", the client writing the stream into /dev/null) and the
// restore road (the captured stream sent back in PLUGIN_RESTORATION, the reply read),
// each from the session's opening to its last answer, against GNU tar creating an
// archive of the same dump directory through a plain TCP socket (the reader writing it
// into /dev/null) and extracting that archive from the socket into an empty directory.
// The roads also walk NetInfo and write or read the XML dump, which tar does not: the
// goal is 0.5 of tar's throughput. Also prints the dump's and the reload's own times
// (the same code, in this process, without the archive stream or the session).
// Medians of alternating rounds; OKUPSYS_BENCH_MB and OKUPSYS_BENCH_ROUNDS change the
// dump's size and the number of rounds (default 50 and 7: a backup road of this size
// takes 0.2 to 0.3 s, and single rounds spread by half).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/client.h"
#include "bench/bench_support.h"
#include "bench/loopback_pair.h"
#include "bench/table_row.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "sysdbsvc/netinfo_dump.h"
#include "sysdbsvc/plugin_trans.h"
#include "testsupport/daemon_fixture.h"

namespace {
using benchsupport::env_number;
using benchsupport::must;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()> &fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- The database ----

// Adds a child with the properties (name, values...) under parent.
void add_dir(void *domain, ni_id *parent, const std::vector<std::vector<std::string>> &props) {
  ni_proplist list{0, nullptr};
  for (const auto &p : props) {
    ni_property prop{ni_name_dup(p[0].c_str()), {0, nullptr}};
    for (std::size_t i = 1; i < p.size(); ++i) ni_namelist_insert(&prop.nip_val, p[i].c_str(), NI_INDEX_NULL);
    ni_proplist_insert(&list, prop, NI_INDEX_NULL);
    ni_prop_free(&prop);
  }
  ni_id child{};
  must(ni_create(domain, parent, list, &child, NI_INDEX_NULL) == NI_OK, "ni_create");
  ni_proplist_free(&list);
}

// A database shaped like a host's local domain: users, groups with long member lists
// and machines, `units` users in all (values with "<", "&" and quotes among them).
void make_database(long units) {
  void *domain = nullptr;
  must(ni_open(nullptr, ".", &domain) == NI_OK, "ni_open");
  ni_id root{};
  must(ni_root(domain, &root) == NI_OK, "ni_root");
  ni_proplist top{0, nullptr};
  ni_property master{ni_name_dup("master"), {0, nullptr}};
  ni_namelist_insert(&master.nip_val, "localhost/local", NI_INDEX_NULL);
  ni_proplist_insert(&top, master, NI_INDEX_NULL);
  ni_prop_free(&master);
  must(ni_write(domain, &root, top) == NI_OK, "ni_write");
  ni_proplist_free(&top);
  for (const char *name : {"users", "groups", "machines"}) add_dir(domain, &root, {{"name", name}});
  ni_idlist kids{0, nullptr};
  must(ni_children(domain, &root, &kids) == NI_OK && kids.ni_idlist_len == 3, "ni_children");
  ni_id users{kids.ni_idlist_val[0], 0}, groups{kids.ni_idlist_val[1], 0}, machines{kids.ni_idlist_val[2], 0};
  ni_idlist_free(&kids);
  for (long i = 0; i < units; ++i) {
    const std::string n = std::to_string(i), user = "user" + n;
    must(ni_self(domain, &users) == NI_OK, "ni_self");
    add_dir(domain, &users,
            {{"name", user},
             {"passwd", "********"},
             {"uid", std::to_string(1000 + i)},
             {"gid", std::to_string(20 + i % 50)},
             {"home", "/Users/" + user},
             {"shell", "/bin/zsh"},
             {"realname", "User \"" + n + "\" <" + user + "@example.test> & family"},
             {"authentication_authority", ";ShadowHash;", ";Kerberosv5;;" + user + "@LKDC:SHA1." + n + ";"},
             {"hint"},
             {"generateduid", "0A1B2C3D-4E5F-6071-8293-" + std::to_string(100000000000 + i)}});
    if (i % 100 == 0) {
      std::vector<std::string> members = {"users"};
      for (long j = i; j < i + 100; ++j) members.push_back("user" + std::to_string(j));
      must(ni_self(domain, &groups) == NI_OK, "ni_self");
      add_dir(domain, &groups, {{"name", "group" + n}, {"gid", std::to_string(20 + i / 100)}, members});
    }
    if (i % 4 == 0) {
      must(ni_self(domain, &machines) == NI_OK, "ni_self");
      add_dir(domain, &machines,
              {{"name", "host" + n},
               {"ip_address", "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." +
                                  std::to_string(i % 256)},
               {"en_address", "0:3:93:" + std::to_string(i % 100) + ":" + std::to_string(i / 100 % 100) + ":1"},
               {"serves", "./local"}});
    }
  }
  ni_free(domain);
}

// The dump as the backup road makes it, written to path; its size.
long long dump_to(const std::string &path) {
  void *domain = nullptr;
  must(netinfo_connect(&domain) == NI_OK, "netinfo_connect");
  FILE *f = std::fopen(path.c_str(), "wb");
  must(f && netinfo_write_dump(domain, f), "writing the dump");
  ni_free(domain);
  struct stat st {};
  must(stat(path.c_str(), &st) == 0, "stat of the dump");
  return st.st_size;
}

// ---- The roads ----

pid_t daemon_pid = -1;
std::string host;

void start_daemon(testsupport::ProductTree &tree) {
  const int port = daemontest::free_port();
  chmod(tree.root().c_str(), 0755);
  chmod(tree.path("bin").c_str(), 0755);
  chmod(tree.path("tmp").c_str(), 01777);
  symlink(OKUMEND_BIN, tree.path("bin/okumend").c_str());
  symlink(OKUPSYS_BIN, tree.path("bin/okupsys").c_str());
  tree.install_lang();
  tree.write("etc/okumend.cfg", "PORT_NUMBER \"" + std::to_string(port) +
                                    "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\nADMINSERVER \"127.0.0.2\"\n");
  tree.write("etc/services", "OKUPSYS okupsys okupsys\n");
  tree.write("etc/auth.cfg", "* x ALLOW * *\n");
  tree.write("etc/proxy.cfg", "*, * *\n");
  static char *no_env[] = {nullptr};
  myenviron = no_env;
  must(nlp_inienv2("OKUBENCH", "okubench", "okubench", nullptr) == -1, "the environment");
  host = localhost ? localhost : "localhost";
  daemon_pid = fork();
  if (daemon_pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(OKUMEND_BIN, "okumend", "start", static_cast<char *>(nullptr));
    _exit(127);
  }
  // A failed step ends the run through exit: the daemon is stopped then too.
  std::atexit([] {
    kill(daemon_pid, SIGTERM);
    daemontest::wait_exit(daemon_pid, 10);
  });
  must(daemontest::wait_until([port] { return !daemontest::port_free(port); }), "starting the daemon");
}

// The request element of both roads.
struct Request {
  plist *list = newlist();
  plist_elem *e = xaddelem(list);
  Request() {
    xaddprop(e, "s_host", merge_str(host.c_str(), nullptr));
    xaddprop(e, "s_flloc", merge_str("/netinfo", nullptr));
  }
  ~Request() { freelist(list); }
  Request(const Request &) = delete;
  Request &operator=(const Request &) = delete;
};

// Reads answer vectors up to the last one: the binary values go to out (and into
// records when given); the status of the last vector, -1 when none came.
int read_answers(pacx *acx, int out, std::vector<std::string> *records) {
  int status = -1;
  for (int last = 0; !last;) {
    int n = 0;
    void **v = nullptr;
    int *t = nullptr;
    if (!acx_rcv(acx, &n, &v, &t, &last, 1)) return -1;
    for (int i = 0; i < n; ++i) {
      if (t[i] < 0) {
        const auto size = static_cast<std::size_t>(-t[i]);
        must(write(out, v[i], size) == static_cast<ssize_t>(size), "writing to /dev/null");
        if (records) records->emplace_back(static_cast<char *>(v[i]), size);
      } else if (i == 0 && t[i] == DTS_INT4) {
        status = *static_cast<std::int32_t *>(v[i]);
      }
    }
    dts_free(n, v, t, 1);
  }
  return status;
}

// The backup road; the stream's records into records when given.
void backup_road(int null, std::vector<std::string> *records) {
  pacx *acx = acx_connect("", "", 1, "127.0.0.1", "OKUPSYS", nullptr);
  must(acx != nullptr, "the backup session");
  Request req;
  void *values[1] = {req.e};
  int types[1] = {DTS_ELEM};
  must(acx_rexec(acx, "PLUGIN_FILE_INFO", acx_newid(), 1) == -1 && acx_snd(acx, 1, values, types, -1, 1),
       "the backup request");
  must(read_answers(acx, null, records) == 0, "the backup road");
  acx_close(acx);
}

// The restore road: the element and the first record in the request vector, then one
// record per vector, the last flag on the last.
void restore_road(const std::vector<std::string> &records) {
  pacx *acx = acx_connect("", "", 1, "127.0.0.1", "OKUPSYS", nullptr);
  must(acx != nullptr, "the restore session");
  Request req;
  void *values[2] = {req.e, const_cast<char *>(records[0].data())};
  int types[2] = {DTS_ELEM, -static_cast<int>(records[0].size())};
  must(acx_rexec(acx, "PLUGIN_RESTORATION", acx_newid(), 1) == -1 &&
           acx_snd(acx, 2, values, types, records.size() == 1 ? -1 : 0, 1),
       "the restore request");
  for (std::size_t i = 1; i < records.size(); ++i) {
    void *v[1] = {const_cast<char *>(records[i].data())};
    int t[1] = {-static_cast<int>(records[i].size())};
    must(acx_snd(acx, 1, v, t, i + 1 == records.size() ? -1 : 0, 1), "sending the stream");
  }
  must(read_answers(acx, -1, nullptr) == 0, "the restore road");
  acx_close(acx);
}

// ---- The baseline ----

pid_t run_tar(int fd, int as, const std::vector<std::string> &args) {
  const pid_t p = fork();
  if (p != 0) return p;
  if (dup2(fd, as) < 0) _exit(126);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  execvp("tar", argv.data());
  _exit(127);
}

void must_exit_0(pid_t p, const char *what) {
  int st = 0;
  must(waitpid(p, &st, 0) == p && WIFEXITED(st) && WEXITSTATUS(st) == 0, what);
}

// tar -c of the dump directory into the socket, the other end copied to /dev/null.
double tar_create(const std::string &parent, const std::string &dir) {
  benchsupport::Pair pair;
  return benchsupport::timed(
      [&] {
        must_exit_0(run_tar(pair.a, 1, {"tar", "-cf", "-", "-C", parent, dir}), "tar -c");
        shutdown(pair.a, SHUT_WR);
      },
      [&] {
        const int null = open("/dev/null", O_WRONLY);
        std::vector<char> buf(1 << 17);
        for (ssize_t n; (n = read(pair.b, buf.data(), buf.size())) > 0;)
          if (write(null, buf.data(), static_cast<std::size_t>(n)) != n) _exit(1);
        close(null);
      });
}

// The archive written into the socket, tar -x at the other end into an empty root.
double tar_extract(const std::string &archive, const std::string &root) {
  benchsupport::Pair pair;
  return benchsupport::timed(
      [&] {
        for (std::size_t done = 0; done < archive.size();) {
          const ssize_t n = write(pair.a, archive.data() + done, archive.size() - done);
          must(n > 0, "writing the archive");
          done += static_cast<std::size_t>(n);
        }
        shutdown(pair.a, SHUT_WR);
      },
      [&] { must_exit_0(run_tar(pair.b, 0, {"tar", "-xf", "-", "-C", root}), "tar -x"); });
}

std::string read_all(const std::string &path) { return testsupport::read_file(path); }

}  // namespace

int main() {
  const long mb = env_number("OKUPSYS_BENCH_MB", 50), rounds = env_number("OKUPSYS_BENCH_ROUNDS", 7);
  // Static, so that a run ended by a failed step removes it as well.
  static testsupport::ProductTree tree;
  start_daemon(tree);
  // The size of a small database's dump gives the number of users for the size asked.
  const std::string scratch = tree.path("tmp/scratch.xml");
  make_database(1000);
  const long long sample = dump_to(scratch);
  fs::remove(tree.path("etc/netinfo.db"));
  const long units = static_cast<long>(static_cast<double>(mb << 20) * 1000 / static_cast<double>(sample));
  make_database(units);
  const long long dump_size = dump_to(scratch);
  const double dump_mib = static_cast<double>(dump_size) / (1 << 20);
  std::printf("database: %ld users, %ld groups, %ld machines; dump of %.1f MiB; %ld rounds\n", units,
              (units + 99) / 100, (units + 3) / 4, dump_mib, rounds);
  std::fflush(stdout);

  const int null = open("/dev/null", O_WRONLY);
  must(null >= 0, "opening /dev/null");
  // A first backup captures the stream and leaves the dump directory for tar.
  std::vector<std::string> records;
  backup_road(null, &records);
  must(!records.empty(), "capturing the stream");
  const std::string parent = okupsys_tmpni_dir(), dir = "okumen_netinfo_backup";
  const std::string archive_path = tree.path("tmp/dump.tar"), out = tree.path("tmp/tarout");
  {
    const int fd = open(archive_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    must(fd >= 0, "creating the tar archive");
    must_exit_0(run_tar(fd, 1, {"tar", "-cf", "-", "-C", parent, dir}), "tar -c of the archive");
    close(fd);
  }
  const std::string archive = read_all(archive_path);
  must(!archive.empty(), "reading the tar archive");

  std::vector<double> backup_ratio, restore_ratio, backup_rate, restore_rate, tar_c_rate, tar_x_rate, dump_s, reload_s;
  for (long r = 0; r < rounds; ++r) {
    // The road and tar take turns at going first.
    double t_backup = 0, t_tar_c = 0, t_restore = 0, t_tar_x = 0;
    auto road_backup = [&] { t_backup = seconds([&] { backup_road(null, nullptr); }); };
    auto road_restore = [&] {
      fs::remove_all(okupsys_dump_dir());
      t_restore = seconds([&] { restore_road(records); });
    };
    auto tar_c = [&] { t_tar_c = tar_create(parent, dir); };
    auto tar_x = [&] {
      fs::remove_all(out);
      fs::create_directories(out);
      t_tar_x = tar_extract(archive, out);
    };
    if (r % 2 == 0) {
      road_backup(), tar_c(), road_restore(), tar_x();
    } else {
      tar_c(), road_backup(), tar_x(), road_restore();
    }
    dump_s.push_back(seconds([&] { dump_to(scratch); }));
    reload_s.push_back(seconds([&] { must(restore_netinfo_files(scratch.c_str()), "the reload"); }));
    backup_ratio.push_back(t_tar_c / t_backup);
    restore_ratio.push_back(t_tar_x / t_restore);
    backup_rate.push_back(dump_mib / t_backup);
    restore_rate.push_back(dump_mib / t_restore);
    tar_c_rate.push_back(dump_mib / t_tar_c);
    tar_x_rate.push_back(dump_mib / t_tar_x);
    std::printf("round %ld: backup road %.3f s, tar -c %.3f s (ratio %.2f); restore road %.3f s, tar -x %.3f s "
                "(ratio %.2f); dump %.3f s, reload %.3f s\n",
                r + 1, t_backup, t_tar_c, backup_ratio.back(), t_restore, t_tar_x, restore_ratio.back(),
                dump_s.back(), reload_s.back());
    std::fflush(stdout);
  }
  using benchsupport::median;
  std::printf("%.1f MiB NetInfo dump, medians of %ld rounds (tar time / road time, goal 0.5): backup road %.2f "
              "(%.0f MiB/s, tar %.0f MiB/s), restore road %.2f (%.0f MiB/s, tar %.0f MiB/s); the dump alone %.3f s, "
              "the reload alone %.3f s\n",
              dump_mib, rounds, median(backup_ratio), median(backup_rate), median(tar_c_rate), median(restore_ratio),
              median(restore_rate), median(tar_x_rate), median(dump_s), median(reload_s));
  benchsupport::table_row("NetInfo backup road (okupsys, FILE_INFO /netinfo), vs tar -c through a socket",
                          median(backup_rate), median(tar_c_rate), "MiB/s", median(backup_ratio), ">= 0.5");
  benchsupport::table_row("NetInfo restore road (okupsys, RESTORATION /netinfo), vs tar -x through a socket",
                          median(restore_rate), median(tar_x_rate), "MiB/s", median(restore_ratio), ">= 0.5");
  close(null);
  return 0;
}
