#pragma once

// Our own connection to the X server, opened once for the process. X11 headers stay inside
// platform/: callers see the connection only as an opaque pointer.
typedef struct _XDisplay Display;

namespace ravelo::platform {

// A new connection to $DISPLAY, nullptr when no server answers. A server too busy to take it
// at once (its queue of new connections full, or the connection dropped while it still holds
// the clients that just ended) is asked again for up to two seconds.
Display* OpenDisplay();

// The shared connection, opened on first use from $DISPLAY; nullptr when no server answers.
// Installs an error handler that records errors instead of ending the process.
Display* SharedDisplay();

// Catches the X errors of the requests made on one connection between its construction and
// Failed(), which syncs first. Errors that no trap claims are logged to stderr. Traps nest;
// each sees the errors of its own span. The constructor installs our error handler again, as
// a toolkit opened later (Qt's xcb plugin) may have replaced it with its own.
class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  bool Failed();
  // The code of the first error caught (BadWindow, BadAccess ...), 0 when none.
  int ErrorCode() const { return code_; }

 private:
  friend struct X11ErrorTraps;
  Display* display_;
  unsigned long firstSerial_;
  int code_ = 0;
};

}  // namespace ravelo::platform
