#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Exception.h"
#include "imaging/Rawbmp.h"

namespace ravelo {

// How a capture waits: a plain sleep, or a wait that keeps handling events.
enum class TDelayStyle { wsSleep, wsDelay };

// Waits the milliseconds in the style.
void WaitDelay(int ms, TDelayStyle style);

// Makes the screen show what a grab is to take: waits while one of the program's pop-up menus
// is open (a grab neither takes nor closes it; the menu whose item started the capture has
// already closed itself), waits until the X server has taken the menus off, and repaints the
// application's shown windows where they were.
void ClearScreenForGrab();

// The innermost window at the screen point, grabbed from the screen with its border, as far as
// the monitors show it (ClipToMonitors); topLeft gets that rectangle's top-left. Null when no
// window is there (only the root); EScreenGrab when the screen cannot be read.
std::unique_ptr<TRawBMP> GrabWindowAt(QPoint point, QPoint& topLeft);

// Grabs the screen rectangle; EScreenGrab when the screen cannot be read.
std::unique_ptr<TRawBMP> GrabScreenOrThrow(const QRect& rect);
// Throws the EScreenGrab of a screen that cannot be read.
[[noreturn]] void ScreenUnreadable();

// The screen could not be read (no X display, or one whose pixels cannot be taken).
class EScreenGrab : public Exception {
 public:
  using Exception::Exception;
};

// The capture component of the one-monitor captures: the desktop (the primary monitor), the
// control under a clicked point, a rectangle drawn with the mouse and a given rectangle.
// Every capture returns a new bitmap that the caller owns, or null when a pick was cancelled;
// the component keeps a copy of the last capture. GUI thread only.
class TScreenGrabber {
 public:
  TScreenGrabber();
  ~TScreenGrabber();
  TScreenGrabber(const TScreenGrabber&) = delete;
  TScreenGrabber& operator=(const TScreenGrabber&) = delete;

  // After each capture, copy it to the clipboard.
  bool Auto = true;
  // Milliseconds waited before a capture (and, for the picks, after the pick).
  int Delay = 500;
  TDelayStyle DelayStyle = TDelayStyle::wsSleep;
  // Frame of the pages of a scrolling capture: colour (0x00BBGGRR) and width in pixels.
  int BorderColor = 0;
  int BorderWidth = 0;
  // Minimise the application's windows for the duration of a capture.
  bool Minimize = true;
  // Called after each capture that gave a bitmap.
  std::function<void(TScreenGrabber&)> OnCapture;

  static std::string Version() { return "TScreenGrabber v1.0"; }

  // The primary monitor.
  std::unique_ptr<TRawBMP> CaptureDesktop();
  // The innermost window under the pointer after a click on the object pick form; topLeft
  // gets its rectangle's top-left in screen coordinates. Null when the pick was cancelled or
  // no window is there.
  std::unique_ptr<TRawBMP> CaptureObject(QPoint& topLeft);
  // The rectangle drawn on the selection form; topLeft gets its top-left in screen
  // coordinates. Null when the form was cancelled or clicked without a drag.
  std::unique_ptr<TRawBMP> CaptureSelection(QPoint& topLeft);
  // The screen rectangle, normalised in place first (a negative width or height swaps its
  // edges) and cut to the monitors (ClipToMonitors); one without a size gives an empty bitmap.
  std::unique_ptr<TRawBMP> CaptureRect(QRect& rect);
  // The window clicked on the object pick form, scrolled through and stacked page by page with
  // the frame of BorderWidth and BorderColor (TakeScrollPages); outPoint gets the top-left of
  // the rectangle taken; note, when given, gets what the user is to be told of how it ended
  // (TScrollPages). Null when the pick was cancelled; EScrollCapture when no window is there.
  std::unique_ptr<TRawBMP> CaptureScrollWindow(QPoint& outPoint, int mode, int pages, bool useScrollMessages,
                                               std::string* note = nullptr);

  // Waits the milliseconds in DelayStyle, then clears the screen for the grab
  // (ClearScreenForGrab); WaitDelay() waits Delay.
  void WaitDelay(int ms) const;
  void WaitDelay() const { WaitDelay(Delay); }
  // Puts the last capture on the clipboard.
  void CopyToClipboard() const;
  const TRawBMP& WorkBitmap() const { return *work_; }

 private:
  // The frame of every capture: minimise, take the bitmap into the work bitmap (take returns
  // false when there is none), hand out a copy, restore.
  std::unique_ptr<TRawBMP> Capture(const std::function<bool()>& take);
  // The screen rectangle into the work bitmap; EScreenGrab when the screen cannot be read.
  void GrabIntoWork(const QRect& rect);
  std::unique_ptr<TRawBMP> work_;
};

}  // namespace ravelo
