// The service's message table as the product's message files give it: every
// language loads and installs table 27 whole, the installed tables verify, and each
// message formats with the parameters its code is raised with.
#include "adminsvc/adminframe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/dspmsg.h"
#include "runtime/errobj.h"
#include "runtime/msgtab.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {

class MessageTable : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  void SetUp() override {
    static char *none[] = {nullptr};
    myenviron = none;
    ASSERT_EQ(set_dirvusk(), -1);
  }
};

TEST_F(MessageTable, EveryLanguageLoadsAndEveryMessageFormats) {
  tree.install_lang();
  for (const char *lang : {"EN", "FR", "DE"}) {
    ASSERT_EQ(get_lang(lang), -1) << lang;
    EXPECT_EQ(verify_tables(), -1) << lang;
    ASSERT_NE(okuadmin_msg_table.records, nullptr);
    for (int code = 0; code < OKUADMIN_MSG_COUNT; ++code) {
      const dsp_msg_entry &r = okuadmin_msg_table.records[code];
      EXPECT_EQ(r.err_id, code) << lang;
      // The parameters in the order of the text's conversions: an integer for
      // "%d", a text for "%s".
      err_obj err;
      err_zero(&err);
      ASSERT_EQ(err_init(&err), -1);
      ASSERT_EQ(err_seterrcode(&err, code, OKUADMIN_MSG_ID), -1);
      std::int32_t number = 13;
      int given = 0;
      for (const char *p = std::strchr(r.msg, '%'); p; p = std::strchr(p + 2, '%')) {
        if (p[1] != 'd' && p[1] != 's') continue;
        if (p[1] == 'd')
          err_addparam(&err, &number, ERR_PARAM_INT);
        else
          err_addparam(&err, "x", ERR_PARAM_TEXT);
        ++given;
      }
      EXPECT_EQ(given, r.wait_code) << lang << " " << code;
      char out[DSP_MSG_MAX];
      EXPECT_EQ(get_error_msg(out, "T", &err), -1) << lang << " " << code;
      err_free(&err);
    }
  }
  // The codes the service raises with a parameter carry that parameter in the text,
  // in each language.
  struct Case {
    const char *lang, *text;
  };
  for (const Case &c : {Case{"EN", " E00270014 01OKUADMIN: Cannot write the setting 'PORT_NUMBER'"},
                        Case{"FR", " E00270014 01OKUADMIN: Impossible d'\u00e9crire le param\u00e8tre 'PORT_NUMBER'"},
                        Case{"DE", " E00270014 01OKUADMIN: Die Einstellung 'PORT_NUMBER' kann nicht geschrieben werden"}}) {
    ASSERT_EQ(get_lang(c.lang), -1);
    err_obj err;
    err_zero(&err);
    ASSERT_EQ(err_init(&err), -1);
    char out[DSP_MSG_MAX];
    ASSERT_EQ(okuadmin_raise(&err, 14, "PORT_NUMBER"), -1);
    ASSERT_EQ(get_error_msg(out, "OKUADMIN", &err), -1);
    EXPECT_NE(std::string(out).find(c.text), std::string::npos) << out;
    err_free(&err);
  }
}

TEST_F(MessageTable, AMissingFileRefusesTheLanguage) {
  EXPECT_EQ(get_lang("EN"), 0);
}

}  // namespace
