#include "platform/GlobalHotKeys.h"

#include <QSocketNotifier>
#include <QTimer>

// Xlib defines Bool, Status and None: Qt comes first.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "platform/X11Display.h"

namespace ravelo::platform {
namespace {

// The modifier bit that Num Lock sets on this server (Mod2 on most), 0 when no key has it.
unsigned NumLockMask(Display* display) {
  const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned mask = 0;
  for (int modifier = 0; map && numLock && modifier < 8; ++modifier)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[modifier * map->max_keypermod + k] == numLock) mask = 1u << modifier;
  if (map) XFreeModifiermap(map);
  return mask;
}

unsigned XModifiersOf(unsigned modifiers) {
  return ((modifiers & kShortcutShift) ? ShiftMask : 0) |
         ((modifiers & kShortcutCtrl) ? ControlMask : 0) |
         ((modifiers & kShortcutAlt) ? Mod1Mask : 0);
}

// True when the keyboard map gives the key, with these modifiers, an action the server performs
// itself instead of reporting the press (Ctrl+Alt+F1..F12 switch consoles, Ctrl+Alt+BkSp may end
// the server): a grab of it is accepted and never fires.
bool ServerKeepsKey(Display* display, KeyCode code, unsigned modifiers) {
  XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd);
  if (!xkb) return false;
  bool kept = false;
  if (code >= xkb->min_key_code && code <= xkb->max_key_code && XkbKeyNumGroups(xkb, code) > 0 &&
      XkbKeyHasActions(xkb, code)) {
    const XkbKeyTypePtr type = XkbKeyKeyType(xkb, code, 0);
    int level = 0;
    for (int i = 0; i < type->map_count; ++i) {
      const XkbKTMapEntryRec& entry = type->map[i];
      if (entry.active && (modifiers & type->mods.mask) == entry.mods.mask) {
        level = entry.level;
        break;
      }
    }
    const unsigned char action = XkbKeyActionEntry(xkb, code, level, 0)->type;
    kept = action == XkbSA_SwitchScreen || action == XkbSA_Terminate || action == XkbSA_XFree86Private;
  }
  XkbFreeKeyboard(xkb, 0, True);
  return kept;
}

class X11GlobalHotKeys : public GlobalHotKeys {
 public:
  explicit X11GlobalHotKeys(std::function<void(int)> onPressed)
      : onPressed_(std::move(onPressed)) {
    if (!SharedDisplay()) return;  // opens Xlib in the process's one way first
    display_ = OpenDisplay();
    if (!display_) return;
    numLock_ = NumLockMask(display_);
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { Drain(); });
  }

  ~X11GlobalHotKeys() override {
    *alive_ = false;
    notifier_.reset();
    if (!display_) return;
    for (const auto& [id, key] : keys_) Ungrab(key);
    XCloseDisplay(display_);
  }

  HotKeyStatus Register(int id, const Shortcut& shortcut) override {
    Unregister(id);
    if (shortcut.IsNone()) return HotKeyStatus::kNoKey;
    if (!display_) return HotKeyStatus::kNoDisplay;
    const Key key{XKeysymToKeycode(display_, shortcut.keysym), XModifiersOf(shortcut.modifiers)};
    if (key.code == 0) return HotKeyStatus::kKeyNotOnKeyboard;
    if (ServerKeepsKey(display_, key.code, key.modifiers)) return HotKeyStatus::kKeptByServer;
    if (std::any_of(keys_.begin(), keys_.end(), [&](const auto& entry) { return entry.second == key; }))
      return HotKeyStatus::kTaken;
    X11ErrorTrap trap(display_);
    for (unsigned variant : LockVariants())
      XGrabKey(display_, key.code, key.modifiers | variant, DefaultRootWindow(display_), False,
               GrabModeAsync, GrabModeAsync);
    if (trap.Failed()) {
      Ungrab(key);
      return trap.ErrorCode() == BadAccess ? HotKeyStatus::kTaken : HotKeyStatus::kFailed;
    }
    keys_[id] = key;
    DrainSoon();
    return HotKeyStatus::kRegistered;
  }

  void Unregister(int id) override {
    const auto found = keys_.find(id);
    if (found == keys_.end()) return;
    Ungrab(found->second);
    keys_.erase(found);
  }

 private:
  struct Key {
    KeyCode code = 0;
    unsigned modifiers = 0;
    bool operator==(const Key&) const = default;
  };

  // The hot key must work whatever the lock keys are, and the server matches modifiers exactly.
  std::array<unsigned, 4> LockVariants() const {
    return {0u, static_cast<unsigned>(LockMask), numLock_, LockMask | numLock_};
  }

  void Ungrab(const Key& key) {
    X11ErrorTrap trap(display_);
    for (unsigned variant : LockVariants())
      XUngrabKey(display_, key.code, key.modifiers | variant, DefaultRootWindow(display_));
    trap.Failed();
    DrainSoon();
  }

  // Xlib may have queued events while it waited for a reply; the socket then stays quiet.
  void DrainSoon() {
    if (notifier_) QTimer::singleShot(0, notifier_.get(), [this] { Drain(); });
  }

  void Drain() {
    std::vector<int> pressed;
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        continue;
      }
      if (event.type != KeyPress) continue;
      const Key key{static_cast<KeyCode>(event.xkey.keycode),
                    event.xkey.state & ~(LockMask | numLock_) & (ShiftMask | ControlMask | Mod1Mask)};
      for (const auto& [id, held] : keys_)
        if (held == key) pressed.push_back(id);
    }
    // A handler may open a modal form (and so drain again) or delete this object.
    const auto alive = alive_;
    const auto onPressed = onPressed_;
    for (int id : pressed) {
      if (!*alive) return;
      onPressed(id);
    }
  }

  std::function<void(int)> onPressed_;
  Display* display_ = nullptr;
  unsigned numLock_ = 0;
  std::map<int, Key> keys_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<GlobalHotKeys> CreateX11GlobalHotKeys(std::function<void(int id)> onPressed) {
  return std::make_unique<X11GlobalHotKeys>(std::move(onPressed));
}

}  // namespace ravelo::platform
