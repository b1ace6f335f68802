#include <QSocketNotifier>
#include <QTimer>

#include "platform/TrayWatch.h"

// Xlib defines Bool, Status and None: Qt comes first.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <string>

#include "platform/X11Display.h"

namespace ravelo::platform {
namespace {

class X11TrayWatch final : public TrayWatch {
 public:
  X11TrayWatch(Display* display, std::function<void(bool)> onChange)
      : display_(display), onChange_(std::move(onChange)) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display_));
    selection_ = XInternAtom(display_, name.c_str(), False);
    XFixesSelectSelectionInput(display_, DefaultRootWindow(display_), selection_,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    // Asked after the watch is on: a change in between is an event too.
    present_ = XGetSelectionOwner(display_, selection_) != 0;
    XFlush(display_);
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Drain(); });
    DrainQueued();
  }

  ~X11TrayWatch() override {
    notifier_.reset();
    XCloseDisplay(display_);
  }

  bool Present() const override { return present_; }

 private:
  // Xlib reads the events that come while it waits for a reply (the owner's) into its queue;
  // the socket then stays quiet, and they would wait for the next change.
  void DrainQueued() {
    if (XEventsQueued(display_, QueuedAlready) > 0) QTimer::singleShot(0, notifier_.get(), [this] { Drain(); });
  }

  void Drain() {
    bool changed = false;
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      changed = true;
    }
    if (!changed) return;
    // The owner as it is now: a restart shows as an end and a new owner in one drain.
    const bool present = XGetSelectionOwner(display_, selection_) != 0;
    DrainQueued();
    if (present == present_) return;
    present_ = present;
    onChange_(present);
  }

  Display* display_;
  std::function<void(bool)> onChange_;
  Atom selection_ = 0;
  bool present_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

std::unique_ptr<TrayWatch> WatchX11Tray(std::function<void(bool present)> onChange) {
  if (!SharedDisplay()) return nullptr;  // opens Xlib in the process's one way first
  Display* display = OpenDisplay();
  if (!display) return nullptr;
  int eventBase = 0, errorBase = 0, major = 1, minor = 0;
  if (!XFixesQueryExtension(display, &eventBase, &errorBase) || !XFixesQueryVersion(display, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<X11TrayWatch>(display, std::move(onChange));
}

}  // namespace ravelo::platform
