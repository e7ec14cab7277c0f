// The scan of a command line into the session and the command object: state bits,
// files and positions, the filter box, used words, and the position and word-list
// helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/argbox.h"
#include "cmdline/comtab.h"
#include "cmdline/session.h"
#include "runtime/progenv.h"

namespace {

// Runs the scan on a made-up command line and leaves the global session and command object in
// place for the test to inspect.
class Scan : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because myenviron keeps pointing at it after SetUp returns. The lone null is an
    // environment without variables, so settings of the machine cannot reach the scan.
    static char *no_env[] = {nullptr};
    myenviron = no_env;
  }
  void TearDown() override { release(); }
  // Runs before each scan and at the end. Clearing the pointers keeps the second call from freeing
  // the same objects again.
  void release() {
    if (pmlc) mlcobj_free(pmlc);
    if (psess) mlcsess_free(psess);
    pmlc = nullptr;
    psess = nullptr;
  }
  int scan(std::vector<std::string> words) {
    release();
    // Takes the program's place at index 0, so the first word of a test has position 1.
    words.insert(words.begin(), "okuc");
    psess = mlcsess_alloc();
    pmlc = mlcobj_alloc();
    std::vector<char *> ptrs;
    // Taken only after the insertion above, which may move the strings and leave earlier pointers
    // dangling.
    for (auto &w : words) ptrs.push_back(w.data());
    const int n = static_cast<int>(ptrs.size());
    mlcsess_set_nbarg(psess, n);
    // The last valid position, not the count: three words and the program name make n 4 and this
    // 3.
    mlcsess_set_max_pos(psess, n - 1);
    mlcsess_set_argtab(psess, ptrs.data(), n);
    // The program name counts as used from the start, so a fully understood line ends with used
    // equal to the count.
    mlcsess_set_used_arg(psess, 1);
    // A marker: where a test still finds 1, no error code was set, even if the call failed.
    mlcobj_set_error(pmlc, 1);
    return mlc_load_option(pmlc);
  }
};

TEST_F(Scan, WordsIntoStateFilesAndFilters) {
  // Words after a taking option are values even with a dash: -x belongs to -property. The object
  // is given as +tape here, which works like -tape.
  ASSERT_EQ(scan({"-list", "+tape", "-Iin.txt", "-Oout.txt", "-Fname", "-Fplid", "-", "-validate", "-D", "a=-1",
                  "b", "-property", "-x"}),
            0);
  const int state = mlcsess_state(psess);
  for (int bit : {MLC_ST_OBJECT, MLC_ST_ACTION, MLC_ST_INPUT, MLC_ST_OUTPUT, MLC_ST_FILTER, MLC_ST_STDIN,
                  MLC_ST_VALIDATE, MLC_ST_DGROUP, MLC_ST_PROPERTY})
    EXPECT_TRUE(state & bit) << bit;
  EXPECT_STREQ(mlcobj_object(pmlc), "tape");
  EXPECT_STREQ(mlcobj_type(pmlc), "list");
  EXPECT_STREQ(mlcobj_property(pmlc), "-x");
  EXPECT_STREQ(mlcsess_inputfile(psess), "in.txt");
  EXPECT_EQ(mlcsess_inputfile_pos(psess), 3);
  EXPECT_STREQ(mlcsess_outputfile(psess), "out.txt");
  EXPECT_EQ(mlcsess_outputfile_pos(psess), 4);
  mlc_argbox *f = mlcobj_filterbox(pmlc);
  ASSERT_EQ(mlc_argbox_getnum(f), 2);
  // Both -F options are kept under the key OUT in the order given, name at 0 and plid at 1.
  EXPECT_EQ(mlc_argbox_getfrom(f, "OUT", 0), 0);
  EXPECT_STREQ(mlc_argbox_getval(f, 1), "plid");
  EXPECT_EQ(mlcsess_used_arg(psess), mlcsess_nbarg(psess));
  EXPECT_EQ(mlc_check_option(pmlc), 0);
  // Read afresh, since the copy in state was taken before the check set this bit.
  EXPECT_TRUE(mlcsess_state(psess) & MLC_ST_CHECKED);
  EXPECT_EQ(mlcobj_set_block(pmlc), 0);
  EXPECT_STREQ(mlcobj_block(pmlc)->helpkey, "TAPE_LIST");
}

TEST_F(Scan, PositionsWordsAndLists) {
  ASSERT_EQ(scan({"-debug", "-who", "-Dx"}), 0);
  EXPECT_EQ(mlc_getposition("-who", 1), 2);
  // Kind 1 compares whole words, so -Dx is no match for -D; kind 2 compares beginnings and finds
  // it at 3.
  EXPECT_EQ(mlc_getposition("-D", 1), -1);
  EXPECT_EQ(mlcobj_error(pmlc), 20);
  EXPECT_EQ(mlc_getposition("-D", 2), 3);
  EXPECT_EQ(mlc_getposition_from("-", 2, 2), 2);
  EXPECT_EQ(mlc_getposition(nullptr, 1), -1);
  EXPECT_EQ(mlcobj_error(pmlc), 10);
  EXPECT_EQ(mlc_getposition("x", 3), -1);
  EXPECT_EQ(mlcobj_error(pmlc), 11);
  char buf[8];
  EXPECT_EQ(mlc_getargvalue(3, buf, sizeof buf, 2, 2), 0);
  // Skipping the two characters of -D leaves the value x. The next two calls fail for a position
  // past the last word, 3, and for a buffer of 3 bytes that cannot hold -debug.
  EXPECT_STREQ(buf, "x");
  EXPECT_EQ(mlc_getargvalue(4, buf, sizeof buf, 1, 0), -1);
  EXPECT_EQ(mlc_getargvalue(1, buf, 3, 1, 0), -1);
  char **list = nullptr;
  // Asserted, as the list is read next. It ends with a null pointer and is the caller's to free.
  ASSERT_EQ(mlc_retreive_list(pmlc, &list, 3), 0);
  EXPECT_STREQ(list[0], "who");
  EXPECT_STREQ(list[2], "errors");
  EXPECT_EQ(list[3], nullptr);
  mlc_free_list(list);
  ASSERT_EQ(mlc_retreive_list(pmlc, &list, 4), 0);
  EXPECT_STREQ(list[0], "debug");
  EXPECT_EQ(list[1], nullptr);
  mlc_free_list(list);
  EXPECT_EQ(mlc_retreive_list(pmlc, &list, 5), -1);
}

TEST_F(Scan, CheckedCombinations) {
  struct Case {
    std::vector<std::string> words;
    int scan, check, error;
  };
  // A missing object gives 32, a missing action 33, a repeated action 31 and -I without a file 40.
  // -usage needs no action, but -getinfo with an object alone is refused.
  const Case cases[] = {
      {{"-tape", "-list", "-r", "fifo"}, 0, -1, 1},
      {{"-w", "fifo"}, 0, 0, 1},
      {{"-usage", "-tape"}, 0, 0, 1},
      {{"-getinfo", "-tape"}, 0, -1, 1},
      {{"-list"}, 0, -1, 32},
      {{"-tape"}, 0, -1, 33},
      {{"-r"}, -1, -1, 1},
      {{"-property"}, -1, -1, 1},
      {{"-tape", "-list", "-list"}, -1, -1, 31},
      {{"-tape", "-"}, 0, -1, 33},
      {{"-", "-tape", "-list", "-I"}, -1, -1, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words[0] + " " + std::to_string(c.words.size()));
    EXPECT_EQ(scan(c.words), c.scan);
    // After a failed scan there is nothing to check, so the check value in those rows is not
    // compared.
    if (c.scan == 0) {
      EXPECT_EQ(mlc_check_option(pmlc), c.check);
    }
    EXPECT_EQ(mlcobj_error(pmlc), c.error);
  }
}

}  // namespace
