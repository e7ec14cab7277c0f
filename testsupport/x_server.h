// A private X server (Xvfb) for one test process: injected input is global to a
// server, so every test process starts its own, on a free display, and the process
// that started it alone stops it (also at exit, and when that process dies).
#pragma once
// gtest before Xlib: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>

namespace xtest {
class XServer {
 public:
  // Starts Xvfb with one screen of that size and depth and the bitmap fonts of
  // the system (misc and 75 dpi, unscaled, then the built-in ones); waits until it
  // accepts connections. A failure is a fatal test failure (started() is false).
  // A font path given replaces the system's (e.g. "built-ins" alone).
  explicit XServer(int width = 640, int height = 480, int depth = 24, const std::string &fonts = "");
  ~XServer();
  XServer(const XServer &) = delete;
  XServer &operator=(const XServer &) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string &display_name() const { return name_; }
  // A new connection to the server (the caller closes it), or null.
  Display *connect() const;
  // Stops the server now; nothing in another process than the starter.
  void stop();

  // The font path handed to the server: existing directories only.
  static std::string font_path();

 private:
  pid_t pid_ = -1;
  pid_t starter_ = -1;
  std::string name_;
};
}  // namespace xtest
