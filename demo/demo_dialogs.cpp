#include <cstring>
#include <string>

#include "demo/demo.h"
#include "guikit/gask_dial.h"
#include "guikit/gask_val.h"
#include "guikit/gerr_dial.h"
#include "guikit/ginf_dial.h"
#include "guikit/gmsg.h"
#include "runtime/hooks.h"

// The screen of dialogs: each of its buttons (released, or its Alt key) opens one
// of the standard dialogs, and every answer goes to the trace. The password itself
// is never traced, only its length.
namespace {
// Refuses "none", so that the value prompt shows its check.
int demo_value_check(int, const char *text) {
  const bool ok = std::strcmp(text, "none") != 0;
  demo_trace("check %s %s", text, ok ? "accepted" : "refused");
  return ok ? -1 : 0;
}

void ask_question() { demo_trace("askok %d", gui_askok("Remove the tape from the drive?", "DEMO_QUESTION")); }

void report_failure() {
  xspace("The tape could not be read.", "DEMO_ERROR");
  demo_trace("error acknowledged");
}

void show_notice() {
  tamtam("Loading the tapes...");
  demo_trace("notice shown");
}

void let_notice_go() {
  can_hide_tamtam();
  demo_trace("notice may go");
}

void ask_for_value() {
  char value[256] = "/var/tapes";
  const int r = ask_value(0, "Where are the tapes?", value, demo_value_check, value, sizeof value, "DEMO_VALUE");
  demo_trace("value %d %s", r, value);
}

void ask_for_password() {
  char login[64] = "operator", password[64] = "";
  const int r = ask_password(0, "Log in", "Please enter password", login, sizeof login, password, sizeof password,
                             "DEMO_PASSWORD");
  demo_trace("password %d login=%s length=%zu", r, login, std::strlen(password));
  explicit_bzero(password, sizeof password);
}

struct DialogButton {
  const char *button;
  void (*open)();
};
constexpr DialogButton dialog_buttons[] = {
    {"demo_ask", ask_question},       {"demo_error", report_failure},    {"demo_notice", show_notice},
    {"demo_let_go", let_notice_go},   {"demo_value", ask_for_value},     {"demo_password", ask_for_password},
};
}  // namespace

int dialogs_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  demo_trace_msg(obj, msg, src, dest, wparam, lparam);
  if (msg != GM_BUTTON || !(wparam & 32) || !src) return 0;
  for (const DialogButton &b : dialog_buttons) {
    if (std::strcmp(src->name, b.button) != 0) continue;
    b.open();
    return -1;
  }
  return 0;
}
