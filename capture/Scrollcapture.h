#pragma once

#include <QPoint>
#include <QSize>
#include <memory>
#include <vector>

#include "foundation/Exception.h"
#include "imaging/Rawbmp.h"

// The scrolling-window capture: the window under the pointer is brought to its top, taken page
// by page and put back where it was; the pages are stacked into one picture.
namespace ravelo {

// Most pages a scrolling capture takes, in either mode.
inline constexpr int kMaxScrollPages = 100;

// The capture could not go on (the window lost the keyboard focus).
class EScrollCapture : public Exception {
 public:
  using Exception::Exception;
};

// The pages stacked top to bottom, each framed by borderWidth pixels (below 0: none) of
// borderColor (0x00BBGGRR): (w + 2b) by n(h + 2b), frames of neighbouring pages touching.
// Null for no pages or a picture past the picture budget.
std::unique_ptr<TRawBMP> StitchScrollPages(const std::vector<std::unique_ptr<TRawBMP>>& pages, int borderWidth,
                                           int borderColor);

// True when the two views have the same size and differ in no more than a few pixels, as a
// blinking caret makes them.
bool ViewsAgree(const TRawBMP& a, const TRawBMP& b);

// The most pages of the size that stay within kMaxScrollPages and the picture budget once
// stitched; at least 1.
int MaxScrollPages(QSize page, int borderWidth);

// Takes the pages of the window under the pointer: mode 0 the whole window, 1 its inside
// without the border; pages 0 until the end of the document (two views that agree), else
// exactly that many (bounded by MaxScrollPages), repeating the last view past the end. The
// keyboard route presses Ctrl+Home and Page Down as the user would, only while the window has
// the focus; the other sends the same keys to the window as events. outPoint gets the
// rectangle's top-left. EScrollCapture when no window is under the pointer (the bare desktop)
// or the focus is lost, EScreenGrab when the screen cannot be read.
std::vector<std::unique_ptr<TRawBMP>> TakeScrollPages(int mode, int pages, bool useScrollMessages, QPoint& outPoint,
                                                      int borderWidth);

}  // namespace ravelo
