#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ShortcutText.h"

namespace ravelo::platform {

enum class HotKeyStatus {
  kRegistered,
  kNoKey,             // the shortcut names no key ("(None)"): nothing is registered
  kNoDisplay,
  kKeyNotOnKeyboard,  // the keyboard map has no key for the keysym
  kKeptByServer,      // the server acts on the combination itself (Ctrl+Alt+F8 switches consoles)
  kTaken,             // another program (or another of our hot keys) holds the combination
  kFailed,            // any other refusal of the server
};

// System-wide hot keys: each registered shortcut fires its id wherever the keyboard focus is,
// also with Caps Lock or Num Lock on.
class GlobalHotKeys {
 public:
  virtual ~GlobalHotKeys() = default;
  // Registers the shortcut under `id`, releasing the key the id had before. On any status but
  // kRegistered the id has no key afterwards.
  virtual HotKeyStatus Register(int id, const Shortcut& shortcut) = 0;
  // Releases the id's key; nothing when it has none.
  virtual void Unregister(int id) = 0;
};

// Grabs the keys on the root window through a connection of its own, which the Qt event loop of
// the calling thread (the GUI thread) watches; `onPressed` runs there with the id of each hot
// key pressed. Create it after the application object. Without a display every registration
// answers kNoDisplay.
std::unique_ptr<GlobalHotKeys> CreateX11GlobalHotKeys(std::function<void(int id)> onPressed);

}  // namespace ravelo::platform
