#include "capture/Scrollcapture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <cstring>
#include <span>
#include <thread>

#include "capture/Screengrabber.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Rawrgb.h"
#include "platform/Services.h"

namespace ravelo {
namespace {

using platform::SyntheticKey;

// How long a view may take to start changing after a key before the key counts as having
// moved nothing (the end of the document), how long it has to hold still to count as settled
// (a program may draw a page in steps), how long it may go on changing, and how often it is
// looked at meanwhile.
constexpr int kChangeWaitMs = 500;
constexpr int kStillMs = 120;
constexpr int kSettleWaitMs = 3000;
constexpr int kPollMs = 15;
// How long the window may take to get the keyboard focus after it was activated.
constexpr int kFocusWaitMs = 1000;
// Wheel notches tried when the start view lies between two pages.
constexpr int kMaxRestoreNotches = 200;

const SyntheticKey kToTop[] = {SyntheticKey::kControl, SyntheticKey::kHome};
const SyntheticKey kPageDown[] = {SyntheticKey::kPageDown};
const SyntheticKey kLineUp[] = {SyntheticKey::kUp};
// Lines stepped back when the last wheel notch went past the start view.
constexpr int kMaxRestoreLines = 64;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One scrolling capture's target and the way input reaches it.
class TScrollSession {
 public:
  TScrollSession(platform::WindowId control, platform::WindowId top, QRect rect, bool useScrollMessages)
      : input_(platform::CurrentServices().Input()),
        route_(useScrollMessages ? platform::InputRoute::kWindowEvents : platform::InputRoute::kUserInput),
        target_(useScrollMessages ? control : top),
        rect_(rect) {}

  void WaitForFocus() {
    if (route_ != platform::InputRoute::kUserInput) return;
    QElapsedTimer clock;
    clock.start();
    while (!input_.HasKeyboardFocus(target_)) {
      if (clock.elapsed() > kFocusWaitMs) FocusLost();
      Pause(kPollMs);
    }
  }

  std::unique_ptr<TRawBMP> Grab() const { return GrabScreenOrThrow(rect_); }

  // The keys, then the view once it has stopped changing.
  std::unique_ptr<TRawBMP> Press(std::span<const SyntheticKey> keys, const TRawBMP& before) {
    if (!input_.PressKeys(route_, target_, keys)) FocusLost();
    return WaitForView(before);
  }

  std::unique_ptr<TRawBMP> Wheel(const TRawBMP& before) {
    if (!input_.TurnWheel(route_, target_, 1)) FocusLost();
    return WaitForView(before);
  }

 private:
  [[noreturn]] static void FocusLost() {
    throw EScrollCapture(Translate("Messages.ScrollFuocoPerso",
                                   "La finestra da catturare ha perso il fuoco: cattura interrotta."));
  }

  // Waits for the view to change from before and then to hold still; a view that does not
  // change within kChangeWaitMs is taken as it is.
  std::unique_ptr<TRawBMP> WaitForView(const TRawBMP& before) const {
    QElapsedTimer clock;
    clock.start();
    auto view = Grab();
    while (ViewsAgree(*view, before) && clock.elapsed() < kChangeWaitMs) {
      Pause(kPollMs);
      view = Grab();
    }
    return HoldStill(std::move(view));
  }

 public:
  // The view once it has held still for kStillMs (or kSettleWaitMs have passed).
  std::unique_ptr<TRawBMP> HoldStill(std::unique_ptr<TRawBMP> view) const {
    QElapsedTimer clock, still;
    clock.start();
    still.start();
    while (still.elapsed() < kStillMs && clock.elapsed() < kSettleWaitMs) {
      Pause(kPollMs);
      auto next = Grab();
      if (ViewsAgree(*next, *view)) continue;
      view = std::move(next);
      still.restart();
    }
    return view;
  }

 private:
  platform::SyntheticInput& input_;
  platform::InputRoute route_;
  platform::WindowId target_;
  QRect rect_;
};

// One hash per row of a view, top down.
std::vector<std::uint64_t> RowHashes(const TRawBMP& view) {
  std::vector<std::uint64_t> hashes(static_cast<std::size_t>(view.Height()));
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(view.Width());
  for (int y = 0; y < view.Height(); ++y) {
    const std::uint8_t* row = view.Bits() + static_cast<std::size_t>(y) * view.RowInc();
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (std::size_t i = 0; i < rowBytes; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
    hashes[static_cast<std::size_t>(y)] = hash;
  }
  return hashes;
}

// How many rows below the page's top the view starts, when the page shows the top of the view:
// rows are matched by their hashes over the overlap, which has to be at least an eighth of the
// page (so that a few blank rows alone do not decide), and a few may differ (a caret).
std::optional<int> OffsetInPage(const TRawBMP& page, const TRawBMP& view) {
  if (page.Width() != view.Width() || page.Height() != view.Height()) return std::nullopt;
  const auto rows = RowHashes(page), wanted = RowHashes(view);
  const std::size_t height = rows.size();
  for (std::size_t r = 0; r + std::max<std::size_t>(height / 8, 1) <= height; ++r) {
    std::size_t same = 0;
    for (std::size_t i = 0; r + i < height; ++i) same += rows[r + i] == wanted[i];
    if (same * 10 >= (height - r) * 9) return static_cast<int>(r);
  }
  return std::nullopt;
}

// Brings the window back to the start view: from the top by whole pages to the first page that
// shows it, then notch by notch with the wheel until the view reaches it; a notch that goes past
// it (the wheel's steps do not land on it) is taken back line by line with the Up key, as far as
// the program scrolls with it.
void RestoreStartView(TScrollSession& session, const TRawBMP& start,
                      const std::vector<std::unique_ptr<TRawBMP>>& pages, std::unique_ptr<TRawBMP> view) {
  if (ViewsAgree(*view, start)) return;
  std::size_t page = 0;
  std::optional<int> offset;
  for (; page < pages.size() && !offset; ++page) offset = OffsetInPage(*pages[page], start);
  if (!offset) return;  // the start lies past the pages taken
  --page;
  view = session.Press(kToTop, *view);
  for (std::size_t i = page; i > 0; --i) view = session.Press(kPageDown, *view);
  std::optional<int> reached = 0;
  for (int notch = 0; notch < kMaxRestoreNotches && !ViewsAgree(*view, start) && reached && *reached < *offset;
       ++notch) {
    auto next = session.Wheel(*view);
    if (ViewsAgree(*next, *view)) return;  // the end of the document
    view = std::move(next);
    reached = OffsetInPage(*pages[page], *view);
  }
  for (int line = 0; line < kMaxRestoreLines && reached && *reached > *offset; ++line) {
    auto next = session.Press(kLineUp, *view);
    if (ViewsAgree(*next, *view)) return;  // the program does not scroll with the key
    view = std::move(next);
    reached = OffsetInPage(*pages[page], *view);
  }
}

}  // namespace

std::unique_ptr<TRawBMP> StitchScrollPages(const std::vector<std::unique_ptr<TRawBMP>>& pages, int borderWidth,
                                           int borderColor) {
  if (pages.empty()) return nullptr;
  const std::int64_t border = std::max(borderWidth, 0);
  const std::int64_t pageWidth = pages.front()->Width(), pageHeight = pages.front()->Height();
  const std::int64_t width = pageWidth + 2 * border;
  const std::int64_t height = static_cast<std::int64_t>(pages.size()) * (pageHeight + 2 * border);
  if (width > kMaxFilePixels || height > kMaxFilePixels || width * height > kMaxFilePixels) return nullptr;
  auto result = std::make_unique<TRawBMP>();
  result->SetSize(static_cast<int>(width), static_cast<int>(height));
  // One row of frame colour, from which every frame pixel is copied: each pixel is written once.
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(3 * width));
  for (std::size_t x = 0; x < frame.size(); x += 3) {
    frame[x] = static_cast<std::uint8_t>(borderColor >> 16);
    frame[x + 1] = static_cast<std::uint8_t>(borderColor >> 8);
    frame[x + 2] = static_cast<std::uint8_t>(borderColor);
  }
  const std::size_t side = static_cast<std::size_t>(3 * border), inside = static_cast<std::size_t>(3 * pageWidth);
  std::int64_t y = 0;
  const auto row = [&] { return result->Bits() + (y++) * result->RowInc(); };
  for (const auto& page : pages) {
    for (std::int64_t i = 0; i < border; ++i) std::memcpy(row(), frame.data(), frame.size());
    for (std::int64_t i = 0; i < pageHeight; ++i) {
      std::uint8_t* out = row();
      std::memcpy(out, frame.data(), side);
      if (i < page->Height())
        std::memcpy(out + side, page->Bits() + i * page->RowInc(),
                    3 * static_cast<std::size_t>(std::min<std::int64_t>(page->Width(), pageWidth)));
      std::memcpy(out + side + inside, frame.data(), side);
    }
    for (std::int64_t i = 0; i < border; ++i) std::memcpy(row(), frame.data(), frame.size());
  }
  return result;
}

bool ViewsAgree(const TRawBMP& a, const TRawBMP& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  // A caret of a few pixels across a line's height blinks on and off between two looks.
  const std::int64_t allowed = std::max<std::int64_t>(64, std::int64_t{a.Width()} * a.Height() / 1000);
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(a.Width());
  std::int64_t differing = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const std::uint8_t* ra = a.Bits() + static_cast<std::size_t>(y) * a.RowInc();
    const std::uint8_t* rb = b.Bits() + static_cast<std::size_t>(y) * b.RowInc();
    if (std::memcmp(ra, rb, rowBytes) == 0) continue;
    for (std::size_t x = 0; x < rowBytes; x += 3)
      if (std::memcmp(ra + x, rb + x, 3) != 0 && ++differing > allowed) return false;
  }
  return true;
}

int MaxScrollPages(QSize page, int borderWidth) {
  const std::int64_t border = std::max(borderWidth, 0);
  const std::int64_t pagePixels = (page.width() + 2 * border) * (page.height() + 2 * border);
  if (pagePixels <= 0) return kMaxScrollPages;
  return static_cast<int>(std::clamp<std::int64_t>(kMaxFilePixels / pagePixels, 1, kMaxScrollPages));
}

std::vector<std::unique_ptr<TRawBMP>> TakeScrollPages(int mode, int pages, bool useScrollMessages, QPoint& outPoint,
                                                      int borderWidth) {
  platform::WindowSource& windows = platform::CurrentServices().Windows();
  const auto pointer = windows.PointerPosition();
  const platform::WindowId control = pointer ? windows.DeepestWindowAt(*pointer) : 0;
  const platform::WindowId top = pointer ? windows.TopLevelWindowAt(*pointer) : 0;
  const auto rect = control ? (mode == 1 ? windows.ClientRect(control) : windows.WindowRect(control)) : std::nullopt;
  if (!rect || rect->isEmpty())
    throw EScrollCapture(Translate("Messages.ScrollNessunaFinestra",
                                   "Nel punto cliccato non c'è una finestra da scorrere: cattura annullata."));
  outPoint = rect->topLeft();
  // Activated, never clicked: a click could land in another program.
  windows.ActivateWindow(top);
  TScrollSession session(control, top, *rect, useScrollMessages);
  session.WaitForFocus();

  const int most = MaxScrollPages(rect->size(), borderWidth);
  const bool untilTheEnd = pages <= 0;
  const int wanted = untilTheEnd ? most : std::min(pages, most);
  const auto start = session.HoldStill(session.Grab());
  std::vector<std::unique_ptr<TRawBMP>> taken;
  taken.push_back(session.Press(kToTop, *start));
  while (static_cast<int>(taken.size()) < wanted) {
    auto next = session.Press(kPageDown, *taken.back());
    if (untilTheEnd && ViewsAgree(*next, *taken.back())) break;
    taken.push_back(std::move(next));
  }
  RestoreStartView(session, *start, taken, session.Grab());
  return taken;
}

}  // namespace ravelo
