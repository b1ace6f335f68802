/*
 * Gathers the X11 implementations behind one Services object. The sources for screen, monitors,
 * windows, cursor, input and sound are built with it and handed out by reference, so those
 * references hold only while it lives. Grabs, hooks, hot keys, receivers and watches are created
 * anew at each call and owned by the caller. Screen reads pass through a lock, and a missing sound
 * output is replaced by a silent one.
 */
#include <mutex>

#include "platform/Services.h"

namespace ravelo::platform {
namespace {

// The screen reader keeps its shared-memory segment between grabs: one grab at a time.
class SerialScreen final : public ScreenSource {
 public:
  SerialScreen() : source_(CreateX11ScreenSource()) {}

  // The size takes the same lock as a grab, so a caller on another thread waits until a running
  // grab has ended.
  QSize ScreenSize() override {
    std::lock_guard lock(mutex_);
    return source_->ScreenSize();
  }
  bool Grab(QPoint origin, const Bgr24Target& target) override {
    std::lock_guard lock(mutex_);
    return source_->Grab(origin, target);
  }
  std::optional<std::uint32_t> PixelAt(QPoint point) override {
    std::lock_guard lock(mutex_);
    return source_->PixelAt(point);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<ScreenSource> source_;
};

// Used when no sound output is handed in, so that Sound() has an object to return and callers need
// no null check.
class Silence final : public SoundOutput {
 public:
  void Play(std::shared_ptr<const std::string>) override {}
  void Stop() override {}
};

// The other sources talk over the shared connection, which Xlib serialises itself.
class X11Services final : public Services {
 public:
  // Takes ownership of the output. Null is allowed here, and the check must stay, since Sound()
  // dereferences the pointer without one.
  explicit X11Services(std::unique_ptr<SoundOutput> sound) : sound_(std::move(sound)) {
    if (!sound_) sound_ = std::make_unique<Silence>();
  }

  ScreenSource& Screen() override { return screen_; }
  MonitorSource& Monitors() override { return *monitors_; }
  WindowSource& Windows() override { return *windows_; }
  CursorSource& Cursor() override { return *cursor_; }
  SyntheticInput& Input() override { return *input_; }
  SoundOutput& Sound() override { return *sound_; }

  std::unique_ptr<InputGrab> GrabInput(WindowId window, bool keyboardToo) override {
    return GrabX11Input(window, keyboardToo);
  }
  std::unique_ptr<InputHook> WatchInput(HookedInput input, std::function<void(HookEvent)> onEvent,
                                        std::string* error) override {
    return InstallX11InputHook(input, std::move(onEvent), error);
  }
  std::unique_ptr<GlobalHotKeys> CreateHotKeys(std::function<void(int id)> onPressed) override {
    return CreateX11GlobalHotKeys(std::move(onPressed));
  }
  std::unique_ptr<HandBackReceiver> CreateHandBackReceiver(
      std::function<void(const HandBackId& file)> onHandBack) override {
    return CreateX11HandBackReceiver(std::move(onHandBack));
  }
  std::unique_ptr<TrayWatch> WatchTray(std::function<void(bool present)> onChange) override {
    return WatchX11Tray(std::move(onChange));
  }
  std::unique_ptr<AccessibleScrolling> OpenAccessibility() override { return OpenAtspiScrolling(); }

 private:
  // Held by value: the lock lives in the wrapper, so screen reads through these services share one
  // mutex.
  SerialScreen screen_;
  std::unique_ptr<MonitorSource> monitors_ = CreateX11MonitorSource();
  std::unique_ptr<WindowSource> windows_ = CreateX11WindowSource();
  std::unique_ptr<CursorSource> cursor_ = CreateX11CursorSource();
  std::unique_ptr<SyntheticInput> input_ = CreateX11SyntheticInput();
  std::unique_ptr<SoundOutput> sound_;
};

}  // namespace

std::unique_ptr<Services> CreateX11Services(std::unique_ptr<SoundOutput> sound) {
  return std::make_unique<X11Services>(std::move(sound));
}

}  // namespace ravelo::platform
