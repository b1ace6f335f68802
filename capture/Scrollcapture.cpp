#include "capture/Scrollcapture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <cstring>
#include <span>
#include <thread>
#include <utility>

#include "capture/Screengrabber.h"
#include "capture/Scrollviews.h"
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
const SyntheticKey kLineDown[] = {SyntheticKey::kDown};
// Lines stepped back when the last wheel notch went past the start view.
constexpr int kMaxRestoreLines = 64;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One scrolling capture's target and the way input reaches it.
class TScrollSession {
 public:
  TScrollSession(platform::WindowId control, platform::WindowId top, QRect rect, bool useScrollMessages)
      : input_(platform::CurrentServices().Input()),
        route_(useScrollMessages ? platform::InputRoute::kWindowEvents : platform::InputRoute::kUserInput),
        control_(control),
        target_(useScrollMessages ? control : top),
        rect_(rect) {}

  // Clicks the control where the user clicked, so that the keys go to it and not to whichever
  // control of the window had the focus (controls drawn by the toolkit have no window of their
  // own: the point is what tells them apart). Only on the keyboard route.
  void ClickIntoControl(QPoint at) {
    if (route_ != platform::InputRoute::kUserInput) return;
    if (!input_.Click(control_, at))
      throw EScrollCapture(Translate("Messages.ScrollPuntoCoperto",
                                     "Il punto cliccato non è più nella finestra da catturare: cattura annullata."));
  }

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
  platform::WindowId control_;
  platform::WindowId target_;
  QRect rect_;
};

// Brings the window back to the start view: from the top by whole pages to the page the start
// view begins in, then notch by notch with the wheel until the view reaches it; a notch that
// goes past it (the wheel's steps do not land on it) is taken back line by line with the Up
// key, as far as the program scrolls with it, and when the last line went past it the other way
// and the view before it was nearer, one line down again. Rows that stand still while the window scrolls
// (a title, tool bars) are left out of the match.
void RestoreStartView(TScrollSession& session, const TRawBMP& start,
                      const std::vector<std::unique_ptr<TRawBMP>>& pages, std::unique_ptr<TRawBMP> view) {
  if (ViewsAgree(*view, start)) return;
  std::vector<TViewRows> rows;
  for (const auto& page : pages) rows.emplace_back(*page);
  const std::vector<bool> fixed = FixedRows(rows);
  const TViewRows wanted(start);
  std::size_t page = 0;
  std::optional<int> offset;
  for (; page < rows.size() && !offset; ++page) offset = OffsetInPage(rows[page], wanted, fixed);
  if (!offset) return;  // the start lies past the pages taken
  --page;
  view = session.Press(kToTop, *view);
  for (std::size_t i = page; i > 0; --i) view = session.Press(kPageDown, *view);
  const auto reached = [&](const TRawBMP& at) { return OffsetInPage(rows[page], TViewRows(at), fixed); };
  std::optional<int> at = reached(*view);
  for (int notch = 0; notch < kMaxRestoreNotches && !ViewsAgree(*view, start) && at && *at < *offset; ++notch) {
    auto next = session.Wheel(*view);
    if (ViewsAgree(*next, *view)) return;  // the end of the document
    view = std::move(next);
    at = reached(*view);
  }
  std::optional<int> before;
  for (int line = 0; line < kMaxRestoreLines && !ViewsAgree(*view, start) && at && *at > *offset; ++line) {
    auto next = session.Press(kLineUp, *view);
    if (ViewsAgree(*next, *view)) return;  // the program does not scroll with the key
    view = std::move(next);
    before = std::exchange(at, reached(*view));
  }
  if (before && at && *at < *offset && *before - *offset < *offset - *at) session.Press(kLineDown, *view);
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

int MaxScrollPages(QSize page, int borderWidth) {
  const std::int64_t border = std::max(borderWidth, 0);
  const std::int64_t pagePixels = (page.width() + 2 * border) * (page.height() + 2 * border);
  if (pagePixels <= 0) return kMaxScrollPages;
  return static_cast<int>(std::clamp<std::int64_t>(kMaxFilePixels / pagePixels, 1, kMaxScrollPages));
}

TScrollPages TakeScrollPages(int mode, int pages, bool useScrollMessages, QPoint& outPoint, int borderWidth) {
  platform::WindowSource& windows = platform::CurrentServices().Windows();
  const auto pointer = windows.PointerPosition();
  const platform::WindowId control = pointer ? windows.DeepestWindowAt(*pointer) : 0;
  const platform::WindowId top = pointer ? windows.TopLevelWindowAt(*pointer) : 0;
  const auto rect = control ? (mode == 1 ? windows.ClientRect(control) : windows.WindowRect(control)) : std::nullopt;
  if (!rect || rect->isEmpty())
    throw EScrollCapture(Translate("Messages.ScrollNessunaFinestra",
                                   "Nel punto cliccato non c'è una finestra da scorrere: cattura annullata."));
  outPoint = rect->topLeft();
  windows.ActivateWindow(top);
  TScrollSession session(control, top, *rect, useScrollMessages);
  session.WaitForFocus();
  session.ClickIntoControl(*pointer);

  const int most = MaxScrollPages(rect->size(), borderWidth);
  const bool untilTheEnd = pages <= 0;
  const int wanted = untilTheEnd ? most : std::min(pages, most);
  const auto start = session.HoldStill(session.Grab());
  TScrollPages result;
  auto& taken = result.pages;
  taken.push_back(session.Press(kToTop, *start));
  while (static_cast<int>(taken.size()) < wanted) {
    auto next = session.Press(kPageDown, *taken.back());
    const PageKeyOutcome outcome = JudgePageKey(taken, *next);
    if (outcome == PageKeyOutcome::kNothingMoved && untilTheEnd) break;
    // Past pages that did scroll, a change in place is the last move of the document's end.
    if (outcome == PageKeyOutcome::kChangedInPlace && taken.size() > 1) break;
    if (outcome == PageKeyOutcome::kChangedInPlace || outcome == PageKeyOutcome::kCameBack) {
      result.note = TranslateFormat("Messages.ScrollNonScorre",
                                    "La finestra non scorre con il tasto Pag giù: catturata fino alla pagina {0}",
                                    {std::to_string(taken.size())});
      break;
    }
    taken.push_back(std::move(next));
  }
  // A window whose page key was typed, not obeyed, would be typed into again.
  if (!result.note.empty() && taken.size() == 1) return result;
  try {
    RestoreStartView(session, *start, taken, session.Grab());
  } catch (const EScrollCapture&) {
    // The focus went while the view was being put back: it stays where it is, the pages are taken.
  }
  return result;
}

}  // namespace ravelo
