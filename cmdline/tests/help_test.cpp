// Help files: the index look-up with its prefix rule, section bounds, and the
// renderer's markup against small fixture files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmdline/cmdobj.h"
#include "cmdline/help.h"
#include "cmdline/session.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {

class Help : public ::testing::Test {
 protected:
  // The private environment holds OKUC_HELP_PATH alone.
  void use_help_path(const std::string &value) {
    env_text = "OKUC_HELP_PATH=" + value;
    env[0] = env_text.data();
    env[1] = nullptr;
    myenviron = env;
  }
  std::string env_text;
  char *env[2] = {nullptr, nullptr};
  void SetUp() override {
    psess = mlcsess_alloc();
    pmlc = mlcobj_alloc();
    use_help_path(tree.path("help/t"));
    curprint_reset();
  }
  void TearDown() override {
    myenviron = nullptr;
    mlcobj_free(pmlc);
    mlcsess_free(psess);
    pmlc = nullptr;
    psess = nullptr;
  }
  // The help text and an index made from its "@" header lines, in file order.
  void files(const std::string &text, const std::string &index_order = "") {
    std::string index;
    for (size_t pos = 0; pos < text.size();) {
      if (text[pos] == '@') {
        const size_t eol = text.find('\n', pos);
        index += text.substr(pos + 1, eol - pos - 1) + " \t" + std::to_string(pos) + "\n";
      }
      const size_t nl = text.find('\n', pos);
      pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    tree.write("help/t.hlp", text);
    tree.write("help/t.ihl", index_order.empty() ? index : index_order);
  }
  // What load_index prints for the key, and its result.
  std::pair<int, std::string> show(const char *key) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    const int rc = load_index(pmlc, key);
    fflush(stdout);
    return {rc, testing::internal::GetCapturedStdout()};
  }
  std::string render(const std::string &line) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    curprint(line.c_str(), static_cast<int>(line.size()), 0);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  testsupport::ProductTree tree;
};

TEST_F(Help, SectionsAndPrefixRule) {
  files("@MAIN_USAGE\nusage\n@MAIN\nmain\n@LAST\nlast line\nreaches the end\n");
  // "MAIN" finds the earlier line "MAIN_USAGE" and reads its offset after "MAIN": 0.
  EXPECT_EQ(show("MAIN"), std::make_pair(0, std::string("usage\n")));
  EXPECT_EQ(show("LAST"), std::make_pair(0, std::string("last line\nreaches the end\n")));
  EXPECT_EQ(show("MAIN_USAGE"), std::make_pair(0, std::string("usage\n")));
  EXPECT_EQ(show(nullptr).second, "usage\n");
  EXPECT_EQ(show("NONE").first, -1);
  EXPECT_EQ(mlcobj_error(pmlc), 212);
  files("@MAIN\nmain\n@MAIN_USAGE\nusage\n");
  EXPECT_EQ(show("MAIN"), std::make_pair(0, std::string("main\n")));
}

TEST_F(Help, MissingFiles) {
  EXPECT_EQ(show("MAIN").first, -1);
  EXPECT_EQ(mlcobj_error(pmlc), 211);
  EXPECT_STREQ(mlcobj_argerror(pmlc), tree.path("help/t.ihl").c_str());
  tree.write("help/t.ihl", "MAIN 0\n");
  EXPECT_EQ(show("MAIN").first, -1);
  EXPECT_EQ(mlcobj_error(pmlc), 210);
  EXPECT_STREQ(mlcobj_argerror(pmlc), tree.path("help/t.hlp").c_str());
  // An offset beyond the text cannot give a header line.
  tree.write("help/t.hlp", "@MAIN\nx\n");
  tree.write("help/t.ihl", "MAIN 500\n");
  EXPECT_EQ(show("MAIN").first, -1);
  EXPECT_EQ(mlcobj_error(pmlc), 210);
}

TEST_F(Help, EmptyHelpPathUsesTheApplicationDirectory) {
  use_help_path("");
  EXPECT_EQ(show("MAIN").first, -1);
  EXPECT_EQ(mlcobj_error(pmlc), 211);
  EXPECT_NE(std::string(mlcobj_argerror(pmlc)).find("/okucgb.ihl"), std::string::npos);
}

TEST_F(Help, Renderer) {
  const std::string word(10, 'w');
  std::string line;
  for (int i = 0; i < 8; ++i) line += word + " ";
  // Eight words of 11 columns: the eighth would pass column 79.
  EXPECT_EQ(render(line + "\n"), line.substr(0, 77) + "\n" + word + " \n");
  EXPECT_EQ(render("a {W}b c{/W} d\n"), "a b c d\n");
  // A keep-together group open at the line end is dropped; the newline is written.
  EXPECT_EQ(render("a {W}b c\n"), "a \n");
  EXPECT_EQ(render("{/W}x\n"), "x\n");
  EXPECT_EQ(render("{P}indented\n"), "        indented\n");
  EXPECT_EQ(render("next\n"), "        next\n");
  EXPECT_EQ(render("{/P}{/P}{/P}back\n"), "back\n");
  EXPECT_EQ(render("\\{B\\} \\\\x\n"), "{B} \\x\n");
  EXPECT_EQ(render("{B}bold{/B} {U}{/U}{R}{/R}{S}{/S}{D}{/D}\n"), "bold \n");
  EXPECT_EQ(render("{.5P}half\n"), "    half\n");
  render("{/.5P}\n");
  EXPECT_EQ(render("{X}text\n"), "");
  curprint_reset();
  EXPECT_EQ(render("{B{x}}\n"), "");
  curprint_reset();
  EXPECT_EQ(render("tail without newline"), "tail without ");
  // A word longer than the line is written whole after one break per extra character.
  const std::string huge(81, 'h');
  EXPECT_EQ(render(huge + "\n"), "\n\n" + huge + "\n");
  // Tags and pending text longer than any fixed bound.
  EXPECT_EQ(render("{" + std::string(100, 'Q') + "}\n"), "");
  curprint_reset();
}

TEST_F(Help, HeaderLineIsNeverPrinted) {
  files("@ONE\n{P}first\n@TWO\nsecond\n");
  EXPECT_EQ(show("ONE").second, "        first\n");
  curprint_reset();
  EXPECT_EQ(show("TWO").second, "second\n");
}

}  // namespace
