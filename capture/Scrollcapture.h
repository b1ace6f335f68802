#pragma once

#include <QPoint>
#include <QSize>
#include <memory>
#include <string>
#include <vector>

#include "capture/Scrollviews.h"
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

// The most pages of the size that stay within kMaxScrollPages and the picture budget once
// stitched; at least 1.
int MaxScrollPages(QSize page, int borderWidth);

// The pages of a scrolling capture, and what the user is to be told of how it ended.
struct TScrollPages {
  std::vector<std::unique_ptr<TRawBMP>> pages;
  // Not empty when the window did not scroll with the page key and the capture stopped there.
  std::string note;
};

// Takes the pages of the window under the pointer: mode 0 the whole window, 1 its inside
// without the border; pages 0 until the end of the document (a page key that moves nothing),
// else exactly that many (bounded by MaxScrollPages), repeating the last view past the end.
// Either way it stops, with a note, at a page key that was typed into the window instead of
// scrolling it or that brought back an earlier page. The keyboard route first clicks the
// control at the pointer, so that it has the focus, and presses Ctrl+Home and Page Down as the
// user would, only while the window has the focus; the other sends the same keys to the
// control as events. Afterwards the view is brought back to where it was. outPoint gets the
// rectangle's top-left. EScrollCapture when no window is under the pointer (the bare desktop),
// another window covers the point by the time it is clicked or the focus is lost before the
// pages are taken; EScreenGrab when the screen cannot be read.
TScrollPages TakeScrollPages(int mode, int pages, bool useScrollMessages, QPoint& outPoint, int borderWidth);

}  // namespace ravelo
