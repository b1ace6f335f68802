#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>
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

// The capture could not go on: nothing is stored (the reason is the message).
class EScrollCapture : public Exception {
 public:
  using Exception::Exception;
};

// The user pressed Escape: nothing is stored, the view has been put back (the reason is the
// message).
class EScrollCancelled : public EScrollCapture {
 public:
  using EScrollCapture::EScrollCapture;
};

// The pages of a scrolling capture, how far the document moved between them, and what the user
// is to be told of how it ended.
struct TScrollPages {
  std::vector<std::unique_ptr<TRawBMP>> pages;
  // For each page, the rows the document moved since the page before (the first page: 0; a page
  // that shows the last view again: 0); nullopt where it is not known (the two do not overlap).
  std::vector<std::optional<int>> moves;
  // Where the document scrolls in each page, when the view told it: the rows above and below it
  // and the columns beside it stand still. nullopt: judged from the pages.
  std::optional<QRect> document;
  // Not empty when the window stopped scrolling with the page key and the capture ended there, or
  // did not scroll at all and its one page was taken.
  std::string note;
};

// The pages stacked top to bottom, each cut to what it adds (PageCuts: the rows that stand
// still above and below the document once, each row of the document once) and framed by
// borderWidth pixels (below 0: none) of borderColor (0x00BBGGRR), the frames of neighbouring
// pages touching. Columns that stand still beside the document (StillColumns: a side pane) are
// taken once, from the first page; beside the document's rows of the later pages they are of
// borderColor. Where the pages say where the document scrolls (`document`), that part scrolls and
// the rest stands still. Null for no pages or a picture past the picture budget.
std::unique_ptr<TRawBMP> StitchScrollPages(const TScrollPages& taken, int borderWidth, int borderColor);

// The most pages of the size that stay within kMaxScrollPages and the picture budget once
// stitched; at least 1.
int MaxScrollPages(QSize page, int borderWidth);

// Takes the pages of the window under the pointer: mode 0 the whole window, 1 its inside
// without the border; pages 0 until the end of the document, else exactly that many (bounded by
// MaxScrollPages), repeating the last view past the end. Where the desktop's accessibility
// interface reaches a view that scrolls at the pointer, the view is moved by its scroll bar's
// value alone: to its minimum, page by page, and back to the exact value it had, each page's
// move taken from the values; the wheel, the keys and the rest below are for programs that expose
// none. A control there whose value the wheel would change (a combo box, a spin button), as the
// program tells it, is its one page, with a note. Otherwise the view is moved by the wheel turned at
// the pointer, which reaches the control there without a click, a key or the focus: to the top
// (until it moves no further up), then page by page. Where the wheel does not move the view,
// the scroll-message route (useScrollMessages) takes the one view there is, and the keyboard
// route presses Page Up to the top and Page Down for each page, only while the window has the
// focus and to whatever control the window gives it: nothing is ever clicked. It stops, with a
// note, at a page key that was typed into the window or brought back an earlier page; a view
// that did not move at all is its one page, with a note. Afterwards the view is brought back to
// where it was (by the wheel or the keys, as many as were counted). Of a window partly off the
// screen the part on it is taken, and the note says so. outPoint gets the top-left of what is
// taken. While it runs, Escape is kept from the window and stops the capture:
// the view is put back and EScrollCancelled thrown. EScrollCapture when no window is under the
// pointer (the bare desktop), another window lies over a part of it from the start or covers
// the point later, the focus is lost or the view
// cannot be brought to its top (a key typed into the window instead of scrolling it);
// EScreenGrab when the screen cannot be read.
TScrollPages TakeScrollPages(int mode, int pages, bool useScrollMessages, QPoint& outPoint, int borderWidth);

}  // namespace ravelo
