// The okuc end-to-end fixture: a daemon on 127.0.0.1 forking the stand-in backup
// server, a good preference file, and okuc run as a process (as "nobody" under the
// super-user) with its standard output, standard error and exit status.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/run_program.h"
#include "testsupport/standin_fixture.h"

namespace okuctest {

inline const char HINT[] = "okuc error: Add '-moreinfo' option to get more information\n";

// The final report of a handler's error 203 or 201 on a parameter.
inline std::string bad_value(const char *param) { return "Error: Bad value for <" + std::string(param) + ">\n" + HINT; }
inline std::string needed(const char *param) { return "Error: Parameter needed <" + std::string(param) + ">\n" + HINT; }

struct Case {
  const char *name;
  std::vector<std::string> words;  // "@PREF" stands for "-pref <the good file>"
  std::vector<std::string> env;
  int status;
  std::string out;
  std::string err;
};

class Okuc : public standintest::Standin {
 protected:
  void SetUp() override {
    Standin::SetUp();
    if (HasFatalFailure()) return;
    standintest::AsRoot root;
    // The help files of the program, where it looks for them.
    for (const char *f : {"okucgb.hlp", "okucgb.ihl"})
      tree.write(std::string("okuc/") + f, testsupport::read_file(std::string(OKUC_HELP_DIR) + "/" + f));
    good = pref_file("good.param", "LOGIN=\"admin\"\nPASSWORD=\"secret\"\nNODE=\"127.0.0.1\"\nPORTNUM=\"" +
                                       std::to_string(port) + "\"\n");
  }

  std::string pref_file(const std::string &name, const std::string &text) {
    standintest::AsRoot root;
    return tree.write("okuc/" + name, text, 0644);
  }

  // Runs okuc wholly as "nobody" when the tests run as the super-user (a process
  // whose real and effective users differ cannot be checked for leaks), or wholly as
  // the super-user when asked.
  daemontest::Outcome okuc(std::vector<std::string> words, const std::vector<std::string> &env = {},
                           const char *input = nullptr, bool as_root = false, int seconds = 60) {
    std::vector<std::string> args = {"/usr/bin/env", "-u", "OKUC_USE_CURSES", "-u", "OKUC_USE_NOINFO",
                                     "-u", "OKUC_USE_MOREINFO", "NLP_CONNECT_TIMEOUT=3",
                                     "NLP_FIRST_CONNECT_TIMEOUT=3"};
    args.insert(args.end(), env.begin(), env.end());
    args.push_back(OKUC_BIN);
    for (auto &w : words) {
      if (w == "@PREF") {
        args.push_back("-pref");
        args.push_back(good);
      } else {
        args.push_back(w);
      }
    }
    standintest::AsRoot root;
    return daemontest::run(args, !as_root, seconds, input);
  }

  void check(const Case &c) {
    SCOPED_TRACE(c.name);
    auto r = okuc(c.words, c.env);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }

  std::string good;
};

// The elements of a state file of the stand-in, each a list of name and value pairs.
using Item = std::vector<std::pair<std::string, std::string>>;
inline std::string items(const std::vector<Item> &elements) {
  std::string text;
  for (const Item &e : elements) {
    text += "ITEM\t{\n";
    for (const auto &[name, value] : e) text += "\t\"" + name + "\"\t\"" + value + "\"\n";
    text += "}\n\n";
  }
  return text;
}

// A command of a family against a freshly seeded inventory: what it prints, its
// status and the requests the stand-in logged for it.
struct FamilyCase {
  const char *name;
  std::vector<std::string> words;  // "@PREF" as for Case
  const char *input;               // standard input, or null
  int status;
  std::string out;
  std::string err;
  std::vector<std::string> sent;  // request lines, the session and login lines left out
};

class OkucFamily : public Okuc {
 protected:
  // State files written before every case.
  std::vector<std::pair<std::string, std::string>> inventory;

  // The request lines of the log but the session's and the login's.
  std::vector<std::string> sent() {
    std::vector<std::string> lines;
    for (const std::string &l : request_lines())
      if (l.rfind("SESSION ", 0) != 0 && l.rfind("relay ", 0) != 0 && l.find(" USR_VALIDATE") == std::string::npos)
        lines.push_back(l);
    return lines;
  }

  void reseed() {
    for (const auto &[file, text] : inventory) seed(file, text);
    seed("requests.log", "");
  }

  void check(const FamilyCase &c) {
    SCOPED_TRACE(c.name);
    reseed();
    auto r = okuc(c.words, {}, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(sent(), c.sent);
  }
};

}  // namespace okuctest
