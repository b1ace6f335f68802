#include "platform/X11Display.h"

#include <X11/Xlib.h>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace ravelo::platform {
namespace {

std::atomic<unsigned long> gErrorCount{0};
std::atomic<int> gLastErrorCode{0};

int RecordError(Display* display, XErrorEvent* event) {
  gLastErrorCode.store(event->error_code);
  gErrorCount.fetch_add(1);
  char text[160] = {};
  XGetErrorText(display, event->error_code, text, sizeof text);
  std::fprintf(stderr, "X11 error %d (%s), request %d.%d\n", event->error_code, text,
               event->request_code, event->minor_code);
  return 0;
}

}  // namespace

Display* SharedDisplay() {
  static Display* display = [] {
    XInitThreads();
    XSetErrorHandler(RecordError);
    return XOpenDisplay(nullptr);
  }();
  return display;
}

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display), start_(gErrorCount.load()) {}

bool X11ErrorTrap::Failed() {
  if (display_) XSync(display_, False);
  if (gErrorCount.load() == start_) return false;
  code_ = gLastErrorCode.load();
  return true;
}

}  // namespace ravelo::platform
