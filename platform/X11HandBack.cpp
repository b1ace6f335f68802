#include "platform/HandBack.h"

#include <QSocketNotifier>

// Xlib defines Bool, Status and None: Qt comes first.
#include <X11/Xlib.h>

#include <limits>
#include <vector>

#include "platform/X11Display.h"

namespace ravelo::platform {
namespace {

// wParam of the message: 1, as the companion has always sent it.
constexpr long kHandBackKind = 1;

// One 32-bit word of the message as sent (Xlib gives it back sign-extended).
std::uint32_t Word(long value) { return static_cast<std::uint32_t>(value); }

class X11HandBackReceiver : public HandBackReceiver {
 public:
  explicit X11HandBackReceiver(std::function<void(const HandBackId&)> onHandBack) : onHandBack_(std::move(onHandBack)) {
    if (!SharedDisplay()) return;  // opens Xlib in the process's one way first
    display_ = OpenDisplay();
    if (!display_) return;
    message_ = XInternAtom(display_, kHandBackMessage, False);
    // Never mapped: an input-only window receives the client messages sent to it all the same.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, InputOnly,
                            CopyFromParent, CWOverrideRedirect, &attributes);
    XStoreName(display_, window_, "Ravelo hand-back");
    // Made on the server before its id is given out: a message sent to it through another
    // connection may otherwise be handled first and refused as sent to no window.
    XSync(display_, False);
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Drain(); });
  }

  ~X11HandBackReceiver() override {
    *alive_ = false;
    notifier_.reset();
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

  WindowId Window() const override { return window_; }

 private:
  void Drain() {
    std::vector<HandBackId> files;
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != ClientMessage || event.xclient.message_type != message_ || event.xclient.format != 32 ||
          event.xclient.window != window_)
        continue;
      const long number = event.xclient.data.l[1];
      if (number >= 0 && number <= std::numeric_limits<std::int32_t>::max())
        files.push_back({number, Word(event.xclient.data.l[2]) | std::uint64_t{Word(event.xclient.data.l[3])} << 32,
                         Word(event.xclient.data.l[4])});
    }
    // A handler may open a modal box (and so drain again) or delete this object.
    const auto alive = alive_;
    const auto onHandBack = onHandBack_;
    for (const HandBackId& file : files) {
      if (!*alive) return;
      onHandBack(file);
    }
  }

  std::function<void(const HandBackId&)> onHandBack_;
  Display* display_ = nullptr;
  ::Window window_ = 0;
  Atom message_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

bool SendHandBack(WindowId receiver, const HandBackId& file) {
  Display* display = SharedDisplay();
  if (!display || !receiver || file.Number < 0 || file.Number > std::numeric_limits<std::int32_t>::max()) return false;
  X11ErrorTrap trap(display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = receiver;
  event.xclient.message_type = XInternAtom(display, kHandBackMessage, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = kHandBackKind;
  event.xclient.data.l[1] = static_cast<long>(file.Number);
  event.xclient.data.l[2] = static_cast<long>(file.Inode & 0xFFFFFFFFu);
  event.xclient.data.l[3] = static_cast<long>(file.Inode >> 32);
  event.xclient.data.l[4] = static_cast<long>(file.Device);
  // No event mask: the message goes to the client that made the window.
  const bool sent = XSendEvent(display, receiver, False, NoEventMask, &event) != 0;
  return !trap.Failed() && sent;
}

std::unique_ptr<HandBackReceiver> CreateX11HandBackReceiver(std::function<void(const HandBackId&)> onHandBack) {
  return std::make_unique<X11HandBackReceiver>(std::move(onHandBack));
}

}  // namespace ravelo::platform
