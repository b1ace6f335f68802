#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

#include "tests/support/Display.h"

// Xlib after Qt: it defines Bool, Status and None.
#include <X11/Xlib.h>

namespace ravelo::test {

// A client connection of the test's own, closed (with its windows) when it dies.
class TestConnection {
 public:
  TestConnection();
  ~TestConnection();
  TestConnection(const TestConnection&) = delete;
  TestConnection& operator=(const TestConnection&) = delete;

  Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }
  QRect ScreenRect() const;

  // A mapped window (parent = 0: the root) whose pixels encode their own screen coordinates
  // (PatternAt); with `content` false it shows black. Returns once the window is viewable.
  Window CreateWindow(const QRect& rect, Window parent = 0, bool content = true,
                      unsigned border = 0);
  void SetCardinals(Window window, const char* property, const char* type,
                    const std::vector<unsigned long>& values);
  void DeleteProperty(Window window, const char* property);
  Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

 private:
  Display* display_;
};

// Splits the screen into two RandR monitors (left and right halves, "RaveloLeft" and
// "RaveloRight") while it lives, as `xrandr --setmonitor` does. The left one takes the
// screen's output, so the server's own monitor of that output goes away.
class TwoMonitors {
 public:
  TwoMonitors(Display* display, const QRect& screen);
  ~TwoMonitors();
  TwoMonitors(const TwoMonitors&) = delete;
  TwoMonitors& operator=(const TwoMonitors&) = delete;

 private:
  void Set(const char* name, const QRect& rect, unsigned long output);
  Display* display_;
};

// The colour of screen pixel (x, y) in a pattern window, as B, G, R bytes in one value
// 0x00RRGGBB: red x mod 256, green y mod 256, blue x / 256 + 16 * (y / 256).
std::uint32_t PatternAt(int x, int y);

}  // namespace ravelo::test

// Skips the test without a display (else holds the server, see HaveDisplay), then opens a
// connection `x`.
#define X11_TEST_SETUP() \
  REQUIRE_DISPLAY();     \
  ::ravelo::test::TestConnection x
