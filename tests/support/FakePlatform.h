#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Services.h"

// The window system in memory, for tests of the capture logic without an X server: a screen
// of pixels the test sets, monitors, windows as rectangles in stacking order, a pointer, a
// cursor shape, recorded synthetic input and sounds, hot keys and hand-backs the test triggers,
// and no notification area.
namespace ravelo::test {

struct FakeWindow {
  platform::WindowId id = 0;
  platform::WindowId parent = 0;  // 0: a top-level window
  // Screen coordinates, border and frame included; a child lies inside its parent.
  QRect rect;
  // The inside; the whole rectangle when not set.
  std::optional<QRect> client;
  std::string title;
  bool maximised = false;
  bool visible = true;
  std::int64_t process = 0;  // the process that owns it (0: not stated)
  // What the window shows from its top-left; a null picture shows `colour`.
  QImage picture;
  QRgb colour = 0xFF808080;
  // One of the program's own windows, restacked among these by StackBelow: it shows what the
  // widget paints, where the widget is, while it is visible.
  QPointer<QWidget> widget;
};

// One call of SyntheticInput that reached its target: a key or wheel notches.
struct FakeInputEvent {
  platform::WindowId target = 0;
  std::optional<platform::SyntheticKey> key;
  int notches = 0;  // positive: down
};

class FakePlatform final : public platform::Services {
 public:
  // One primary monitor over the whole screen, the desktop black, the pointer at (0, 0), an
  // arrow-sized cursor.
  explicit FakePlatform(QSize screen = QSize(1280, 1024));
  ~FakePlatform() override;

  // --- what the test sets

  QImage desktop;  // the root window's pixels (Format_RGB32); its size is the screen's
  bool screenReadable = true;
  std::vector<platform::MonitorInfo> monitors;
  std::vector<FakeWindow> windows;  // bottom first
  platform::WindowId foreground = 0;
  platform::WindowId focus = 0;  // the window with the keyboard focus
  bool escapePressed = false;     // the user has pressed Escape: seen while it is caught
  std::optional<QPoint> pointer = QPoint(0, 0);
  std::optional<platform::CursorImage> cursor;  // nullopt: the shape cannot be read
  platform::InputGrabStatus grabOutcome = platform::InputGrabStatus::kGrabbed;
  std::string hookError;  // not empty: watching the input fails with this text
  // Runs after each input event is recorded, to let a window react (scroll, lose the focus).
  std::function<void(const FakeInputEvent&)> onInput;
  // The desktop's accessibility: the view that scrolls at a point of a process's window, null
  // where the program exposes none. Unset: the desktop offers no accessibility.
  std::function<std::unique_ptr<platform::ScrollableView>(QPoint, std::int64_t process)> scrollableAt;
  // Where the exposed program shows a control whose value the wheel changes; unset: nowhere.
  std::function<bool(QPoint, std::int64_t process)> wheelTakerAt;
  // Runs before each screen grab, to let a window finish drawing late.
  std::function<void()> onScreenGrab;

  // A new visible window on top of the others; ids count up from 0x100.
  FakeWindow& AddWindow(const QRect& rect, platform::WindowId parent = 0);
  FakeWindow* Find(platform::WindowId id);
  // The top-level window that holds the window; 0 for none.
  platform::WindowId TopOf(platform::WindowId id) const;
  // The screen as a grab sees it: the desktop with the visible windows over it.
  QImage Composed() const;
  // The part of it in the rectangle (screen coordinates); black off the screen.
  QImage ComposedPart(const QRect& part) const;

  // --- what the test reads and triggers

  std::vector<FakeInputEvent> inputs;
  bool escapeCaught = false;  // Escape is held from the programs
  std::vector<platform::WindowId> activated;
  int screenGrabs = 0;
  int accessibilityOpen = 0;  // accessibility objects alive
  int heldGrabs = 0;  // input grabs alive and held
  std::vector<platform::WindowId> grabbedWindows;
  // The bytes of every sound played, in order.
  std::vector<std::shared_ptr<const std::string>> sounds;

  // The shortcut registered under an id of any live hot-key set; nullopt when none.
  std::optional<platform::Shortcut> HotKeyOf(int id) const;
  // Presses the shortcut: the hot-key set that registered it is told its id. False when no
  // live set holds it.
  bool PressHotKey(const platform::Shortcut& shortcut);
  // Sends a hand-back number to the live receivers; false when there is none.
  bool SendHandBack(const platform::HandBackId& file);
  // An event of the desktop's input to the live watches of its kind; how many got it.
  int Hook(platform::HookedInput input, platform::HookEvent event);

  // --- the services

  platform::ScreenSource& Screen() override;
  platform::MonitorSource& Monitors() override;
  platform::WindowSource& Windows() override;
  platform::CursorSource& Cursor() override;
  platform::SyntheticInput& Input() override;
  platform::SoundOutput& Sound() override;
  std::unique_ptr<platform::InputGrab> GrabInput(platform::WindowId window, bool keyboardToo) override;
  std::unique_ptr<platform::InputHook> WatchInput(platform::HookedInput input,
                                                  std::function<void(platform::HookEvent)> onEvent,
                                                  std::string* error) override;
  std::unique_ptr<platform::GlobalHotKeys> CreateHotKeys(std::function<void(int id)> onPressed) override;
  std::unique_ptr<platform::HandBackReceiver> CreateHandBackReceiver(
      std::function<void(const platform::HandBackId& file)> onHandBack) override;
  // Null: there is no notification area to watch.
  std::unique_ptr<platform::TrayWatch> WatchTray(std::function<void(bool present)> onChange) override;
  // Null while scrollableAt is unset.
  std::unique_ptr<platform::AccessibleScrolling> OpenAccessibility() override;

  class HotKeySet;
  class Receiver;
  class Watch;

 private:
  class ScreenPart;
  class MonitorPart;
  class WindowPart;
  class CursorPart;
  class InputPart;
  class SoundPart;
  friend class HotKeySet;
  friend class Receiver;
  friend class Watch;

  platform::WindowId nextId_ = 0x100;
  std::vector<HotKeySet*> hotKeys_;
  std::vector<Receiver*> receivers_;
  std::vector<Watch*> watches_;
  std::unique_ptr<ScreenPart> screen_;
  std::unique_ptr<MonitorPart> monitors_;
  std::unique_ptr<WindowPart> windows_;
  std::unique_ptr<CursorPart> cursor_;
  std::unique_ptr<InputPart> input_;
  std::unique_ptr<SoundPart> sound_;
};

// A fake platform installed for the scope; the services before it come back at its end.
class ScopedFakePlatform {
 public:
  explicit ScopedFakePlatform(QSize screen = QSize(1280, 1024));
  ~ScopedFakePlatform();
  ScopedFakePlatform(const ScopedFakePlatform&) = delete;
  ScopedFakePlatform& operator=(const ScopedFakePlatform&) = delete;

  FakePlatform& operator*() const { return *fake_; }
  FakePlatform* operator->() const { return fake_; }

 private:
  FakePlatform* fake_;
  std::unique_ptr<platform::Services> previous_;
};

}  // namespace ravelo::test
