// How the wrappers translate the backup server's refusals into client error codes,
// and what they hand back from the answers they read themselves, against scripted
// answers of the stand-in backup server.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "client/handle.h"
#include "client/wrappers.h"
#include "runtime/plist.h"
#include "runtime/xmldoc.h"
#include "client/tests/logged_in_fixture.h"

namespace {

class WrapperStatus : public standintest::LoggedIn {};

// A final answer of the status and a message, with more lines of a scripted answer.
std::string answer(int status, const std::string &more = "") {
  return "last\nint " + std::to_string(status) + "\nmsg scripted\n" + more;
}

TEST_F(WrapperStatus, RefusalsBecomeTheFamilyCodes) {
  plist *list = nullptr;
  plist *desc = newlist();
  int status = 0;
  okuml_doc *doc = nullptr;
  const struct Case {
    const char *trans, *service;
    std::string script;  // the answer to the next request of trans
    std::function<int(okuc_handle *)> call;
    int code;  // expected client error code; 0 for success
  } cases[] = {
      {"BKP_ONE_ACTIVE", "OKUTRANS", answer(2), [&](okuc_handle *c) { return okuc_bkp_list_one_active(c, &list, 0x1f); },
       OKUC_BKP_NOTACTIVE},
      {"BKP_ONE_ACTIVE", "OKUTRANS", answer(1), [&](okuc_handle *c) { return okuc_bkp_list_one_active(c, &list, 0x1f); },
       OKUC_BKP_LOCKED},
      {"BKP_ONE_ACTIVE", "OKUTRANS", answer(3), [&](okuc_handle *c) { return okuc_bkp_list_one_active(c, &list, 0x1f); },
       OKUC_TRANSACTION},
      {"BKP_LIST_TAG", "OKUTRANS", answer(3), [&](okuc_handle *c) { return okuc_bkp_list_tag(c, &list, "t"); },
       OKUC_BKP_LOCKED},
      {"LIB_STOP", "OKUTRANS", answer(9), [](okuc_handle *c) { return okuc_lib_stop(c, 1); }, OKUC_LIB_STOPREFUSED},
      {"LIB_STOP", "OKUTRANS", answer(1), [](okuc_handle *c) { return okuc_lib_stop(c, 1); }, OKUC_LIB_LOCKED},
      {"LIB_START", "OKUTRANS", answer(0, "text more\n"), [](okuc_handle *c) { return okuc_lib_start(c, 1); },
       OKUC_TRANSACTION},
      {"TP_LIST_ALL", "OKUTRANS", answer(1), [&](okuc_handle *c) { return okuc_tp_list_all(c, &list, 0); },
       OKUC_TP_LOCKED},
      {"SK_CREATE_TMP", "OKUTRANS", answer(1), [&](okuc_handle *c) { return okuc_sk_create(c, desc, 1); },
       OKUC_SK_LOCKED},
      {"LIB_LIST_SLOT", "OKUTRANS", answer(1), [&](okuc_handle *c) { return okuc_lib_list_slot(c, &list, 1); },
       OKUC_SLOT_LOCKED},
      {"DRV_LIST_TYPE", "OKUTRANS", answer(1), [&](okuc_handle *c) { return okuc_drvtype_list_all(c, &list); },
       OKUC_DRVTYPE_LOCKED},
      {"OKUBKP_STAT", "OKUTRANS", answer(1), [&](okuc_handle *c) {
         plist *messages = nullptr;
         return okuc_get_stat(c, &list, &messages, 0x1f, 4711, 0); }, OKUC_TRANSACTION},
      // A server answer with status 1 is no locked code where the answer has no status.
      {"ADMIN_GET_PLUGINLIST", "OKUTRANS", answer(1),
       [&](okuc_handle *c) { return okuc_client_list_plugin(c, &doc, "alpha"); }, OKUC_TRANSACTION},
      {"DRV_HASCART", "OKUTRANS", answer(3), [&](okuc_handle *c) { return okuc_drv_hascart(c, 1, &status); },
       OKUC_TRANSACTION},
      {"DRV_READ", "OKUTRANS", answer(0, "text LABEL\n"), [](okuc_handle *c) {
         std::uint32_t tape = 0;
         return okuc_drv_read(c, 1, 0, &tape); }, OKUC_TRANSACTION},
      {"OKUBKP_EXEC", "OKUBKP", answer(0), [&](okuc_handle *c) {
         std::uint32_t id = 0, port = 0;
         return okuc_bkp_start(c, desc, &id, &port); }, OKUC_TRANSACTION},
      {"OKUBKP_EXEC", "OKUBKP", answer(0, "int 31\nint 4711\n"), [&](okuc_handle *c) {
         std::uint32_t id = 0, port = 0;
         return okuc_bkp_start(c, desc, &id, &port); }, OKUC_TRANSACTION},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.trans) + ": " + c.script);
    script(c.trans, c.script);
    ASSERT_EQ(okuc_set_server(h, c.service), -1);
    EXPECT_EQ(c.call(h), c.code ? 0 : -1);
    EXPECT_EQ(okuc_last_error(h), c.code) << okuc_errmsg(okuc_last_error(h));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(doc, nullptr);
  }
  // The drive commands read the refusing status of DRV_HASCART.
  EXPECT_EQ(status, 3);
  freelist(desc);
}

TEST_F(WrapperStatus, JobStartsHandBackTheIdAndThePort) {
  plist *desc = newlist();
  for (const char *trans : {"OKUBKP_EXEC", "OKURST_EXEC", "OKURST_EXEC_VERIFY", "DUP_DUPLICATE"}) {
    SCOPED_TRACE(trans);
    script(trans, answer(0, "text 1f\nint 4711\n"));
    std::uint32_t id = 0, port = 0;
    int ok = 0;
    if (std::string(trans) == "OKUBKP_EXEC") {
      ASSERT_EQ(okuc_set_server(h, "OKUBKP"), -1);
      ok = okuc_bkp_start(h, desc, &id, &port);
    } else if (std::string(trans) == "DUP_DUPLICATE") {
      ASSERT_EQ(okuc_set_server(h, "OKUDUP"), -1);
      ok = okuc_dup_start(h, desc, &id, &port);
    } else {
      ASSERT_EQ(okuc_set_server(h, "OKURST"), -1);
      ok = std::string(trans) == "OKURST_EXEC" ? okuc_rst_start(h, desc, &id, &port) : okuc_rst_startverify(h, desc, &id, &port, 2);
    }
    EXPECT_EQ(ok, -1) << okuc_errmsg(okuc_last_error(h));
    EXPECT_EQ(id, 0x1fu);
    EXPECT_EQ(port, 4711u);
  }
  freelist(desc);
}

TEST_F(WrapperStatus, DriveReadHandsBackTheFourthValue) {
  script("DRV_READ", answer(0, "text MON01\nint 42\ntext more\n"));
  std::uint32_t tape = 0;
  EXPECT_EQ(okuc_drv_read(h, 1, 1, &tape), -1);
  EXPECT_EQ(tape, 42u);
}

TEST_F(WrapperStatus, WrongServiceIsABadTransaction) {
  // The wrappers send on the handle's service: a job start left on OKUTRANS is unknown there.
  plist *desc = newlist();
  std::uint32_t id = 0, port = 0;
  EXPECT_EQ(okuc_bkp_start(h, desc, &id, &port), 0);
  EXPECT_EQ(okuc_last_error(h), OKUC_BADTRANS);
  freelist(desc);
}

}  // namespace
