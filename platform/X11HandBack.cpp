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

class X11HandBackReceiver : public HandBackReceiver {
 public:
  explicit X11HandBackReceiver(std::function<void(std::int64_t)> onHandBack) : onHandBack_(std::move(onHandBack)) {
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
    XFlush(display_);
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
    std::vector<std::int64_t> numbers;
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != ClientMessage || event.xclient.message_type != message_ || event.xclient.format != 32 ||
          event.xclient.window != window_)
        continue;
      const long number = event.xclient.data.l[1];
      if (number >= 0 && number <= std::numeric_limits<std::int32_t>::max()) numbers.push_back(number);
    }
    // A handler may open a modal box (and so drain again) or delete this object.
    const auto alive = alive_;
    const auto onHandBack = onHandBack_;
    for (std::int64_t number : numbers) {
      if (!*alive) return;
      onHandBack(number);
    }
  }

  std::function<void(std::int64_t)> onHandBack_;
  Display* display_ = nullptr;
  ::Window window_ = 0;
  Atom message_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

bool SendHandBack(WindowId receiver, std::int64_t number) {
  Display* display = SharedDisplay();
  if (!display || !receiver || number < 0 || number > std::numeric_limits<std::int32_t>::max()) return false;
  X11ErrorTrap trap(display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = receiver;
  event.xclient.message_type = XInternAtom(display, kHandBackMessage, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = kHandBackKind;
  event.xclient.data.l[1] = static_cast<long>(number);
  // No event mask: the message goes to the client that made the window.
  const bool sent = XSendEvent(display, receiver, False, NoEventMask, &event) != 0;
  return !trap.Failed() && sent;
}

std::unique_ptr<HandBackReceiver> CreateX11HandBackReceiver(std::function<void(std::int64_t)> onHandBack) {
  return std::make_unique<X11HandBackReceiver>(std::move(onHandBack));
}

}  // namespace ravelo::platform
