#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Ravelo.h"
#include "capture/Capturesound.h"
#include "platform/Services.h"
#include "platform/SessionBus.h"
#include "platform/X11Display.h"

namespace {

// Without an X display the window system would end the program with an abort; say what it needs
// instead. A toolkit platform chosen by hand (offscreen) needs none.
bool XDisplayAnswers(const char* program) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if ((platform && *platform && std::strcmp(platform, "xcb") != 0) || ravelo::platform::SharedDisplay()) return true;
  const char* display = std::getenv("DISPLAY");
  if (display && *display)
    std::fprintf(stderr, "Ravelo needs an X display, and the display \"%s\" (DISPLAY) does not answer.\n", display);
  else
    std::fprintf(stderr, "Ravelo needs an X display, and there is none: DISPLAY is not set.\n");
  std::fprintf(stderr,
               "Start it from a desktop session, over SSH with X forwarding (ssh -X), or on a virtual display\n"
               "(Debian package xvfb):  xvfb-run -a %s\n",
               program);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread: a session without a bus gets none started for us.
  ravelo::platform::StartNoSessionBus();
  // A capture's pictures, file bytes and compressor blocks are megabytes each. Freed, they
  // stay with the allocator for the next capture instead of going back to the system, which
  // would fault every page in again: that doubled the time from a hot key to a stored PNG.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  if (!XDisplayAnswers(argv[0])) return EXIT_FAILURE;
  // The window system, and the speaker for the capture sound.
  ravelo::platform::InstallServices(ravelo::platform::CreateX11Services(ravelo::CreateSpeakerOutput()));
  return ravelo::WinMain(argc, argv);
}
