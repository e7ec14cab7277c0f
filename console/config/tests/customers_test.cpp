// The customer window against the stand-in: creations with empty and typed
// passwords (hashed with the shared salt, equal for equal passwords, never in a
// log nor left in a zone), the confirmation check, the reselection by port number,
// a removal and the OK that waits for a pending request.
#include <crypt.h>

#include "client/passwd_salt.h"
#include "console/config/customers.h"
#include "console/config/tests/screens_fixture.h"
#include "guikit/gask_dial.h"
#include "guikit/gevent.h"
#include "guikit/glabel.h"
#include "guiwidgets/gsellist.h"
#include "guikit/tests/gui_later.h"

namespace {

class Customers : public configtest::Screens {
 protected:
  void open_window() {
    open("customer_win");
    ASSERT_TRUE(wait_lines("CUSTOMER_LIST_ALL", 1)) << requests();
    // The answer shown: the list has the focus, and its own move has passed.
    ASSERT_TRUE(run_until([] { return focus && !std::strcmp(focus->name, "customer_sel1"); }));
    settle(200);
  }
  void fill(const char *port, const char *name, const char *dir, const char *user, const char *root) {
    set_zonecont("customer_portnum", port);
    set_zonecont("customer_name", name);
    set_zonecont("customer_vuskdir", dir);
    set_zonecont("customer_user_password", user);
    set_zonecont("customer_user_password2", user);
    set_zonecont("customer_root_password", root);
    set_zonecont("customer_root_password2", root);
  }
  std::string stored() { return tree.read("standin/customers"); }
  static std::string current_name() {
    plist_elem *e = sellist_getcurelem("customer_sel1");
    char **n = e ? xgetprop(e, "NAME") : nullptr;
    return n && *n ? *n : "";
  }
};

TEST_F(Customers, CreationsHashesAndSecrets) {
  // The router's trace goes to the standard output: into a file of the tree.
  const std::string trace_path = tree.path("tmp/trace.out");
  std::fflush(stdout);
  const int saved_out = dup(1);
  const int trace = ::open(trace_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(trace, 0);
  dup2(trace, 1);
  close(trace);
  login({{"OKUX_TSA_DEBUG", "1"}});
  open_window();
  // Empty passwords: both properties present and empty, no DIRVUSK.
  ASSERT_EQ(customer_add(), -1);
  fill("7000", "empty", "", "", "");
  upost_msg(GM_OK, "customer_win", "customer_win", 0, 0);
  ASSERT_TRUE(wait_lines("CUSTOMER_CREATE", 1)) << requests();
  EXPECT_EQ(last_line("CUSTOMER_CREATE"),
            "OKUTRANS CUSTOMER_CREATE v2 L:{NAME=\"empty\" PORTNUM=\"7000\" USER_PASSWORD=*** ROOT_PASSWORD=***|} -> 0");
  ASSERT_TRUE(run_until([] { return current_name() == "empty"; })) << names("customer_sel1_lst");
  EXPECT_FALSE(shown("customer_user_password"));

  // Typed passwords, through the keyboard for the first customer's user password.
  ASSERT_EQ(customer_add(), -1);
  fill("7001", "demo-cust", "/opt/demo", "", "r00t-pw");
  point_at("customer_win");
  set_keyboardfocus("customer_user_password");
  ASSERT_TRUE(run_until([] { return focus && !std::strcmp(focus->name, "customer_user_password"); }));
  XSync(global_rootid->display, False);
  type("s3cret");
  ASSERT_TRUE(run_until([] { return zone("customer_user_password") == "s3cret"; }));
  set_zonecont("customer_user_password2", "s3cret");
  upost_msg(GM_OK, "customer_win", "customer_win", 0, 0);
  ASSERT_TRUE(wait_lines("CUSTOMER_CREATE", 2)) << requests();
  // The zones hold no password once the request is posted.
  for (const char *z : {"customer_user_password", "customer_user_password2", "customer_root_password",
                        "customer_root_password2"})
    EXPECT_EQ(zone(z), "") << z;
  ASSERT_TRUE(run_until([] { return current_name() == "demo-cust"; })) << names("customer_sel1_lst");
  EXPECT_NE(last_line("CUSTOMER_CREATE").find("DIRVUSK=\"/opt/demo\""), std::string::npos);

  // A second customer with the same password: the same value, crypt's with the salt.
  ASSERT_EQ(customer_add(), -1);
  fill("7002", "other", "", "s3cret", "");
  upost_msg(GM_OK, "customer_win", "customer_win", 0, 0);
  ASSERT_TRUE(wait_lines("CUSTOMER_CREATE", 3)) << requests();
  ASSERT_TRUE(run_until([] { return current_name() == "other"; }));
  const char salt[3] = {OKU_SALT_FIRST, OKU_SALT_SECOND, '\0'};
  const std::string hash = crypt("s3cret", salt), root_hash = crypt("r00t-pw", salt);
  const std::string state = stored();
  size_t first = state.find(hash);
  ASSERT_NE(first, std::string::npos) << state;
  EXPECT_NE(state.find(hash, first + 1), std::string::npos) << state;
  EXPECT_NE(state.find(root_hash), std::string::npos) << state;
  // Neither the clear texts nor the hashes in any log of the run.
  wpr_close_all();
  std::fflush(stdout);
  dup2(saved_out, 1);
  close(saved_out);
  const std::string traced = testsupport::read_file(trace_path);
  EXPECT_NE(traced.find("\"USER_PASSWORD\"\t\"****\""), std::string::npos) << traced.substr(0, 2000);
  const std::string logs = requests() + console_log() + traced;
  for (const std::string &secret : {std::string("s3cret"), std::string("r00t-pw"), hash, root_hash})
    EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
}

TEST_F(Customers, ConfirmationMovesRemovalAndPendingOk) {
  login();
  open_window();
  ASSERT_EQ(customer_add(), -1);
  fill("7100", "a", "", "one", "");
  set_zonecont("customer_user_password2", "two");
  send_msg(GM_ZONE_VERIFY, name_to_object("customer_user_password2", 0), name_to_object("customer_win", 0), 0, 0);
  EXPECT_TRUE(reported("BAD_PASSWD"));
  EXPECT_EQ(zone("customer_user_password"), "");
  EXPECT_EQ(zone("customer_user_password2"), "");
  ASSERT_TRUE(run_until([] { return focus && !std::strcmp(focus->name, "customer_user_password"); }));
  settle();
  EXPECT_EQ(lines_with("CUSTOMER_CREATE"), 0u);

  // Moving in the list while creating sends the creation.
  fill("7100", "a", "", "", "");
  upost_msg(GM_SELLIST_UPDATE, "customer_sel1", "customer_win", 0, 0);
  ASSERT_TRUE(wait_lines("CUSTOMER_CREATE", 1)) << requests();
  ASSERT_TRUE(run_until([] { return current_name() == "a"; }));
  ASSERT_EQ(customer_add(), -1);
  fill("7101", "b", "", "", "");
  upost_msg(GM_OK, "customer_win", "customer_win", 0, 0);
  ASSERT_TRUE(wait_lines("CUSTOMER_CREATE", 2)) << requests();
  ASSERT_TRUE(run_until([] { return current_name() == "b"; }));
  ASSERT_EQ(sellist_setcurelem("customer_sel1", xlefind(get_list_struct("customer_sel1_lst", 0), "a", "NAME")), -1);

  // The removal, confirmed in the question's dialog: the list is fetched again and
  // no customer is current, though one is left.
  std::string asked;
  answer_next(true, [&asked](gui_askok_dial *d) {
    const char *text = d->message ? i_get_labelcont(d->message) : nullptr;
    asked = std::string(text ? text : "") + " [" + (d->help_token ? d->help_token : "") + "]";
  });
  EXPECT_EQ(customer_remove(), -1);
  EXPECT_EQ(asked, "Remove a? [CUSTOMER_REMOVE]");
  ASSERT_TRUE(wait_lines("CUSTOMER_REMOVE", 1)) << requests();
  EXPECT_EQ(last_line("CUSTOMER_REMOVE"), "OKUTRANS CUSTOMER_REMOVE v2 T:\"a\" -> 0");
  ASSERT_TRUE(wait_lines("CUSTOMER_LIST_ALL", 4)) << requests();
  ASSERT_TRUE(run_until([] { return names("customer_sel1_lst") == "b;"; }));
  settle(200);
  EXPECT_EQ(current_name(), "");
  // A key in the list makes its first line current again.
  gui_object *lw = name_to_object("customer_sel1_wnd", 0);
  ASSERT_NE(lw, nullptr);
  gui_xevent down{};
  down.event.type = KeyRelease;
  down.keysym = XK_Down;
  sel_proc(lw, GM_XEVENT, nullptr, lw, 0, reinterpret_cast<intptr_t>(&down));
  EXPECT_EQ(current_name(), "b");

  // GM_OK outside the creation while a request runs keeps the window open.
  upost_msg(GM_AFTER_INIT, "customer_win", "customer_win", 0, 0);
  upost_msg(GM_OK, "customer_win", "customer_win", 0, 0);
  settle();
  EXPECT_TRUE(shown("customer_win"));
}

}  // namespace
