#pragma once

#include <string>
#include <thread>

// The desktop's accessibility switch (org.a11y.Status "IsEnabled" on the session bus), held on
// for the program's whole run. Qt programs look at it only as they start: one started while it
// is off never shows its views through the accessibility interface, so it is turned on when the
// program starts, before any capture, and not only for a capture. The screen reader's switch is
// never touched: on a desktop that keeps it in the user's settings, it starts the screen reader.
namespace ravelo::platform {

class DesktopAccessibility {
 public:
  // Turns the switch on where it is off. The file at `recordPath` marks it ours while the run
  // lasts, so that a run killed before its end leaves behind what the next run needs to know: it
  // holds the mark of the desktop's settings store just after the switch went on (no record
  // where the store gives none), and a switch found on with the store still at that mark is one
  // of ours left on, put back at the end of this run. Any other switch found on stays on and the
  // record goes. Without a session bus, or without the desktop's accessibility bus, nothing is
  // done.
  explicit DesktopAccessibility(std::string recordPath);
  // Puts the switch back off if this run (or a killed one before it) turned it on.
  ~DesktopAccessibility();
  DesktopAccessibility(const DesktopAccessibility&) = delete;
  DesktopAccessibility& operator=(const DesktopAccessibility&) = delete;

 private:
  std::string record_;
  bool ours_ = false;
  // Writes the record once the settings store has taken the switch.
  std::jthread recorder_;
};

// Where the program keeps its record: in its per-user data folder, which outlasts the session
// as the desktop's own settings that keep the switch do.
std::string AccessibilityRecordPath();

}  // namespace ravelo::platform
