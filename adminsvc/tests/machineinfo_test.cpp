// Machine information: the answer through the daemon compared with uname called
// here, the WMI answer, the list without uname, and the command helper.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cerrno>
#include <string>

#include "adminsvc/machineinfo.h"
#include "adminsvc/tests/answer_text.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/daemon_fixture.h"

namespace {
using admintest::answer;
using daemontest::Reply;

// Checks the machine information on two levels. The MachineInfo tests ask a running daemon and
// compare its whole answer, while the others call the service's functions inside this process,
// where uname and the command environment can be replaced.
class MachineInfo : public daemontest::Daemon {
 protected:
  void SetUp() override {
    Daemon::SetUp();
    start();
  }
};

TEST_F(MachineInfo, ArchitectureThenSystemAsUnameGivesThem) {
  struct utsname u {};
  ASSERT_EQ(uname(&u), 0);
  Reply r = daemontest::call("OKUADMIN", "OKUADMIN_GET_MACHINE_INFO", {"ignored"});
  EXPECT_EQ(answer(r), std::string("status 0 | I00270000 01OKUADMIN_GET_MACHINE_INFO: Machine information listed | ") +
                           "ITEM\t{\n\t\"NAME\"\t\"Archi\"\n\t\"VALUE\"\t\"" + u.machine + "\"\n}\n\n" +
                           "ITEM\t{\n\t\"NAME\"\t\"System\"\n\t\"VALUE\"\t\"" + u.sysname + " " + u.release +
                           "\"\n}\n\n");
}

TEST_F(MachineInfo, NoManagementInformationWithOrWithoutAClass) {
  for (auto args : {std::vector<daemontest::Arg>{}, std::vector<daemontest::Arg>{"Win32_Processor"}}) {
    Reply r = daemontest::call("OKUADMIN", "OKUADMIN_WMI_GET", args);
    EXPECT_EQ(answer(r), "status 2 | E00270039 01OKUADMIN_WMI_GET: No WMI information on this host");
    // Just a status and a message come back, with no third value for a list.
    EXPECT_EQ(r.types, (std::vector<int>{DTS_INT4, DTS_DSP_MESSAGE}));
  }
}

TEST(MachineInfoList, AFailingUnameAddsNothing) {
  // The list functions reach uname through this pointer, so a failing one can be put in its place.
  okuadmin_uname = [](struct utsname *) {
    errno = EFAULT;
    return -1;
  };
  plist *list = newlist();
  EXPECT_EQ(add_system_to_plist(list), -1);
  EXPECT_EQ(add_ram_to_plist(list), -1);
  EXPECT_EQ(add_cpu_to_plist(list), -1);
  // All three calls return -1, so the empty list is what shows that nothing was added.
  EXPECT_EQ(xnbrnodes(list), 0);
  freelist(list);
  // The pointer is shared by the whole process and must be put back for later tests.
  okuadmin_uname = ::uname;
}

TEST(ResultFromCommand, OutputsAsTable) {
  static char *env[] = {const_cast<char *>("PATH=/usr/bin:/bin"), nullptr};
  // The array is static because myenviron keeps pointing to it after the test ends.
  myenviron = env;
  struct row {
    const char *command;
    int size;
    int result;
    const char *text;
  };
  // The size must leave room for the closing zero: "abcd" needs 5 bytes, so 5 gives -1 and 4 gives
  // 0.
  const row rows[] = {
      {"printf 'one\\ntwo\\n'", 64, -1, "one\ntwo"},  // the final line end dropped
      {"printf 'abc'", 64, -1, "abc"},                // nothing else is
      {"true", 64, -1, ""},
      {"printf 'abcd'", 5, -1, "abcd"},
      {"printf 'abcd'", 4, 0, nullptr},  // as long as the buffer: no room for the end
      {"printf 'abcdef'", 4, 0, nullptr},
  };
  for (const auto &r : rows) {
    char buf[64];
    EXPECT_EQ(get_result_from_cmd(r.command, buf, r.size), r.result) << r.command;
    // After a result of 0 the buffer content is left unchecked.
    if (r.text) {
      EXPECT_STREQ(buf, r.text) << r.command;
    }
  }
  EXPECT_EQ(safe_read(0, nullptr, 0), 0);
}

}  // namespace
