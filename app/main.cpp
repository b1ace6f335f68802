#include <malloc.h>

#include <cstdlib>

#include "app/Ravelo.h"
#include "capture/Capturesound.h"
#include "foundation/Settings.h"
#include "platform/Services.h"
#include "platform/SessionBus.h"
#include "ui/DisplayCheck.h"

int main(int argc, char** argv) {
  // Before any thread: a session without a bus gets none started for us.
  ravelo::platform::StartNoSessionBus();
  // A capture's pictures, file bytes and compressor blocks are megabytes each. Freed, they
  // stay with the allocator for the next capture instead of going back to the system, which
  // would fault every page in again: that doubled the time from a hot key to a stored PNG.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  if (!ravelo::XDisplayAnswers("Ravelo", argv[0], ravelo::StoredLanguage())) return EXIT_FAILURE;
  // The window system, and the speaker for the capture sound.
  ravelo::platform::InstallServices(ravelo::platform::CreateX11Services(ravelo::CreateSpeakerOutput()));
  return ravelo::WinMain(argc, argv);
}
