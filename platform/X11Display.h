#pragma once

// Our own connection to the X server, opened once for the process. X11 headers stay inside
// platform/: callers see the connection only as an opaque pointer.
typedef struct _XDisplay Display;

namespace ravelo::platform {

// The shared connection, opened on first use from $DISPLAY; nullptr when no server answers.
// Installs an error handler that records errors instead of ending the process.
Display* SharedDisplay();

// Counts the X errors raised between its construction and Failed(), which syncs first.
class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display);
  bool Failed();
  int ErrorCode() const { return code_; }

 private:
  Display* display_;
  unsigned long start_;
  int code_ = 0;
};

}  // namespace ravelo::platform
