#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/AccessibleScrolling.h"
#include "platform/CursorImage.h"
#include "platform/GlobalHotKeys.h"
#include "platform/HandBack.h"
#include "platform/InputGrab.h"
#include "platform/InputHook.h"
#include "platform/MonitorSource.h"
#include "platform/ScreenSource.h"
#include "platform/SoundOutput.h"
#include "platform/SyntheticInput.h"
#include "platform/TrayWatch.h"
#include "platform/WindowSource.h"

// What the program asks of the window system, behind one object: the screen's pixels, the
// monitors, the windows and the pointer, the cursor's shape, input sent to other programs,
// holding the pointer and keyboard, watching the desktop's input, global hot keys, the
// companion's hand-back, the notification area, the sound output and the views that scroll
// through the desktop's accessibility interface. The program reaches it
// through CurrentServices().
namespace ravelo::platform {

class Services {
 public:
  virtual ~Services() = default;

  // The sources live as long as the services. Any thread may call them: they serialise their
  // own calls where the window system needs it.
  virtual ScreenSource& Screen() = 0;
  virtual MonitorSource& Monitors() = 0;
  virtual WindowSource& Windows() = 0;
  virtual CursorSource& Cursor() = 0;
  virtual SyntheticInput& Input() = 0;
  // On the GUI thread.
  virtual SoundOutput& Sound() = 0;

  // The pointer, and the keyboard when asked, held for one window of ours while the result
  // lives.
  virtual std::unique_ptr<InputGrab> GrabInput(WindowId window, bool keyboardToo) = 0;
  // Watches the desktop's mouse buttons or keys while the result lives; events reach onEvent
  // on the calling thread through its Qt event loop. nullptr and a text in `error` when the
  // input cannot be watched.
  virtual std::unique_ptr<InputHook> WatchInput(HookedInput input, std::function<void(HookEvent)> onEvent,
                                                std::string* error) = 0;
  // System-wide hot keys; onPressed runs on the calling thread (the GUI thread) with the id of
  // each one pressed. Made after the application object.
  virtual std::unique_ptr<GlobalHotKeys> CreateHotKeys(std::function<void(int id)> onPressed) = 0;
  // The receiver of the companion's hand-backs; onHandBack runs on the calling thread (the GUI
  // thread) with each number received.
  virtual std::unique_ptr<HandBackReceiver> CreateHandBackReceiver(
      std::function<void(const HandBackId& file)> onHandBack) = 0;
  // Watches whether the desktop has a notification area; onChange runs on the calling thread
  // (the GUI thread) with each change. Null when it cannot be watched.
  virtual std::unique_ptr<TrayWatch> WatchTray(std::function<void(bool present)> onChange) = 0;
  // The views that scroll through the desktop's accessibility interface; on the GUI thread.
  // Null where the desktop offers none.
  virtual std::unique_ptr<AccessibleScrolling> OpenAccessibility() = 0;
};

// Over the X server of $DISPLAY. Every call answers none, false or empty without one. The X
// server plays no sound: the services play through `sound`, and are silent without one.
std::unique_ptr<Services> CreateX11Services(std::unique_ptr<SoundOutput> sound = nullptr);

// Puts the services in place for the whole process and returns those it replaces (null when
// the default ones were in use); null puts the default ones back. Install while no capture
// runs: the references CurrentServices() handed out stay valid only while the returned object
// lives.
std::unique_ptr<Services> InstallServices(std::unique_ptr<Services> services);

// The services installed, else the X11 ones, made on first use and kept for the run.
Services& CurrentServices();

}  // namespace ravelo::platform
