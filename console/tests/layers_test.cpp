// What the console relies on of the transaction layer without a peer: the error
// texts it shows and the numbering of its requests.
#include <gtest/gtest.h>

#include "acx/session.h"

namespace {

TEST(TransactionLayer, FirstNumberIsOne) {
  EXPECT_EQ(acx_newid(), 1u);
  EXPECT_EQ(acx_newid(), 2u);
}

TEST(TransactionLayer, ErrorMessageAddsTheTransportPartOnlyWhenSet) {
  EXPECT_STREQ(acx_errmsg(6, 0), "[T006: Transaction doesn't exist on server]");
  EXPECT_STREQ(acx_errmsg(13, 0), "[T013: Not connected]");
  std::string both = acx_errmsg(10, 3);
  EXPECT_EQ(both.rfind("[T010: Connexion error] [N003: ", 0), 0u) << both;
  EXPECT_EQ(both.back(), ']');
}

}  // namespace
