// A stand-in backup server under a test daemon, with a client handle logged in to it
// as the seeded user "admin" before each test body runs.
#pragma once

#include <gtest/gtest.h>

#include "client/handle.h"
#include "testsupport/standin_fixture.h"

namespace standintest {

class LoggedIn : public Standin {
 protected:
  okuc_handle *h = nullptr;
  // State the test needs before the login (seeded lists, switches).
  virtual void before_login() {}
  void SetUp() override {
    Standin::SetUp();
    if (HasFatalFailure()) return;
    before_login();
    h = okuc_alloc("127.0.0.1", "admin", "secret", "EN", 0);
    ASSERT_EQ(okuc_connect(h), -1);
  }
  void TearDown() override {
    if (h) okuc_free(h);
    Standin::TearDown();
  }
};

}  // namespace standintest
