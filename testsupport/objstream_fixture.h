// The stand-in backup server seeded for object streaming (a pool, a drive pack, a
// drive, a tape and one savepack), the parameters of an object backup named after
// the test process, a connected client handle, and helpers for the object's bytes
// and for what streaming must leave behind in /tmp and in the savepack list.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "client/objstream.h"
#include "client/wrappers.h"
#include "runtime/plist.h"
#include "testsupport/standin_fixture.h"

namespace standintest {

// Seeded bytes of every value.
inline std::string random_bytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char &c : bytes) c = static_cast<char>(gen());
  return bytes;
}

// Whether anything (a dangling link included) has that name.
inline bool path_exists(const std::string &path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// One element of a state list file.
inline std::string item(const std::vector<std::pair<std::string, std::string>> &pairs) {
  std::string text = "ITEM\t{\n";
  for (const auto &[name, value] : pairs) text += "\t\"" + name + "\"\t\"" + value + "\"\n";
  return text + "}\n\n";
}

class ObjectStandin : public Standin {
 protected:
  okuc_handle *h = nullptr;
  okuc_obj_param param{};
  std::string base, path;

  void SetUp() override {
    Standin::SetUp();
    if (HasFatalFailure()) return;
    seed("tapes", item({{"TPID", "1"}, {"NAME", "MON01"}, {"PLID", "2a"}}));
    seed("pools", item({{"PLID", "2a"}, {"NAME", "daily"}}));
    seed("drives", item({{"DRVID", "1"}, {"NAME", "drive1"}, {"DRV_NUM", "0"}}));
    seed("drivepacks", item({{"DKID", "1"}, {"NAME", "pack1"}}));
    seed("savepacks", item({{"SKID", "1"}, {"NAME", "home"}}));
    // Tests run side by side: the pipe's name is the test process's own.
    base = "obj" + std::to_string(getpid()) + ".dump";
    path = "/data/" + base;
    param.tree_name = "mlc";
    param.obj_path = path.c_str();
    param.pool_name = "daily";
    param.dk_name = "pack1";
    param.ret_time = 7;
    param.ret_time_unit = "DAY";
  }
  void TearDown() override {
    if (h) okuc_free(h);
    h = nullptr;
    unlink(fifo().c_str());
    unlink((fifo() + ".rdy").c_str());
    Standin::TearDown();
  }

  std::string fifo() const { return "/tmp/.okumen." + base; }
  // A new handle connected to "OKUTRANS" in place of the one before.
  void connect() {
    if (h) okuc_free(h);
    h = okuc_alloc("127.0.0.1", "admin", "secret", "EN", 0);
    ASSERT_EQ(okuc_connect(h), -1);
  }
  int savepacks() {
    plist *all = nullptr;
    EXPECT_EQ(okuc_sk_list_all(h, &all), -1);
    const int n = xnbrnodes(all);
    freelist(all);
    return n;
  }
};

}  // namespace standintest
