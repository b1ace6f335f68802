/*
 * Takes pictures of the primary monitor, a picked window, a drawn or given rectangle, or a window
 * scrolled page by page. Each capture method passes a lambda to Capture, which minimises the
 * program's windows, lets the lambda fill the work bitmap and returns a copy of it. A lambda that
 * returns false leaves the work bitmap as it was, so the previous capture survives a cancelled
 * pick. Grabs read whatever the screen shows, so waiting and clearing the screen must come first.
 */
#include "capture/Screengrabber.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <thread>
#include <vector>

#include "capture/CaptureTheObject.h"
#include "capture/CaptureTheRect.h"
#include "capture/Multimonitor.h"
#include "capture/Screenpixels.h"
#include "capture/Scrollcapture.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Drawer.h"
#include "platform/Services.h"

namespace ravelo {
namespace {

// The application's shown windows, minimised for a capture and shown again afterwards.
class MinimisedApplication {
 public:
  // Windows already hidden or minimised are not recorded, so the destructor does not bring them
  // up.
  explicit MinimisedApplication(bool minimise) {
    if (!minimise) return;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && !widget->isMinimized()) {
        windows_.emplace_back(widget);
        widget->showMinimized();
      }
  }
  ~MinimisedApplication() {
    for (const auto& widget : windows_)
      if (widget) widget->showNormal();
  }
  MinimisedApplication(const MinimisedApplication&) = delete;
  MinimisedApplication& operator=(const MinimisedApplication&) = delete;

 private:
  // A QPointer turns null when its widget is destroyed, so a window deleted during the capture is
  // skipped on restore.
  std::vector<QPointer<QWidget>> windows_;
};

std::unique_ptr<TRawBMP> CopyOf(const TRawBMP& bitmap) {
  return CutBitmap(bitmap, QRect(0, 0, bitmap.Width(), bitmap.Height()));
}

// How often a grab that waits for a pop-up menu to close looks again.
constexpr int kMenuPollMs = 25;

// Handles events until none of the program's pop-up menus is open.
void WaitWhileMenuOpen() {
  if (!QApplication::activePopupWidget()) return;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
    if (!QApplication::activePopupWidget()) loop.quit();
  });
  poll.start(kMenuPollMs);
  loop.exec();
}

}  // namespace

void WaitDelay(int ms, TDelayStyle style) {
  if (ms <= 0) return;
  // The sleep blocks the calling thread, so no event is handled until it ends; the other style
  // runs a local event loop instead.
  if (style == TDelayStyle::wsSleep) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void ClearScreenForGrab() {
  // Taking the menus off and repainting handle events, and the user may open a menu meanwhile.
  do {
    WaitWhileMenuOpen();
    // The first sync settles the closing of menus before the repaint, the second the repaint
    // itself; a menu opened meanwhile sends the loop round again.
    QGuiApplication::sync();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && !widget->isMinimized()) widget->repaint();
    QGuiApplication::sync();
  } while (QApplication::activePopupWidget());
}

void ScreenUnreadable() {
  throw EScreenGrab(Translate("Messages.ErroreLetturaSchermo", "Impossibile leggere lo schermo."));
}

std::unique_ptr<TRawBMP> GrabScreenOrThrow(const QRect& rect) {
  auto bitmap = GrabScreenBitmap(rect);
  if (!bitmap) ScreenUnreadable();
  return bitmap;
}

// The bitmap is resized before the screen is read, so a failed read may already have cost the
// previous capture.
void TScreenGrabber::GrabIntoWork(const QRect& rect) {
  // The work bitmap keeps its memory from one capture of the same size to the next.
  if (!GrabScreenInto(*work_, rect)) ScreenUnreadable();
}

std::unique_ptr<TRawBMP> GrabWindowAt(QPoint point, QPoint& topLeft) {
  platform::WindowSource& windows = platform::CurrentServices().Windows();
  const platform::WindowId window = windows.DeepestWindowAt(point);
  const auto rect = window ? windows.WindowRect(window) : std::nullopt;
  if (!rect) return nullptr;
  // Clipping comes before topLeft is set, so that the reported corner belongs to the bitmap's
  // first pixel; on a null return topLeft is untouched.
  const QRect shown = ClipToMonitors(*rect);
  topLeft = shown.topLeft();
  return GrabScreenOrThrow(shown);
}

TScreenGrabber::TScreenGrabber() : work_(std::make_unique<TRawBMP>()) {}

TScreenGrabber::~TScreenGrabber() = default;

void TScreenGrabber::WaitDelay(int ms) const {
  ravelo::WaitDelay(ms, DelayStyle);
  ClearScreenForGrab();
}

void TScreenGrabber::CopyToClipboard() const { CopyBitmapToClipboard(*work_); }

std::unique_ptr<TRawBMP> TScreenGrabber::Capture(const std::function<bool()>& take) {
  // Lives until the function returns or throws, so the clipboard copy and OnCapture run while the
  // windows are still minimised.
  const MinimisedApplication minimised(Minimize);
  if (!take()) return nullptr;
  // Copied before OnCapture runs, so a callback that captures again replaces the work bitmap but
  // not this result.
  auto result = CopyOf(*work_);
  if (Auto) CopyToClipboard();
  if (OnCapture) OnCapture(*this);
  return result;
}

std::unique_ptr<TRawBMP> TScreenGrabber::CaptureDesktop() {
  return Capture([this] {
    WaitDelay();
    GrabIntoWork(PrimaryScreenRect());
    return true;
  });
}

std::unique_ptr<TRawBMP> TScreenGrabber::CaptureObject(QPoint& topLeft) {
  return Capture([&] {
    WaitDelay();
    {
      // The inner scope destroys the pick form before the second wait, which keeps it out of the
      // grab.
      TCaptureObjectForm form;
      if (form.ShowModal() != TPickForm::kResultOk) return false;
    }
    WaitDelay();
    // Read after the second wait, so a pointer moved during the delay decides which window is
    // taken.
    const auto pointer = platform::CurrentServices().Windows().PointerPosition();
    auto bitmap = pointer ? GrabWindowAt(*pointer, topLeft) : nullptr;
    if (!bitmap) return false;
    work_ = std::move(bitmap);
    return true;
  });
}

std::unique_ptr<TRawBMP> TScreenGrabber::CaptureSelection(QPoint& topLeft) {
  return Capture([&] {
    TCaptureRectForm form;
    if (form.ShowModal() != TPickForm::kResultOk) return false;
    WaitDelay();
    work_ = form.TakeCut();
    topLeft = form.ResultTopLeft();
    return true;
  });
}

std::unique_ptr<TRawBMP> TScreenGrabber::CaptureRect(QRect& rect) {
  return Capture([&] {
    WaitDelay();
    // The caller's rectangle is updated too: left 100 with width -40 becomes left 60 with width
    // 40, before the cut to the monitors.
    rect = ClipToMonitors(NormalizeRect(rect));
    GrabIntoWork(rect);
    return true;
  });
}

std::unique_ptr<TRawBMP> TScreenGrabber::CaptureScrollWindow(QPoint& outPoint, int mode, int pages,
                                                             bool useScrollMessages, std::string* note) {
  return Capture([&] {
    WaitDelay();
    {
      TCaptureObjectForm form;
      if (form.ShowModal() != TPickForm::kResultOk) return false;
    }
    WaitDelay();
    TScrollPages taken = TakeScrollPages(mode, pages, useScrollMessages, outPoint, BorderWidth);
    // Handed over before stitching, so the caller has the note even when the stitched picture is
    // too large and null is returned.
    if (note) *note = taken.note;
    auto stitched = StitchScrollPages(taken, BorderWidth, BorderColor);
    if (!stitched) return false;
    work_ = std::move(stitched);
    return true;
  });
}

}  // namespace ravelo
