/*
 * Stands in for the platform services in tests: screen, windows, pointer, focus and cursor are
 * plain data in one FakePlatform, which small nested parts read and change through the platform
 * interfaces. The window list is the stacking order, bottom first, and hit tests, stacking calls
 * and the composed screen picture go by it. Hot key sets, receivers and watches enter themselves
 * in lists of the fake while they live, and a test fires their callbacks through PressHotKey,
 * SendHandBack and Hook. These objects refer back to the fake, so it must outlive them.
 * ScopedFakePlatform installs a fake and later puts the earlier services back.
 */
#include "tests/support/FakePlatform.h"

#include <QPainter>
#include <algorithm>

namespace ravelo::test {

using platform::WindowId;

// Answers from the composed picture, so fake windows and real widgets show up in what is read as
// well as the desktop image.
class FakePlatform::ScreenPart final : public platform::ScreenSource {
 public:
  explicit ScreenPart(FakePlatform& fake) : fake_(fake) {}

  QSize ScreenSize() override { return fake_.screenReadable ? fake_.desktop.size() : QSize(); }

  bool Grab(QPoint origin, const platform::Bgr24Target& target) override {
    // An empty area counts as done, before the target is looked at and without adding to
    // screenGrabs.
    if (target.width <= 0 || target.height <= 0) return true;
    // Three bytes go out for each pixel: a width of 10 needs a stride of at least 30. Negative
    // strides are turned down by the same test.
    if (!target.bits || target.stride < 3 * target.width) return false;
    ++fake_.screenGrabs;
    // Runs before the picture is composed, so whatever the callback changes in the windows, the
    // desktop or screenReadable already counts for this grab.
    if (fake_.onScreenGrab) fake_.onScreenGrab();
    QImage part(target.width, target.height, QImage::Format_RGB32);
    if (fake_.screenReadable)
      part = fake_.ComposedPart(QRect(origin, part.size()));
    else
      part.fill(Qt::black);
    for (int y = 0; y < target.height; ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(part.constScanLine(y));
      // Widened before the multiplication, so that the row offset is not worked out in int.
      std::uint8_t* out = target.bits + static_cast<std::ptrdiff_t>(y) * target.stride;
      for (int x = 0; x < target.width; ++x, out += 3) {
        out[0] = static_cast<std::uint8_t>(qBlue(in[x]));
        out[1] = static_cast<std::uint8_t>(qGreen(in[x]));
        out[2] = static_cast<std::uint8_t>(qRed(in[x]));
      }
    }
    // An unreadable screen gives false, but the target has been filled with black by then.
    return fake_.screenReadable;
  }

  std::optional<std::uint32_t> PixelAt(QPoint point) override {
    if (!fake_.screenReadable || !fake_.desktop.rect().contains(point)) return std::nullopt;
    const QRgb pixel = fake_.ComposedPart(QRect(point, QSize(1, 1))).pixel(0, 0);
    // Red ends up in the low byte and blue in the third: pure red gives 0x0000FF, pure blue
    // 0xFF0000.
    return (std::uint32_t(qBlue(pixel)) << 16) | (std::uint32_t(qGreen(pixel)) << 8) | qRed(pixel);
  }

 private:
  FakePlatform& fake_;
};

class FakePlatform::MonitorPart final : public platform::MonitorSource {
 public:
  explicit MonitorPart(FakePlatform& fake) : fake_(fake) {}
  std::vector<platform::MonitorInfo> Monitors() override { return fake_.monitors; }

 private:
  FakePlatform& fake_;
};

class FakePlatform::WindowPart final : public platform::WindowSource {
 public:
  explicit WindowPart(FakePlatform& fake) : fake_(fake) {}

  std::optional<QPoint> PointerPosition() override { return fake_.pointer; }

  // Walks the list backwards, from the top of the stack down, and takes the first shown top-level
  // window that holds the point. A window in skip is looked through to whatever lies below it.
  WindowId TopLevelWindowAt(QPoint point, std::span<const WindowId> skip) override {
    for (auto it = fake_.windows.rbegin(); it != fake_.windows.rend(); ++it)
      if (it->parent == 0 && Shown(*it) && RectOf(*it).contains(point) &&
          std::find(skip.begin(), skip.end(), it->id) == skip.end())
        return it->id;
    return 0;
  }

  // A child is taken to its top-level window first. With A, B and C stacked upwards, asking for B
  // gives B's rectangle and C's as the one above. Hidden windows are left out, and a hidden window
  // itself has no answer.
  std::optional<platform::WindowAndAbove> StackedAbove(WindowId window) override {
    const WindowId top = fake_.TopOf(window);
    auto it = std::find_if(fake_.windows.begin(), fake_.windows.end(), [&](const FakeWindow& w) { return w.id == top; });
    if (it == fake_.windows.end() || !Shown(*it)) return std::nullopt;
    platform::WindowAndAbove stack{RectOf(*it), {}};
    for (++it; it != fake_.windows.end(); ++it)
      if (it->parent == 0 && Shown(*it)) stack.above.push_back(RectOf(*it));
    return stack;
  }

  // Goes down one level a round, each time to the topmost visible child that holds the point, and
  // stops when no child does. The same point is tested at each level, so child rectangles are in
  // screen coordinates too. skip applies to the top level alone.
  WindowId DeepestWindowAt(QPoint point, std::span<const WindowId> skip) override {
    WindowId current = TopLevelWindowAt(point, skip);
    for (bool deeper = current != 0; deeper;) {
      deeper = false;
      for (auto it = fake_.windows.rbegin(); it != fake_.windows.rend(); ++it)
        if (it->parent == current && it->visible && it->rect.contains(point)) {
          current = it->id;
          deeper = true;
          break;
        }
    }
    return current;
  }

  // A foreground id that is no longer in the list reads as no window.
  WindowId ForegroundWindow() override { return fake_.Find(fake_.foreground) ? fake_.foreground : 0; }

  std::optional<QRect> WindowRect(WindowId window) override {
    const FakeWindow* found = fake_.Find(window);
    return found ? std::optional(RectOf(*found)) : std::nullopt;
  }

  // Without a client area of its own a window is taken to have no frame, and the whole rectangle
  // is returned.
  std::optional<QRect> ClientRect(WindowId window) override {
    const FakeWindow* found = fake_.Find(window);
    return found ? std::optional(found->client.value_or(RectOf(*found))) : std::nullopt;
  }

  bool IsMaximised(WindowId window) override {
    const FakeWindow* found = fake_.Find(window);
    return found && found->maximised;
  }

  std::string WindowTitle(WindowId window) override {
    const FakeWindow* found = fake_.Find(window);
    return found ? found->title : std::string();
  }

  std::int64_t ProcessOf(WindowId window) override {
    const FakeWindow* found = fake_.Find(window);
    return found ? found->process : 0;
  }

  bool IsValidWindow(WindowId window) override { return fake_.Find(window) != nullptr; }

  // Puts window directly under the top-level window of above. An id that is not in the list yet
  // may belong to a Qt widget, which then joins the list as a new entry and from there on is drawn
  // and hit like the others.
  bool StackBelow(WindowId window, WindowId above) override {
    const WindowId top = fake_.TopOf(above);
    if (!top) return false;
    auto& list = fake_.windows;
    auto mine = std::find_if(list.begin(), list.end(), [&](const FakeWindow& w) { return w.id == window; });
    FakeWindow moved;
    if (mine != list.end()) {
      // Children do not take part in the stacking order, and a window cannot go below itself. Both
      // are turned down before the list is touched.
      if (mine->parent != 0 || mine->id == top) return false;
      moved = std::move(*mine);
      list.erase(mine);
    } else {
      QWidget* widget = QWidget::find(static_cast<WId>(window));
      if (!widget) return false;
      moved.id = window;
      moved.widget = widget;
    }
    // Looked up after the erase, which shifts the entries and makes earlier iterators invalid.
    // Inserting in front of this entry means directly below it, as the list runs upwards.
    const auto at = std::find_if(list.begin(), list.end(), [&](const FakeWindow& w) { return w.id == top; });
    list.insert(at, std::move(moved));
    return true;
  }

  bool RaiseWindow(WindowId window) override {
    const WindowId top = fake_.TopOf(window);
    if (!top) return false;
    auto& list = fake_.windows;
    const auto at = std::find_if(list.begin(), list.end(), [&](const FakeWindow& w) { return w.id == top; });
    // Moves one entry to the end and keeps the order of the rest: raising A in A, B, C gives B, C,
    // A.
    if (at != list.end()) std::rotate(at, at + 1, list.end());
    return true;
  }

  bool ActivateWindow(WindowId window) override {
    const WindowId top = fake_.TopOf(window);
    if (!top) return false;
    // The log keeps the id that was asked for, which may be a child, while the foreground becomes
    // its top-level window.
    fake_.activated.push_back(window);
    fake_.foreground = top;
    // The window gives the focus back to its control that had it.
    if (fake_.TopOf(fake_.focus) != top) fake_.focus = top;
    return true;
  }

  // A window backed by a widget is asked for its present state, so showing, hiding or moving the
  // widget takes effect without an update of the list.
  static bool Shown(const FakeWindow& window) {
    return window.widget ? window.widget->isVisible() : window.visible;
  }
  static QRect RectOf(const FakeWindow& window) {
    return window.widget ? window.widget->geometry() : window.rect;
  }

 private:
  FakePlatform& fake_;
};

class FakePlatform::CursorPart final : public platform::CursorSource {
 public:
  explicit CursorPart(FakePlatform& fake) : fake_(fake) {}
  bool CurrentCursor(platform::CursorImage& image) override {
    if (!fake_.cursor) return false;
    image = *fake_.cursor;
    return true;
  }

 private:
  FakePlatform& fake_;
};

class FakePlatform::InputPart final : public platform::SyntheticInput {
 public:
  explicit InputPart(FakePlatform& fake) : fake_(fake) {}

  bool HasKeyboardFocus(WindowId window) override {
    // Focus anywhere in the same top-level window is enough. The last test keeps two unknown ids
    // from matching, as TopOf gives 0 for both.
    return fake_.focus != 0 && fake_.TopOf(fake_.focus) == fake_.TopOf(window) && fake_.TopOf(window) != 0;
  }

  bool PressKey(WindowId target, platform::SyntheticKey key) override {
    if (!fake_.Find(target) || !HasKeyboardFocus(target)) return false;
    return Deliver({target, key, 0});
  }

  // The wheel brings the pointer back to the point, like the click.
  bool TurnWheel(WindowId control, QPoint at, int notches) override {
    // The wheel reaches a control only where it is the deepest window at the point. If another
    // window covers it there, nothing is recorded and the pointer stays where it was.
    if (!fake_.Find(control) || fake_.Windows().DeepestWindowAt(at) != control) return false;
    fake_.pointer = at;
    return Deliver({control, std::nullopt, notches});
  }

  void CatchEscape(bool on) override { fake_.escapeCaught = on; }
  // An Escape press set by the test goes unnoticed until CatchEscape has been switched on.
  bool EscapePressed() override { return fake_.escapeCaught && fake_.escapePressed; }

 private:
  // The event is recorded before the callback runs, so the callback finds it as the last entry of
  // inputs.
  bool Deliver(FakeInputEvent event) {
    fake_.inputs.push_back(event);
    if (fake_.onInput) fake_.onInput(event);
    return true;
  }

  FakePlatform& fake_;
};

namespace {

// Counts itself in a counter that belongs to the fake for as long as the grab is held, which lets
// a test see whether each grab has been given up again.
class FakeGrab final : public platform::InputGrab {
 public:
  FakeGrab(platform::InputGrabStatus outcome, int& held) : outcome_(outcome), held_(held) {
    if (Held()) ++held_;
  }
  ~FakeGrab() override {
    if (Held()) --held_;
  }
  platform::InputGrabStatus Outcome() const override { return outcome_; }

 private:
  platform::InputGrabStatus outcome_;
  int& held_;
};

// Takes an object out of a list as it is destroyed. The lists do not own their entries, so nothing
// is deleted here.
template <typename T>
void Forget(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

class FakePlatform::HotKeySet final : public platform::GlobalHotKeys {
 public:
  HotKeySet(FakePlatform& fake, std::function<void(int)> onPressed) : fake_(fake), onPressed_(std::move(onPressed)) {
    fake_.hotKeys_.push_back(this);
  }
  ~HotKeySet() override { Forget(fake_.hotKeys_, this); }

  platform::HotKeyStatus Register(int id, const platform::Shortcut& shortcut) override {
    // The id's old key goes first, so registering the same key again does not clash with itself.
    // It stays gone if the new key is then refused.
    Unregister(id);
    if (shortcut.IsNone()) return platform::HotKeyStatus::kNoKey;
    // Looks through the sets of the whole fake, so a shortcut held by one set is taken for the
    // others as well.
    for (const HotKeySet* set : fake_.hotKeys_)
      for (const auto& [other, taken] : set->keys_)
        if (taken == shortcut) return platform::HotKeyStatus::kTaken;
    keys_.emplace_back(id, shortcut);
    return platform::HotKeyStatus::kRegistered;
  }

  void Unregister(int id) override {
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [id](const auto& key) { return key.first == id; }),
                keys_.end());
  }

  std::vector<std::pair<int, platform::Shortcut>> keys_;
  FakePlatform& fake_;
  std::function<void(int)> onPressed_;
};

// Draws its window id from the counter that AddWindow uses, so the two do not collide, but it gets
// no entry in the window list and Find does not know it.
class FakePlatform::Receiver final : public platform::HandBackReceiver {
 public:
  Receiver(FakePlatform& fake, std::function<void(const platform::HandBackId&)> onHandBack)
      : fake_(fake), onHandBack_(std::move(onHandBack)), window_(fake.nextId_++) {
    fake_.receivers_.push_back(this);
  }
  ~Receiver() override { Forget(fake_.receivers_, this); }
  WindowId Window() const override { return window_; }

  FakePlatform& fake_;
  std::function<void(const platform::HandBackId&)> onHandBack_;
  WindowId window_;
};

class FakePlatform::Watch final : public platform::InputHook {
 public:
  Watch(FakePlatform& fake, platform::HookedInput input, std::function<void(platform::HookEvent)> onEvent)
      : fake_(fake), input_(input), onEvent_(std::move(onEvent)) {
    fake_.watches_.push_back(this);
  }
  ~Watch() override { Forget(fake_.watches_, this); }

  FakePlatform& fake_;
  platform::HookedInput input_;
  std::function<void(platform::HookEvent)> onEvent_;
};

// Keeps what was played in order, sharing the data with the caller. Stop leaves no trace.
class FakePlatform::SoundPart final : public platform::SoundOutput {
 public:
  explicit SoundPart(FakePlatform& fake) : fake_(fake) {}
  void Play(std::shared_ptr<const std::string> wav) override { fake_.sounds.push_back(std::move(wav)); }
  void Stop() override {}

 private:
  FakePlatform& fake_;
};

// The starting state is a black desktop with one monitor covering it, and no windows are added.
// The parts are handed a reference to a fake still under construction, which works because their
// constructors do no more than store it.
FakePlatform::FakePlatform(QSize screen)
    : desktop(screen, QImage::Format_RGB32),
      screen_(std::make_unique<ScreenPart>(*this)),
      monitors_(std::make_unique<MonitorPart>(*this)),
      windows_(std::make_unique<WindowPart>(*this)),
      cursor_(std::make_unique<CursorPart>(*this)),
      input_(std::make_unique<InputPart>(*this)),
      sound_(std::make_unique<SoundPart>(*this)) {
  desktop.fill(Qt::black);
  monitors.push_back({1, "Screen", true, QRect(QPoint(0, 0), screen), QRect(QPoint(0, 0), screen)});
  platform::CursorImage arrow;
  arrow.width = arrow.height = 4;
  arrow.serial = 1;
  // One opaque black value for each of the 4 x 4 pixels.
  arrow.argb.assign(16, 0xFF000000u);
  cursor = arrow;
}

FakePlatform::~FakePlatform() = default;

// The new window goes on top of the stack. The reference names a place in the list: after
// RaiseWindow or StackBelow another window may stand there, so keep the id for later use.
FakeWindow& FakePlatform::AddWindow(const QRect& rect, WindowId parent) {
  FakeWindow window;
  window.id = nextId_++;
  window.parent = parent;
  window.rect = rect;
  windows.push_back(std::move(window));
  return windows.back();
}

// Zero stands for no window and is answered before the search.
FakeWindow* FakePlatform::Find(WindowId id) {
  if (!id) return nullptr;
  for (auto& window : windows)
    if (window.id == id) return &window;
  return nullptr;
}

// Follows the parents up to the window that has none: with 3 inside 2 inside 1, each of the three
// ids gives 1. A top-level window is its own answer.
WindowId FakePlatform::TopOf(WindowId id) const {
  // Bounded: a parent chain that loops is a fault of the test.
  for (std::size_t step = 0; id && step <= windows.size(); ++step) {
    const auto it = std::find_if(windows.begin(), windows.end(), [id](const FakeWindow& w) { return w.id == id; });
    // A missing link makes the whole chain unknown, even if the window asked about is in the list.
    if (it == windows.end()) return 0;
    if (it->parent == 0) return id;
    id = it->parent;
  }
  // Reached for id 0 and for a chain that has taken more steps than there are windows.
  return 0;
}

QImage FakePlatform::Composed() const { return ComposedPart(desktop.rect()); }

// Paints the desktop and then the windows from the bottom of the stack up, so later ones cover
// earlier ones. The result has the size of part, with its top left corner at the image's origin.
QImage FakePlatform::ComposedPart(const QRect& part) const {
  QImage screen(part.size(), QImage::Format_RGB32);
  screen.fill(Qt::black);
  QPainter painter(&screen);
  // Set before the translation, so it is in the image's own coordinates. For a part starting at x
  // = -10 the desktop begins at column 10, and the columns before it stay black.
  painter.setClipRect(QRect(-part.topLeft(), desktop.size()));
  painter.translate(-part.topLeft());
  painter.drawImage(0, 0, desktop);
  for (const auto& window : windows) {
    // A child whose chain of parents leads to no top-level window is not drawn.
    if (!WindowPart::Shown(window) || (window.parent && !TopOf(window.id))) continue;
    if (window.widget) {
      // The widget renders itself into the pixmap, so its content does not have to be read from a
      // real screen.
      painter.drawPixmap(window.widget->geometry().topLeft(), window.widget->grab());
      continue;
    }
    painter.fillRect(window.rect, QColor::fromRgb(window.colour));
    if (!window.picture.isNull()) {
      // The picture is cut to its window and still to the desktop, hence the intersection.
      // Restoring drops the window's clip, which would otherwise cut the windows drawn after it.
      painter.save();
      painter.setClipRect(window.rect, Qt::IntersectClip);
      painter.drawImage(window.rect.topLeft(), window.picture);
      painter.restore();
    }
  }
  return screen;
}

std::optional<platform::Shortcut> FakePlatform::HotKeyOf(int id) const {
  for (const HotKeySet* set : hotKeys_)
    for (const auto& [registered, shortcut] : set->keys_)
      if (registered == id) return shortcut;
  return std::nullopt;
}

// Calls the set that holds the shortcut. Register refuses duplicates, so the first match is the
// one to call. False means that nobody has registered it.
bool FakePlatform::PressHotKey(const platform::Shortcut& shortcut) {
  for (HotKeySet* set : hotKeys_)
    for (const auto& [id, registered] : set->keys_)
      if (registered == shortcut) {
        // The callback may change the registrations.
        const int pressed = id;
        set->onPressed_(pressed);
        // Leaves both loops straight after the callback, since it may have changed the very lists
        // they walk.
        return true;
      }
  return false;
}

bool FakePlatform::SendHandBack(const platform::HandBackId& file) {
  // Walks a copy, as a callback that creates a receiver would change the list under the loop. The
  // new one is not reached in this round.
  const auto receivers = receivers_;
  for (Receiver* receiver : receivers) receiver->onHandBack_(file);
  return !receivers.empty();
}

int FakePlatform::Hook(platform::HookedInput input, platform::HookEvent event) {
  // A copy for the same reason: a watch started by a callback does not get the event that led to
  // it.
  const auto watches = watches_;
  int reached = 0;
  for (Watch* watch : watches)
    if (watch->input_ == input) {
      watch->onEvent_(event);
      ++reached;
    }
  // The number of watches of this kind of input that were called, 0 when nobody watches it.
  return reached;
}

platform::ScreenSource& FakePlatform::Screen() { return *screen_; }
platform::MonitorSource& FakePlatform::Monitors() { return *monitors_; }
platform::WindowSource& FakePlatform::Windows() { return *windows_; }
platform::CursorSource& FakePlatform::Cursor() { return *cursor_; }
platform::SyntheticInput& FakePlatform::Input() { return *input_; }
platform::SoundOutput& FakePlatform::Sound() { return *sound_; }

// The request is logged whatever the outcome. A refused grab is still an object, and the caller
// learns of the refusal from its Outcome.
std::unique_ptr<platform::InputGrab> FakePlatform::GrabInput(WindowId window, bool) {
  grabbedWindows.push_back(window);
  return std::make_unique<FakeGrab>(grabOutcome, heldGrabs);
}

std::unique_ptr<platform::InputHook> FakePlatform::WatchInput(platform::HookedInput input,
                                                              std::function<void(platform::HookEvent)> onEvent,
                                                              std::string* error) {
  // A test makes hooking fail by setting hookError. The text is passed on if the caller wants it,
  // and no watch is entered.
  if (!hookError.empty()) {
    if (error) *error = hookError;
    return nullptr;
  }
  return std::make_unique<Watch>(*this, input, std::move(onEvent));
}

std::unique_ptr<platform::GlobalHotKeys> FakePlatform::CreateHotKeys(std::function<void(int id)> onPressed) {
  return std::make_unique<HotKeySet>(*this, std::move(onPressed));
}

std::unique_ptr<platform::HandBackReceiver> FakePlatform::CreateHandBackReceiver(
    std::function<void(const platform::HandBackId& file)> onHandBack) {
  return std::make_unique<Receiver>(*this, std::move(onHandBack));
}

// There is no tray to watch here: the callback is dropped and the caller gets null.
std::unique_ptr<platform::TrayWatch> FakePlatform::WatchTray(std::function<void(bool)>) { return nullptr; }

namespace {

// accessibilityOpen goes up and down with the life of these objects, so a test can tell whether
// one is still open.
class FakeAccessibility final : public platform::AccessibleScrolling {
 public:
  explicit FakeAccessibility(FakePlatform& fake) : fake_(fake) { ++fake_.accessibilityOpen; }
  ~FakeAccessibility() override { --fake_.accessibilityOpen; }
  // A copy would lower the count on its destruction without having raised it.
  FakeAccessibility(const FakeAccessibility&) = delete;
  FakeAccessibility& operator=(const FakeAccessibility&) = delete;
  // The test's functions are looked up at each call, so they may be changed in between. One that
  // is not set gives a null target or false.
  platform::AccessibleAt At(QPoint point, std::int64_t process) override {
    return {fake_.scrollableAt ? fake_.scrollableAt(point, process) : nullptr,
            fake_.wheelTakerAt && fake_.wheelTakerAt(point, process)};
  }

 private:
  FakePlatform& fake_;
};

}  // namespace

// Without scrollableAt the service counts as unavailable, so a test has to set it before this
// call.
std::unique_ptr<platform::AccessibleScrolling> FakePlatform::OpenAccessibility() {
  if (!scrollableAt) return nullptr;
  return std::make_unique<FakeAccessibility>(*this);
}

// Keeps a plain pointer to the fake, as ownership passes to InstallServices. That returns the
// services it replaces, and the destructor installs them again, so nested scopes have to end in
// reverse order.
ScopedFakePlatform::ScopedFakePlatform(QSize screen) {
  auto fake = std::make_unique<FakePlatform>(screen);
  fake_ = fake.get();
  previous_ = platform::InstallServices(std::move(fake));
}

ScopedFakePlatform::~ScopedFakePlatform() { platform::InstallServices(std::move(previous_)); }

}  // namespace ravelo::test
