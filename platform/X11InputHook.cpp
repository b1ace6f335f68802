#include "platform/InputHook.h"

#include <QMetaObject>
#include <QObject>

// Xlib defines Bool, Status and None: Qt comes first.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <array>
#include <atomic>
#include <future>
#include <thread>

#include "foundation/Handover.h"
#include "platform/X11Display.h"

namespace ravelo::platform {

namespace {

bool IsDigit(KeySym keysym) { return keysym >= XK_0 && keysym <= XK_9; }

// The virtual key of every key code, read once from the keyboard map. The digit row counts by
// position: its keys give their digit also where the digit needs Shift (AZERTY).
std::array<std::uint32_t, 256> VirtualKeysOfKeyboard(Display* display) {
  std::array<std::uint32_t, 256> keys{};
  int first = 0;
  int last = 0;
  XDisplayKeycodes(display, &first, &last);
  for (int code = first; code <= last && code < 256; ++code) {
    const KeySym plain = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
    const KeySym shifted = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 1);
    keys[code] = VirtualKeyOfKeysym(IsDigit(plain) || !IsDigit(shifted) ? plain : shifted);
  }
  return keys;
}

class X11InputHook : public InputHook {
 public:
  X11InputHook(std::function<void(HookEvent)> onEvent, Display* control, Display* data,
               XRecordContext context)
      : onEvent_(std::move(onEvent)), control_(control), data_(data),
        context_(context), virtualKeys_(VirtualKeysOfKeyboard(control)) {
    std::future<void> recording = started_.get_future();
    recorder_ = std::thread([this] {
      if (!XRecordEnableContext(data_, context_, &X11InputHook::Intercept, reinterpret_cast<XPointer>(this)))
        MarkStarted();
    });
    // Events from now on are seen: the server starts recording before it answers.
    recording.wait();
  }

  ~X11InputHook() override {
    // Ends the recording, which returns once the server has sent its last data.
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    recorder_.join();
    XRecordFreeContext(control_, context_);
    XCloseDisplay(data_);
    XCloseDisplay(control_);
  }

 private:
  static void Intercept(XPointer self, XRecordInterceptData* data) {
    auto* hook = reinterpret_cast<X11InputHook*>(self);
    if (data->category == XRecordStartOfData) hook->MarkStarted();
    if (data->category == XRecordFromServer && data->data)
      hook->Handle(*reinterpret_cast<const xEvent*>(data->data));
    XRecordFreeData(data);
  }

  void MarkStarted() {
    if (!startedMarked_.exchange(true)) started_.set_value();
  }

  // Runs on the recording thread; only this thread touches the translators.
  void Handle(const xEvent& event) {
    const unsigned type = event.u.u.type & 0x7F;
    const unsigned detail = event.u.u.detail;
    HookEvent hooked;
    switch (type) {
      case ButtonPress:
        hooked.wParam = mouse_.Press(detail, event.u.keyButtonPointer.time,
                                     event.u.keyButtonPointer.rootX, event.u.keyButtonPointer.rootY);
        break;
      case ButtonRelease: hooked.wParam = mouse_.Release(detail); break;
      case KeyPress:
        hooked = {virtualKeys_[detail & 0xFF], keys_.Press(detail)};
        break;
      case KeyRelease:
        hooked = {virtualKeys_[detail & 0xFF], keys_.Release(detail)};
        break;
      default: return;
    }
    if ((type == ButtonPress || type == ButtonRelease) && hooked.wParam == 0) return;
    // Queued to the installing thread; the receiver's death drops what is still queued.
    QMetaObject::invokeMethod(&receiver_, HandedOver([onEvent = onEvent_, hooked] { onEvent(hooked); }),
                              Qt::QueuedConnection);
  }

  std::function<void(HookEvent)> onEvent_;
  Display* control_;
  Display* data_;
  XRecordContext context_;
  std::array<std::uint32_t, 256> virtualKeys_;
  MouseMessages mouse_;
  KeyFlags keys_;
  QObject receiver_;
  std::promise<void> started_;
  std::atomic<bool> startedMarked_{false};
  std::thread recorder_;
};

}  // namespace

std::unique_ptr<InputHook> InstallX11InputHook(HookedInput input,
                                               std::function<void(HookEvent)> onEvent,
                                               std::string* error) {
  if (!SharedDisplay()) {  // opens Xlib in the process's one way first
    *error = "There is no X display to watch the mouse and the keyboard.";
    return nullptr;
  }
  Display* control = OpenDisplay();
  Display* data = control ? OpenDisplay() : nullptr;
  int major = 0;
  int minor = 0;
  if (!data || !XRecordQueryVersion(control, &major, &minor)) {
    *error = "The X server has no RECORD extension: the mouse and key triggers cannot watch the desktop.";
    if (data) XCloseDisplay(data);
    if (control) XCloseDisplay(control);
    return nullptr;
  }
  XRecordRange* range = XRecordAllocRange();
  range->device_events.first = input == HookedInput::kMouse ? ButtonPress : KeyPress;
  range->device_events.last = input == HookedInput::kMouse ? ButtonRelease : KeyRelease;
  XRecordClientSpec clients = XRecordAllClients;
  const XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
  XFree(range);
  XSync(control, False);
  if (!context) {
    *error = "The X server refused to record the mouse and the keyboard.";
    XCloseDisplay(data);
    XCloseDisplay(control);
    return nullptr;
  }
  return std::make_unique<X11InputHook>(std::move(onEvent), control, data, context);
}

}  // namespace ravelo::platform
