/*
 * Opens the program's X connections and sorts the errors that arrive on them. One process-wide
 * handler offers each error to the living traps, and prints those that none claims. A trap covers
 * the requests made on its connection from its construction on, and Failed tells whether one of
 * them went wrong.
 */
#include "platform/X11Display.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace ravelo::platform {

// The traps alive now, newest last. The handler runs on whichever thread made the failing
// request, so the list is guarded.
struct X11ErrorTraps {
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<X11ErrorTrap*>& List() {
    static std::vector<X11ErrorTrap*> list;
    return list;
  }
  // Gives the error to the newest trap of its connection whose span it falls in.
  static bool Claim(Display* display, const XErrorEvent& event) {
    std::lock_guard lock(Mutex());
    auto& list = List();
    // Newest first, so that an inner trap gets the error before the one around it.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      X11ErrorTrap* trap = *it;
      // An error can arrive long after its request: with firstSerial_ 11, a late error of request
      // 10 is not this trap's.
      if (trap->display_ != display || event.serial < trap->firstSerial_) continue;
      // Keeps the first error; later ones are claimed but do not replace it.
      if (trap->code_ == 0) trap->code_ = event.error_code;
      return true;
    }
    return false;
  }
};

namespace {

int RecordError(Display* display, XErrorEvent* event) {
  if (X11ErrorTraps::Claim(display, *event)) return 0;
  char text[160] = {};
  XGetErrorText(display, event->error_code, text, sizeof text);
  std::fprintf(stderr, "X11 error %d (%s), request %d.%d\n", event->error_code, text,
               event->request_code, event->minor_code);
  return 0;
}

}  // namespace

Display* OpenDisplay() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    errno = 0;
    if (Display* display = XOpenDisplay(nullptr)) return display;
    // Only these two errors are worth another try, every 5 ms until the deadline; others give null
    // at once.
    const bool busy = errno == EAGAIN || errno == ECONNRESET;
    if (!busy || std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Display* SharedDisplay() {
  static Display* display = [] {
    // Has to precede the other Xlib calls for the connection to be usable from several threads.
    XInitThreads();
    XSetErrorHandler(RecordError);
    return OpenDisplay();
  }();
  return display;
}

X11ErrorTrap::X11ErrorTrap(Display* display)
    : display_(display), firstSerial_(display ? NextRequest(display) : 0) {
  if (!display_) return;
  // The handler is one per process, so it is set again in case other code has replaced it.
  XSetErrorHandler(RecordError);
  std::lock_guard lock(X11ErrorTraps::Mutex());
  X11ErrorTraps::List().push_back(this);
}

X11ErrorTrap::~X11ErrorTrap() {
  if (!display_) return;
  std::lock_guard lock(X11ErrorTraps::Mutex());
  auto& list = X11ErrorTraps::List();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool X11ErrorTrap::Failed() {
  if (!display_) return false;
  // Waits until the server has answered all requests so far. The lock is taken only afterwards:
  // RecordError can run inside XSync and locks the same mutex, which would deadlock.
  XSync(display_, False);
  std::lock_guard lock(X11ErrorTraps::Mutex());
  return code_ != 0;
}

}  // namespace ravelo::platform
