#include "capture/Scrollcapture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "capture/Screengrabber.h"
#include "capture/Scrollviews.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Rawrgb.h"
#include "platform/Services.h"
#include "platform/TerminalScreen.h"

namespace ravelo {
namespace {

using platform::SyntheticKey;

// How long a view may take to start changing after a key or a wheel turn before it counts as
// having moved nothing (the end of the document), how long it has to hold still to count as
// settled (a program may draw a page in steps, or glide to it), how long it may go on changing,
// and how often it is looked at meanwhile.
constexpr int kChangeWaitMs = 500;
constexpr int kStillMs = 120;
constexpr int kSettleWaitMs = 3000;
constexpr int kPollMs = 15;
// How long a view that a page move seems to have left as it was is looked at again before it
// counts as the end of the document: a loaded machine may keep a program from answering for
// longer than kChangeWaitMs.
constexpr int kLookAgainMs = 3000;
// A program that has taken long to answer a move is waited for this many times its slowest
// answer so far (at least kChangeWaitMs, at most kLookAgainMs): a loaded machine slows all its
// answers alike, and a turn up taken for the top would leave the start of the document out.
constexpr int kAnswerTimes = 4;
// Such a program also pauses longer while drawing a move: a view holds still for half its
// slowest answer (at least kStillMs, at most kMostStillMs) before it counts as settled. A view
// that is never still (a spinner) answers at once and is not waited for longer.
constexpr int kStillShareOfAnswer = 2;
constexpr int kMostStillMs = 1000;
// How long the window may take to get the keyboard focus after it was activated.
constexpr int kFocusWaitMs = 1000;
// Wheel notches turned at once: on the way to the top doubled from one up to this many, so that
// a long document is crossed in a few turns, and no more at once for a page or on the way back,
// so that a program that takes its time over each notch has settled within kSettleWaitMs.
constexpr int kMostNotchesAtOnce = 16;
// Notches, or Page Up keys, on the way to the top before the capture gives up on a view that
// keeps moving.
constexpr int kMostNotchesToTop = 5000;
constexpr int kMostPageKeysToTop = 1000;
// A page moved by the wheel overlaps the page before by a sixth of the rows that scroll, so that
// OffsetInPage finds it however many of them look alike and a notch a little longer than the
// ones before does not leave a gap.
constexpr int kOverlapShare = 6;
// The pages before a page key whose still rows are left out of matching the view after it.
constexpr std::size_t kStillPages = 4;
// Line keys pressed at most when putting the view back the rows of a Page Up that reached the top.
constexpr int kMostLineKeys = 200;
// How long a caret takes at most to blink back to how it was.
constexpr int kBlinkMs = 1600;
// A pager writes its prompt in the lowest 1 / kPromptShare of its screen.
constexpr int kPromptShare = 8;
// The turns that move the view without showing its scroll bar before the wheel stops looking for
// one: the first may have been stopped short by the top, too short for the thumb to move.
constexpr int kMostMovesWithoutABar = 2;
// Moves tried at most to learn the rows a unit of a scroll bar moves its document.
constexpr int kMostMeasures = 10;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

[[noreturn]] void NoTop() {
  throw EScrollCapture(Translate("Messages.ScrollNessunInizio",
                                 "La finestra non si lascia portare al suo inizio: cattura annullata."));
}

// What the waits for a view to hold still saw: the document moving down between two looks,
// and whether the last wait ended with the view holding still.
struct TViewWatch {
  bool scrolledDown = false;
  bool heldStill = true;
};

// One scrolling capture's target: the control under the pointer, its window, the point where
// the user clicked and the rectangle taken; the input that moves it and the views it shows.
// While it lasts, Escape is the user's and stops the capture (EScrollCancelled) instead of
// reaching the window.
class TScrollSession {
 public:
  TScrollSession(platform::WindowId control, platform::WindowId top, QPoint point, QRect rect)
      : input_(platform::CurrentServices().Input()),
        control_(control),
        pickedControl_(control),
        top_(top),
        point_(point),
        pickedPoint_(point),
        rect_(rect) {
    input_.CatchEscape(true);
  }
  ~TScrollSession() { input_.CatchEscape(false); }
  TScrollSession(const TScrollSession&) = delete;
  TScrollSession& operator=(const TScrollSession&) = delete;

  // Waits for the window to have the keyboard focus, as activating it gives; the keys go to the
  // control the window has given it to (nothing is clicked to choose another).
  void WaitForFocus() {
    QElapsedTimer clock;
    clock.start();
    while (!input_.HasKeyboardFocus(top_)) {
      if (clock.elapsed() > kFocusWaitMs) FocusLost();
      Pause(kPollMs);
      CheckEscape();
    }
  }

  // From now on Escape no longer stops anything (the view is being put back).
  void StopWatchingEscape() { watching_ = false; }
  // While deferred, Escape is kept for the next CheckEscape after it (a way the view has to go
  // to its end before the notches turned tell where it is).
  void DeferEscape(bool defer) { deferred_ = defer; }

  std::unique_ptr<TRawBMP> Grab() const { return GrabScreenOrThrow(rect_); }

  // Whether a view that agrees with the one before a key (ViewsAgree) shows the key typed: its
  // echo, a few letters in a large view, stays, where a blinking caret comes back to how it was.
  bool Typed(const TRawBMP& before, const TRawBMP& after) const {
    const auto same = [&](const TRawBMP& view) {
      const auto [first, last] = ChangedRows(before, view);
      return first == last;
    };
    if (same(after)) return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kBlinkMs) {
      Pause(kPollMs);
      CheckEscape();
      if (same(*Grab())) return false;
    }
    return true;
  }

  // EScrollCancelled once the user has pressed Escape, while it is watched.
  void CheckEscape() const {
    if (watching_ && !deferred_ && input_.EscapePressed())
      throw EScrollCancelled(Translate("Messages.ScrollAnnullata",
                                       "Cattura a scorrimento annullata con Esc: non è stato salvato niente."));
  }

  // The view after a page move that seemed to leave it as it was before, looked at again for up
  // to kLookAgainMs, then once it has stopped changing.
  std::unique_ptr<TRawBMP> LookAgainIfUnchanged(std::unique_ptr<TRawBMP> view, const TRawBMP& before) const {
    return ViewsAgree(*view, before) ? WaitForView(before, kLookAgainMs) : std::move(view);
  }

  // The key, then the view once it has stopped changing.
  std::unique_ptr<TRawBMP> Key(SyntheticKey key, const TRawBMP& before) {
    CheckEscape();
    if (!input_.PressKey(top_, key)) FocusLost();
    return WaitForView(before);
  }

  // Whether the rows in which the two views differ take in the row of the point.
  bool ChangedAtThePoint(const TRawBMP& before, const TRawBMP& after) const {
    const auto [first, last] = ChangedRows(before, after);
    const int y = point_.y() - rect_.y();
    return first <= y && y < last;
  }

  // From now on the wheel is turned on the view's scroll bar (ScrollBarPoint), where the views
  // before and after a turn that moved the document `move` rows show one in the same window:
  // the rows that pass under the point picked may bring a field there that would take the wheel.
  // False when it shows none.
  bool TurnOnTheScrollBar(const TRawBMP& before, const TRawBMP& after, int move) {
    const auto bar = ScrollBarPoint(before, after, move, point_.x() - rect_.x());
    if (!bar) return false;
    const QPoint point = rect_.topLeft() + *bar;
    platform::WindowSource& windows = platform::CurrentServices().Windows();
    if (windows.TopLevelWindowAt(point) != top_) return false;
    const platform::WindowId control = windows.DeepestWindowAt(point);
    if (!control) return false;
    control_ = control;
    point_ = point;
    return true;
  }
  // The wheel is turned at the point picked again.
  void TurnAtThePointPicked() {
    control_ = pickedControl_;
    point_ = pickedPoint_;
  }

  // The wheel turned by notches (positive: down), then the view once it has stopped changing.
  // Escape is looked at only after the turn, so that a caller that counts the notches it asks
  // for counts them turned.
  std::unique_ptr<TRawBMP> Wheel(int notches, const TRawBMP& before) {
    if (!input_.TurnWheel(control_, point_, notches)) Covered();
    return WaitForView(before);
  }

  // The view once a move still under way has gone on and held still, or `view` itself when it
  // has not changed within ChangeWaitMs.
  std::unique_ptr<TRawBMP> MoreOf(std::unique_ptr<TRawBMP> view) const {
    auto next = WaitForView(*view);
    return ViewsAgree(*next, *view) ? std::move(view) : std::move(next);
  }

  // The view after a move that did not come from our input and is known to have moved it, once
  // it has stopped changing: a loaded machine may keep the program from drawing it for a while.
  std::unique_ptr<TRawBMP> AfterMove(const TRawBMP& before) const { return WaitForView(before, kLookAgainMs); }

  // The view once it has held still for StillMs (or kSettleWaitMs have passed).
  std::unique_ptr<TRawBMP> HoldStill(std::unique_ptr<TRawBMP> view) const {
    QElapsedTimer clock, still;
    clock.start();
    still.start();
    while (still.elapsed() < StillMs() && clock.elapsed() < kSettleWaitMs) {
      Pause(kPollMs);
      CheckEscape();
      auto next = Grab();
      if (ViewsAgree(*next, *view)) continue;
      if (watch_ && !watch_->scrolledDown) {
        const std::optional<int> move = MoveBetween(*view, *next);
        watch_->scrolledDown = move && *move > 0;
      }
      view = std::move(next);
      still.restart();
    }
    if (watch_) watch_->heldStill = still.elapsed() >= StillMs();
    return view;
  }

  // While set, the waits for a view to hold still tell it what they saw.
  void Watch(TViewWatch* watch) { watch_ = watch; }

 private:
  [[noreturn]] static void FocusLost() {
    throw EScrollCapture(Translate("Messages.ScrollFuocoPerso",
                                   "La finestra da catturare ha perso il fuoco: cattura interrotta."));
  }
  [[noreturn]] static void Covered() {
    throw EScrollCapture(Translate("Messages.ScrollPuntoCoperto",
                                   "Il punto cliccato non è più nella finestra da catturare: cattura annullata."));
  }

  // Waits for the view to change from before and then to hold still; a view that does not
  // change within changeWaitMs (none: ChangeWaitMs) is taken as it is.
  std::unique_ptr<TRawBMP> WaitForView(const TRawBMP& before, std::optional<int> changeWaitMs = std::nullopt) const {
    const qint64 limit = changeWaitMs.value_or(ChangeWaitMs());
    QElapsedTimer clock;
    clock.start();
    auto view = Grab();
    while (ViewsAgree(*view, before) && clock.elapsed() < limit) {
      Pause(kPollMs);
      CheckEscape();
      view = Grab();
    }
    if (!ViewsAgree(*view, before)) slowestAnswerMs_ = std::max(slowestAnswerMs_, clock.elapsed());
    return HoldStill(std::move(view));
  }

  // How long a move that changes nothing is waited for, and how long a view has to hold still,
  // after the slowest answer so far.
  qint64 ChangeWaitMs() const {
    return std::clamp<qint64>(kAnswerTimes * slowestAnswerMs_, kChangeWaitMs, kLookAgainMs);
  }
  qint64 StillMs() const {
    return std::clamp<qint64>(slowestAnswerMs_ / kStillShareOfAnswer, kStillMs, kMostStillMs);
  }

  platform::SyntheticInput& input_;
  // Where the wheel is turned: at first the point picked, later the view's scroll bar.
  platform::WindowId control_;
  platform::WindowId pickedControl_;
  platform::WindowId top_;
  QPoint point_;
  QPoint pickedPoint_;
  QRect rect_;
  bool watching_ = true;
  bool deferred_ = false;
  // The longest a move has taken to change the view.
  mutable qint64 slowestAnswerMs_ = 0;
  TViewWatch* watch_ = nullptr;
};

// Watches the session's waits while it lasts.
class TWatching {
 public:
  TWatching(TScrollSession& session, TViewWatch& watch) : session_(session) { session_.Watch(&watch); }
  ~TWatching() { session_.Watch(nullptr); }
  TWatching(const TWatching&) = delete;
  TWatching& operator=(const TWatching&) = delete;

 private:
  TScrollSession& session_;
};

// Keeps Escape for later while it lives, then stops the capture if it was pressed meanwhile.
class TEscapeDeferred {
 public:
  explicit TEscapeDeferred(TScrollSession& session) : session_(session) { session_.DeferEscape(true); }
  ~TEscapeDeferred() { session_.DeferEscape(false); }
  TEscapeDeferred(const TEscapeDeferred&) = delete;
  TEscapeDeferred& operator=(const TEscapeDeferred&) = delete;
  void Check() {
    session_.DeferEscape(false);
    session_.CheckEscape();
  }

 private:
  TScrollSession& session_;
};

// A page after the last one: the view, what the move did and how far the document moved.
struct TPageStep {
  std::unique_ptr<TRawBMP> view;
  MoveOutcome outcome = MoveOutcome::kScrolled;
  std::optional<int> move;
};

// Moves the view with the wheel: the way for every control that scrolls under the wheel.
class TWheelScroller {
 public:
  explicit TWheelScroller(TScrollSession& session) : session_(session) {}

  // Whether the wheel scrolls the view: a notch up, else (at the top already) a notch down. A
  // notch that changed the view only in place (a value under the pointer, however few its
  // pixels) is turned back, and the wheel and the keys are used no more (ChangedAValue).
  // `view` is the view after the trial. Escape stops the capture only once the trial is over,
  // as a trial cut short would no longer tell where the view is.
  bool Scrolls(std::unique_ptr<TRawBMP>& view) {
    TEscapeDeferred escape(session_);
    const bool scrolls = TryNotch(view);
    escape.Check();
    return scrolls;
  }

  // The trial of Scrolls. A view that changed without the document moving a measurable way
  // did not scroll: a field took the notch (it may take the focus, too, which shows elsewhere).
  bool TryNotch(std::unique_ptr<TRawBMP>& view) {
    for (const int notch : {-1, 1}) {
      auto next = Turn(notch, *view);
      const std::unique_ptr<TRawBMP>* before = &view;
      const MoveOutcome outcome = JudgeMove(std::span(before, 1), *next);
      // A wheel changes a value where it turns; a program's own change (a clock) lies elsewhere.
      const bool atThePoint = session_.ChangedAtThePoint(*view, *next);
      if (outcome == MoveOutcome::kNothingMoved && !(atThePoint && session_.Typed(*view, *next))) {
        turned_ -= notch;  // it moved nothing: the view is where it was
        if (notch < 0) topTurned_ = turned_;
        continue;
      }
      const std::optional<int> move = outcome == MoveOutcome::kScrolled ? MoveBetween(*view, *next) : std::nullopt;
      // A document that moved changes most rows, though something beside it that changes too
      // (a spinner) may keep the move from being measured; a field that took the notch changes
      // its own rows and those of the field it took the focus from.
      const bool scrolled = outcome == MoveOutcome::kScrolled && (move ? *move != 0 : MostRowsDiffer(*view, *next));
      if (!scrolled) {
        view = Turn(-notch, *next);
        changedAValue_ = atThePoint;
        return false;
      }
      if (move) Learn(*view, *next, std::abs(*move), 1);
      if (notch < 0) start_ = std::move(view);
      view = std::move(next);
      return true;
    }
    return false;
  }

  // Turns the wheel up until the view moves no further (a spinner or a blinking field may still
  // change a narrow band of it). The first time, it also learns how many notches down from the
  // top the start lies (Restore). On that first way up, a turn that moves nothing right after
  // one that moved the view by all its notches is looked at again for a program slow to answer,
  // as on the way down, unless the trial's notch found the top there: taken for the top, it
  // would leave the start of the document out, and the late move would bring it in among the
  // pages.
  std::unique_ptr<TRawBMP> ToTop(std::unique_ptr<TRawBMP> view) {
    const bool learning = !topReached_;
    // While learning, no turn goes further than a page, so that each turn's view is checked for
    // all its notches (Turn) and the anchor lies where the notches counted say.
    const int most = learning && rowsPerNotch_ > 0 ? std::clamp(NotchesFrom(0), 1, kMostNotchesAtOnce) : kMostNotchesAtOnce;
    TEscapeDeferred escape(session_);
    // On the first way up only up moves are ours: a view seen moving down moves by itself.
    TViewWatch watch;
    std::optional<TWatching> watching;
    if (learning) watching.emplace(session_, watch);
    // The way up follows the trial's notch up, which moved the view by a notch.
    bool wholeTurnBefore = true;
    for (int notches = 1;; notches = seeking_ ? 1 : std::min(2 * notches, most)) {
      const int before = turned_;
      auto next = Turn(-notches, *view);
      if (watch.scrolledDown) NoTop();
      MoveOutcome outcome = JudgeMove(std::span(&view, 1), *next);
      if (outcome == MoveOutcome::kNothingMoved && learning && wholeTurnBefore && topTurned_ != before) {
        next = session_.LookAgainIfUnchanged(std::move(next), *view);
        outcome = JudgeMove(std::span(&view, 1), *next);
      }
      if (outcome == MoveOutcome::kNothingMoved || outcome == MoveOutcome::kChangedInPlace) {
        topReached_ = true;
        start_.reset();
        escape.Check();
        return next;
      }
      // A view back at or below where the wheel began to turn it up went there by itself (a
      // terminal following its program's output, a log kept at its last line): it never stays
      // at its top.
      if (start_)
        if (const std::optional<int> fromStart = MoveBetween(*start_, *next); fromStart && *fromStart >= 0) NoTop();
      const std::optional<int> moved = MoveBetween(*view, *next);
      wholeTurnBefore = !moved || AllItsNotches(-*moved, notches);
      // Every turn but the last that moved the view moved it by all its notches: the view
      // before the last lies between 1 and its notches below the top.
      if (learning) {
        anchor_ = std::move(view);
        anchorTurned_ = before;
        anchorReach_ = notches;
      }
      view = std::move(next);
      if (std::abs(turned_) > kMostNotchesToTop) NoTop();
    }
  }

  // Turns the wheel down by as many notches as keep the new view overlapping the last page: one
  // notch at first, to learn how far a notch goes, then as many as make up a page, at most
  // kMostNotchesAtOnce at a time. When they go too far (the new view no longer overlaps), they
  // are turned back and half as many tried. A turn that moves nothing is looked at again for a
  // program slow to answer, unless the turn before came up short of its notches: the end stopped
  // it, and the end once seen is not turned against again.
  TPageStep NextPage(const std::vector<std::unique_ptr<TRawBMP>>& taken) {
    if (endReached_) return {session_.Grab(), MoveOutcome::kNothingMoved, 0};
    const TRawBMP& last = *taken.back();
    std::unique_ptr<TRawBMP> reached;  // the furthest view so far that overlaps the last page
    int moved = 0;
    bool cameUpShort = false;
    for (int notches = seeking_ ? 1 : std::clamp(NotchesFrom(0), 1, kMostNotchesAtOnce); notches > 0;) {
      const TRawBMP& from = reached ? *reached : last;
      auto next = Turn(notches, from);
      if (!cameUpShort) next = session_.LookAgainIfUnchanged(std::move(next), from);
      if (ViewsAgree(*next, from)) {
        endReached_ = true;
        break;
      }
      const std::optional<int> move = MoveBetween(last, *next);
      if (move && *move > moved) {
        Learn(last, *next, *move - moved, notches);
        cameUpShort = !AllItsNotches(*move - moved, notches);
        moved = *move;
        reached = std::move(next);
        notches = seeking_ ? 1 : std::min(NotchesFrom(moved), kMostNotchesAtOnce);
      } else if (notches > 1) {
        Turn(-notches, *next);
        notches /= 2;
      } else if (reached) {
        Turn(-1, *next);
        break;
      } else {
        // One notch goes further than a page, or the view changed without scrolling.
        const MoveOutcome outcome = JudgeMove(taken, *next);
        return {std::move(next), outcome, std::nullopt};
      }
    }
    if (!reached) return {session_.Grab(), MoveOutcome::kNothingMoved, 0};
    return {std::move(reached), MoveOutcome::kScrolled, moved};
  }

  // Brings the view back to the start by the notches counted, not by matching what the views
  // show across the document (lines that look alike match at the wrong place): from the top,
  // which no notch can overshoot, down to the notch nearest the view the way up passed last
  // before the top, then by the notches turned from there. Before the top was reached, the
  // notches turned so far are turned back.
  void Restore(std::unique_ptr<TRawBMP> view, const TRawBMP& start) {
    if (!topReached_) {
      TurnBy(-turned_, std::move(view));
      return;
    }
    view = ToTop(std::move(view));
    if (anchor_) view = NearAnchor(std::move(view));
    ToTheEnd(TurnBy(-anchorTurned_, std::move(view)), start);
  }

  // Whether the wheel has moved the view since the start.
  bool Turned() const { return turned_ != 0 || topReached_; }

  // Whether the trial's notch changed a value at the point (Scrolls): a key would change the
  // field with the focus as well.
  bool ChangedAValue() const { return changedAValue_; }

 private:
  // The wheel turned, counted in turned_.
  std::unique_ptr<TRawBMP> Turn(int notches, const TRawBMP& before) {
    session_.CheckEscape();
    turned_ += notches;
    auto view = AllNotches(session_.Wheel(notches, before), before, notches);
    return seeking_ ? SeekTheBar(notches, before, std::move(view)) : std::move(view);
  }

  // While the wheel is turned at the point picked, the rows that pass under it may bring a field
  // there that would take the next turn. Each turn is a notch (ToTop, NextPage) until the views
  // before and after one that moved the document show its scroll bar (TurnOnTheScrollBar); from
  // then on the wheel is turned on the bar, where a notch back there moves the view back as far
  // as the turn moved it (the bar of a toolkit that leaves the wheel to the view is not turned).
  // A view that moved twice and showed no bar has none to find: a terminal, a document so long
  // that a notch moves the thumb by less than a pixel. `after` is the view after
  // the turn, turned back and again on the bar.
  std::unique_ptr<TRawBMP> SeekTheBar(int notches, const TRawBMP& before, std::unique_ptr<TRawBMP> after) {
    const std::optional<int> move = MoveBetween(before, *after);
    if (!move || *move == 0) return after;
    if (!session_.TurnOnTheScrollBar(before, *after, *move)) {
      if (++movesWithoutABar_ >= kMostMovesWithoutABar) seeking_ = false;
      return after;
    }
    seeking_ = false;
    auto back = Turn(-notches, *after);
    const std::optional<int> moved = MoveBetween(*after, *back);
    if (moved == -*move) return Turn(notches, *back);
    if (moved == 0) turned_ += notches;  // the bar did not take the turn: the view is where it was
    session_.TurnAtThePointPicked();
    return back;
  }

  // A busy program may draw a turn notch by notch and pause between them for longer than a view
  // has to hold still. A view that moved by less than the notches turned is looked at again until
  // it moves no further (the top or the end stops a turn short for good), so that a view the
  // rest of the turn has yet to move is never taken for where the notches counted left it.
  std::unique_ptr<TRawBMP> AllNotches(std::unique_ptr<TRawBMP> view, const TRawBMP& before, int notches) {
    const double expected = std::abs(notches) * rowsPerNotch_;
    for (;;) {
      const std::optional<int> move = MoveBetween(before, *view);
      if (!move || *move == 0 || std::abs(*move) > expected - rowsPerNotch_ / 2) return view;
      const TRawBMP* shown = view.get();
      view = session_.MoreOf(std::move(view));
      if (view.get() == shown) return view;
    }
  }

  std::unique_ptr<TRawBMP> TurnBy(int notches, std::unique_ptr<TRawBMP> view) {
    while (notches != 0) {
      const int turn = std::clamp(notches, -kMostNotchesAtOnce, kMostNotchesAtOnce);
      view = Turn(turn, *view);
      notches -= turn;
    }
    return view;
  }

  // A start at the end of the document (a terminal's prompt) may lie less than a notch below the
  // notch nearest it from the top, where the end stops one notch more: that notch is kept when it
  // shows the start. Else it is turned back, unless the end stopped it short of a whole notch
  // (the view is then within a notch of the start, and a notch back would leave it further).
  void ToTheEnd(std::unique_ptr<TRawBMP> view, const TRawBMP& start) {
    if (ViewsAgree(*view, start)) return;
    const std::optional<int> below = MoveBetween(*view, start);  // the rows the start lies further down
    if (!below || *below <= 0) return;
    auto further = Turn(1, *view);
    if (ViewsAgree(*further, start)) return;
    const std::optional<int> moved = MoveBetween(*view, *further);
    if (!moved || *moved + 1 >= rowsPerNotch_) Turn(-1, *further);
  }

  // From the top, notch by notch to the view that shows the anchor, or the nearer of the two it
  // lies between (a notch from the top need not land where one from the start did): at most
  // anchorReach_ notches, each compared with the anchor within a notch only.
  std::unique_ptr<TRawBMP> NearAnchor(std::unique_ptr<TRawBMP> view) {
    for (int i = 0; i < anchorReach_ && !SameView(*view, *anchor_); ++i) {
      const std::optional<int> before = MoveBetween(*view, *anchor_);  // rows the anchor lies below
      auto next = Turn(1, *view);
      const std::optional<int> after = MoveBetween(*next, *anchor_);
      if (after && *after <= 0) return before && *before < -*after ? Turn(-1, *next) : std::move(next);
      view = std::move(next);
    }
    return view;
  }

  // The two views show the same, row by row, but for a caret.
  static bool SameView(const TRawBMP& a, const TRawBMP& b) {
    const TRawBMP* views[] = {&a, &b};
    const std::vector<bool> fixed = FixedRows(views);
    return std::all_of(fixed.begin(), fixed.end(), [](bool same) { return same; });
  }

  // Whether a turn of `notches` moved the view `rows` rows, all its notches' worth, not stopped
  // short by the top or the end.
  bool AllItsNotches(int rows, int notches) const { return rows >= (notches - 0.5) * rowsPerNotch_; }

  // The notches that bring the view from `moved` rows below the last page as near to a page
  // below it as it may go; 1 while the length of a notch is not known, 0 when not one more fits.
  int NotchesFrom(int moved) const {
    if (rowsPerNotch_ <= 0) return 1;
    const int target = documentRows_ - documentRows_ / kOverlapShare;
    return static_cast<int>((target - moved) / rowsPerNotch_);
  }

  // The rows that scroll (from the first move seen) and the rows a notch moves them: the most
  // seen, as a move that ends at the top or the end of the document is shorter.
  void Learn(const TRawBMP& before, const TRawBMP& after, int rows, int notches) {
    if (documentRows_ == 0) {
      const TRawBMP* views[] = {&before, &after};
      const TStillBands bands = StillBands(views);
      documentRows_ = before.Height() - bands.top - bands.bottom;
    }
    rowsPerNotch_ = std::max(rowsPerNotch_, static_cast<double>(rows) / notches);
  }

  TScrollSession& session_;
  int documentRows_ = 0;
  double rowsPerNotch_ = 0;
  // Notches turned since the start (positive: down); whether the top has been reached, and the
  // view the way up passed last before it (none: the start was at the top), at most anchorReach_
  // notches below the top and anchorTurned_ notches turned from the start.
  int turned_ = 0;
  bool topReached_ = false;
  std::unique_ptr<TRawBMP> anchor_;
  // The view before the first notch up, while the way to the top is not yet over.
  std::unique_ptr<TRawBMP> start_;
  int anchorTurned_ = 0;
  int anchorReach_ = 0;
  bool changedAValue_ = false;
  bool endReached_ = false;
  // turned_ at the top, when the trial's notch up found the view there.
  std::optional<int> topTurned_;
  // Whether the wheel is still turned at the point picked, a notch at a time (SeekTheBar), and
  // the turns that moved the view meanwhile without showing a bar.
  bool seeking_ = true;
  int movesWithoutABar_ = 0;
};

// Moves the view with the keys, for a control that the wheel does not move: Page Up until the
// view moves no further up, Page Down for each page. The view is put back by the keys counted on
// the way up, not by matching what the views show (lines that look alike match at the wrong
// place): as many Page Down from the top as the Page Up that went a whole page, then line keys
// for the rows of the one that stopped at the top.
class TKeyScroller {
 public:
  explicit TKeyScroller(TScrollSession& session) : session_(session) {}

  // A key that changes the view only in place may be a pager's prompt giving way (a file's name
  // to a colon) at the top: one more key that changes nothing tells it from a key typed.
  std::unique_ptr<TRawBMP> ToTop(std::unique_ptr<TRawBMP> view) {
    const bool counting = !topReached_;
    for (int keys = 0;; ++keys) {
      // Escape stops the capture once the key is counted.
      TEscapeDeferred escape(session_);
      auto next = session_.Key(SyntheticKey::kPageUp, *view);
      MoveOutcome outcome = Judge(std::span(&view, 1), *next);
      if (outcome == MoveOutcome::kChangedInPlace && keys == 0) {
        // Typed elsewhere (at a shell's caret), the key is not followed by another.
        if (!InThePromptsRows(*view, *next)) NoTop();
        auto again = session_.Key(SyntheticKey::kPageUp, *next);
        if (!ViewsAgree(*again, *next) || session_.Typed(*next, *again)) NoTop();
        next = std::move(again);
        outcome = MoveOutcome::kNothingMoved;
      }
      if (outcome == MoveOutcome::kNothingMoved) {
        topReached_ = true;
        escape.Check();
        return next;
      }
      if (outcome == MoveOutcome::kChangedInPlace || keys > kMostPageKeysToTop) NoTop();
      if (counting) {
        // A pager's prompt changes with the key (its file's name gives way to a colon), as it
        // does on the way down.
        const std::optional<int> rows = MoveBetween(*next, *view, {}, true);
        if (upKeys_++ == 0) firstUpRows_ = rows;
        lastUpRows_ = rows;
      }
      view = std::move(next);
      escape.Check();
    }
  }

  // The rows above and below the document that stood still in the last pages past the first are
  // left out of the match: a pager names its file below the first page and its end below the
  // last, which a page that overlaps the one before only a little could not be matched across.
  // So are an editor's ruler and cursor line, which change with every page key. A key that
  // moves nothing is looked at again for a program slow to answer, unless the page before moved
  // less than the longest: the end stopped it.
  TPageStep NextPage(const std::vector<std::unique_ptr<TRawBMP>>& taken) {
    auto next = session_.Key(SyntheticKey::kPageDown, *taken.back());
    if (!cameUpShort_) next = session_.LookAgainIfUnchanged(std::move(next), *taken.back());
    const MoveOutcome outcome = Judge(taken, *next);
    std::vector<const TRawBMP*> last;
    for (std::size_t i = std::max<std::size_t>(1, taken.size() - std::min(taken.size(), kStillPages)); i < taken.size(); ++i)
      last.push_back(taken[i].get());
    const std::optional<int> move = MoveBetween(*taken.back(), *next, StillBands(last), true);
    // A page that leaves nothing of the one before to match moved a whole view.
    const int rows = move.value_or(next->Height());
    cameUpShort_ = rows > 0 && rows < longestPageRows_;
    longestPageRows_ = std::max(longestPageRows_, rows);
    return {std::move(next), outcome, move};
  }

  // Whether a key moved the view on the way to its top.
  bool MovedUp() const { return upKeys_ > 0; }

  // Back by the keys counted: from the top when it was reached, else from where the way up
  // stopped (every key so far went a whole page).
  void Restore(std::unique_ptr<TRawBMP> view) {
    int pages = upKeys_;
    std::optional<int> rows;
    if (topReached_) {
      view = ToTop(std::move(view));
      // The last key stopped short of a whole page (the only one may have, too).
      if (lastUpRows_ && (upKeys_ == 1 || !firstUpRows_ || *lastUpRows_ < *firstUpRows_)) {
        --pages;
        rows = lastUpRows_;
      }
    }
    for (int page = 0; page < pages; ++page) view = session_.Key(SyntheticKey::kPageDown, *view);
    if (rows) LinesDown(*rows, std::move(view));
  }

 private:
  // JudgeMove, with a key's echo too small to count beside the view told from a caret's blink.
  MoveOutcome Judge(std::span<const std::unique_ptr<TRawBMP>> taken, const TRawBMP& next) const {
    const MoveOutcome outcome = JudgeMove(taken, next);
    if (outcome == MoveOutcome::kNothingMoved && session_.Typed(*taken.back(), next)) return MoveOutcome::kChangedInPlace;
    return outcome;
  }

  // The view changed only in its lowest rows, where a pager writes its prompt.
  static bool InThePromptsRows(const TRawBMP& before, const TRawBMP& after) {
    return ChangedRows(before, after).first * kPromptShare >= (kPromptShare - 1) * before.Height();
  }

  // Down a line at a time for `rows` rows, each line measured; a line that would go further past
  // them than it leaves short of them is taken back.
  void LinesDown(int rows, std::unique_ptr<TRawBMP> view) {
    int moved = 0;
    for (int i = 0; i < kMostLineKeys && moved < rows; ++i) {
      auto next = session_.Key(SyntheticKey::kDown, *view);
      const std::optional<int> line = MoveBetween(*view, *next);
      if (!line || *line <= 0) return;
      if (moved + *line - rows > rows - moved) {
        session_.Key(SyntheticKey::kUp, *next);
        return;
      }
      moved += *line;
      view = std::move(next);
    }
  }

  TScrollSession& session_;
  // Page Up keys that moved the view on the way to the top, and the rows the first and the last
  // of them moved it (nullopt: a whole page that left nothing of the view before); whether the
  // top was reached.
  int upKeys_ = 0;
  std::optional<int> firstUpRows_, lastUpRows_;
  bool topReached_ = false;
  // The most rows a page key has moved the view down, and whether the last moved it fewer.
  int longestPageRows_ = 0;
  bool cameUpShort_ = false;
};

// Moves the view by its scroll bar's value, through the desktop's accessibility interface: no
// key, no wheel and no click reaches the program, so nothing but the view changes. How far each
// page moved is taken from the values, at the rows one unit of the bar moves the document; that
// is measured once, with the program's smallest move, inside the part of the view the document
// scrolls through (a still pane, a clock or a window on top elsewhere cannot fool it); a page's
// move is matched there too, but only within a unit of what the values say.
class TValueScroller {
 public:
  // `shown`: the part of the window on the screen, the only part that can be read.
  TValueScroller(TScrollSession& session, platform::ScrollableView& view, platform::ScrollBarValue start, QRect shown)
      : session_(session), view_(view), start_(start), current_(start.value), document_(view.DocumentRect() & shown) {}

  std::unique_ptr<TRawBMP> ToTop(std::unique_ptr<TRawBMP> view) {
    rowsPerUnit_ = Measure(view);
    if (current_ != start_.minimum) view = MoveTo(start_.minimum, *view);
    return view;
  }

  // A page further down, overlapping the last one by a unit.
  TPageStep NextPage(const std::vector<std::unique_ptr<TRawBMP>>& taken) {
    session_.CheckEscape();
    const double from = current_;
    const double page = std::max(1.0, std::floor(document_.height() / rowsPerUnit_) - 1);
    const double maximum = Read().maximum;
    const double to = std::min(from + page, maximum);
    if (to <= from) return {session_.Grab(), MoveOutcome::kNothingMoved, 0};
    const auto before = GrabScreenOrThrow(document_);
    auto view = MoveTo(to, *taken.back());
    if (current_ <= from) return {std::move(view), MoveOutcome::kNothingMoved, 0};
    // A margin above the first line, or an end that is not a whole unit further, makes a move
    // differ from the units by less than one: the document's rows matched within that.
    int rows = static_cast<int>(std::lround((current_ - from) * rowsPerUnit_));
    if (const auto matched = MoveBetween(*before, *GrabScreenOrThrow(document_));
        matched && *matched > 0 && std::abs(*matched - rows) < rowsPerUnit_)
      rows = *matched;
    return {std::move(view), MoveOutcome::kScrolled, rows};
  }

  // Back to the exact value the bar had, waited for until the bar holds it.
  void Restore() {
    if (current_ == start_.value || !view_.SetValue(start_.value)) return;
    QElapsedTimer clock;
    clock.start();
    for (auto now = view_.Read(); now && now->value != start_.value && clock.elapsed() < kSettleWaitMs; now = view_.Read())
      Pause(kPollMs);
  }

 private:
  platform::ScrollBarValue Read() {
    const auto value = view_.Read();
    if (!value) Gone();
    return *value;
  }
  [[noreturn]] static void Gone() {
    throw EScrollCapture(Translate("Messages.ScrollVistaPersa",
                                   "La vista da catturare non risponde più: cattura interrotta."));
  }

  // The view once the bar is at the value (as near as the program lets it).
  std::unique_ptr<TRawBMP> MoveTo(double value, const TRawBMP& before) {
    if (!view_.SetValue(value)) Gone();
    const double was = current_;
    current_ = Landed(value, was);
    return current_ == was ? session_.HoldStill(session_.Grab()) : session_.AfterMove(before);
  }

  // The bar's value once a move of it from `was` to `value` has been answered. A program may
  // answer the call before its view gets there (a page that moves once it runs a script), so a
  // bar still at `was` is looked at again for a while. One that stays there after a move of a
  // unit or more short of its maximum did not move in time: taken for a move that reached
  // nothing, it would end the document there, or start it at a page that is not its top.
  // (A program may report a maximum that its view stops short of.)
  double Landed(double value, double was) {
    double now = Read().value;
    if (now != was || std::abs(value - was) < 1) return now;
    QElapsedTimer clock;
    clock.start();
    while (now == was && clock.elapsed() < kLookAgainMs) {
      Pause(kPollMs);
      session_.CheckEscape();
      now = Read().value;
    }
    if (now == was && value < Read().maximum) Gone();
    return now;
  }

  // The rows one unit of the bar moves the document: the smallest move (one unit where the
  // program gives none) made down from where the view is, but a unit away from the top (a margin
  // above the first line makes the first move longer) and from the end (which need not lie a
  // whole unit further), doubled while it moves nothing and halved while it goes further than the
  // document shows.
  // One row where it cannot be told.
  double Measure(std::unique_ptr<TRawBMP>& view) {
    const double range = start_.maximum - start_.minimum;
    double units = std::min(start_.step > 0 ? start_.step : 1.0, range);
    double base = range >= 3 * units ? std::clamp(current_, start_.minimum + units, start_.maximum - 2 * units)
                                     : start_.minimum;
    // A program that draws its view at whole pixels (GTK, whose step is a tenth of a page) moves
    // a fractional step by a rounded number of rows, and that error would grow with each page:
    // measured between whole values, the move is exact.
    if (units >= 1 && std::floor(start_.minimum) == start_.minimum) {
      units = std::min(std::ceil(units), std::floor(range));
      base = std::clamp(std::floor(base), start_.minimum, start_.maximum - units);
    }
    if (base != current_) view = MoveTo(base, *view);
    const double from = current_;
    const auto before = GrabScreenOrThrow(document_);
    for (int trial = 0; trial < kMostMeasures && units > 0; ++trial) {
      view = MoveTo(std::min(from + units, start_.maximum), *view);
      const std::optional<int> move = MoveBetween(*before, *GrabScreenOrThrow(document_));
      if (move && *move > 0 && current_ > from) return *move / (current_ - from);
      if (!move) units /= 2;
      else if (from + units >= start_.maximum) break;
      else units *= 2;
    }
    return 1;
  }

  TScrollSession& session_;
  platform::ScrollableView& view_;
  platform::ScrollBarValue start_;
  double current_;
  QRect document_;
  double rowsPerUnit_ = 1;
};

// From the top, the pages down to the end of the document (pages 0) or that many, at most
// `most`, by the wheel or by the keys. A page key typed into the window, or one that brings back
// an earlier page, ends the capture with a note.
template <typename Pager>
void TakePages(Pager& pager, std::unique_ptr<TRawBMP> view, int pages, int most, TScrollPages& result) {
  auto& taken = result.pages;
  taken.push_back(pager.ToTop(std::move(view)));
  result.moves.push_back(0);
  const bool untilTheEnd = pages <= 0;
  const int wanted = untilTheEnd ? most : std::min(pages, most);
  while (static_cast<int>(taken.size()) < wanted) {
    TPageStep step = pager.NextPage(taken);
    if (step.outcome == MoveOutcome::kNothingMoved) {
      if (untilTheEnd) break;
      step.move = 0;
    }
    // Past pages that did scroll, a change in place is the last move of the document's end.
    if (step.outcome == MoveOutcome::kChangedInPlace && taken.size() > 1) break;
    if (step.outcome == MoveOutcome::kChangedInPlace || step.outcome == MoveOutcome::kCameBack) {
      result.note = TranslateFormat("Messages.ScrollNonScorre",
                                    "La finestra non scorre con il tasto Pag giù: catturata fino alla pagina {0}",
                                    {std::to_string(taken.size())});
      break;
    }
    taken.push_back(std::move(step.view));
    result.moves.push_back(step.move);
  }
  // Cut by the most pages a picture may hold, not by the end or the count asked for.
  if (static_cast<int>(taken.size()) == most && (untilTheEnd || pages > most) && result.note.empty())
    result.note = TranslateFormat("Messages.ScrollMassimoPagine",
                                  "Cattura a scorrimento fermata a {0} pagine, il massimo per una cattura.",
                                  {std::to_string(most)});
}

// The pages of a view moved by its scroll bar; the view is put back to its value whatever ends
// the capture.
TScrollPages TakePagesByValue(TScrollSession& session, platform::ScrollableView& view, platform::ScrollBarValue start,
                              QRect rect, int pages, int borderWidth) {
  TScrollPages result;
  TValueScroller scroller(session, view, start, rect);
  try {
    TakePages(scroller, session.Grab(), pages, MaxScrollPages(rect.size(), borderWidth), result);
  } catch (...) {
    scroller.Restore();
    throw;
  }
  scroller.Restore();
  const QRect document = view.DocumentRect().translated(-rect.topLeft()).intersected(QRect(QPoint(0, 0), rect.size()));
  if (!document.isEmpty()) result.document = document;
  return result;
}

std::string NotScrolledNote() {
  return Translate("Messages.ScrollFermo", "La finestra non è scorsa: catturata la sola pagina che mostra.");
}

// The one page a window shows, taken without moving anything.
TScrollPages OnePageAsItStands(std::unique_ptr<TRawBMP> view) {
  TScrollPages result;
  result.pages.push_back(std::move(view));
  result.moves.push_back(0);
  result.note = NotScrolledNote();
  return result;
}

}  // namespace

std::unique_ptr<TRawBMP> StitchScrollPages(const TScrollPages& taken, int borderWidth, int borderColor) {
  const auto& pages = taken.pages;
  if (pages.empty() || taken.moves.size() != pages.size()) return nullptr;
  std::vector<const TRawBMP*> views;
  for (const auto& page : pages) views.push_back(page.get());
  const std::int64_t pageWidth = pages.front()->Width(), pageHeight = pages.front()->Height();
  TStillColumns still;
  TStillBands bands;
  if (const auto& document = taken.document) {
    still = {document->left(), static_cast<int>(pageWidth) - 1 - document->right()};
    bands = {document->top(), static_cast<int>(pageHeight) - 1 - document->bottom()};
  } else {
    still = StillColumns(views, taken.moves);
    bands = DocumentBands(views, taken.moves, still);
  }
  const auto cuts = PageCuts(static_cast<int>(pageHeight), bands, taken.moves);
  const std::int64_t border = std::max(borderWidth, 0);
  const std::int64_t width = pageWidth + 2 * border;
  std::int64_t height = 0;
  for (const auto& [first, last] : cuts) height += last - first + 2 * border;
  if (width > kMaxFilePixels || height > kMaxFilePixels || width * height > kMaxFilePixels) return nullptr;
  auto result = std::make_unique<TRawBMP>();
  result->SetSize(static_cast<int>(width), static_cast<int>(height));
  // One row of frame colour, from which every frame pixel is copied.
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(3 * width));
  for (std::size_t x = 0; x < frame.size(); x += 3) {
    frame[x] = static_cast<std::uint8_t>(borderColor >> 16);
    frame[x + 1] = static_cast<std::uint8_t>(borderColor >> 8);
    frame[x + 2] = static_cast<std::uint8_t>(borderColor);
  }
  const std::size_t side = static_cast<std::size_t>(3 * border), inside = static_cast<std::size_t>(3 * pageWidth);
  std::int64_t y = 0;
  const auto row = [&] { return result->Bits() + (y++) * result->RowInc(); };
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const TRawBMP& page = *pages[i];
    for (std::int64_t j = 0; j < border; ++j) std::memcpy(row(), frame.data(), frame.size());
    for (std::int64_t j = cuts[i].first; j < cuts[i].second; ++j) {
      std::uint8_t* out = row();
      std::memcpy(out, frame.data(), side + inside + side);
      // The columns that stand still beside the document are taken from the first page only.
      const bool beside = i > 0 && j >= bands.top && j < pageHeight - bands.bottom;
      const std::int64_t first = beside ? still.left : 0;
      const std::int64_t last = std::min<std::int64_t>(page.Width(), beside ? pageWidth - still.right : pageWidth);
      if (j < page.Height() && first < last)
        std::memcpy(out + side + 3 * first, page.Bits() + j * page.RowInc() + 3 * first, 3 * static_cast<std::size_t>(last - first));
    }
    for (std::int64_t j = 0; j < border; ++j) std::memcpy(row(), frame.data(), frame.size());
  }
  return result;
}

int MaxScrollPages(QSize page, int borderWidth) {
  const std::int64_t border = std::max(borderWidth, 0);
  const std::int64_t pagePixels = (page.width() + 2 * border) * (page.height() + 2 * border);
  if (pagePixels <= 0) return kMaxScrollPages;
  return static_cast<int>(std::clamp<std::int64_t>(kMaxFilePixels / pagePixels, 1, kMaxScrollPages));
}

namespace {

// Whether another window lies over a part of the rectangle of the top-level window `top` (one
// kept above the others, a dock), or a part of the rectangle lies beyond `top`: what shows there
// would stand in every page.
bool CoveredByAnother(platform::WindowSource& windows, platform::WindowId top, QRect rect) {
  const auto stack = windows.StackedAbove(top);
  return !stack || !stack->window.contains(rect) ||
         std::ranges::any_of(stack->above, [&](const QRect& other) { return other.intersects(rect); });
}

// The pages of a window on the screen, at `rect`.
// rowsOffScreen: rows of the view lie off the screen, above or below `rect`.
TScrollPages TakeShownPages(platform::WindowId top, platform::WindowId control, bool onFrame, QPoint pointer, QRect rect,
                            bool rowsOffScreen, int pages, bool useScrollMessages, int borderWidth) {
  platform::WindowSource& windows = platform::CurrentServices().Windows();
  windows.ActivateWindow(top);
  TScrollSession session(control, top, pointer, rect);
  TViewWatch startWatch;
  const auto start = [&] {
    TWatching watching(session, startWatch);
    return session.HoldStill(session.Grab());
  }();
  const bool scrollsByItself = startWatch.scrolledDown && !startWatch.heldStill;
  if (onFrame) return OnePageAsItStands(session.Grab());
  if (CoveredByAnother(windows, top, rect))
    throw EScrollCapture(Translate("Messages.ScrollFinestraCoperta",
                                   "Un'altra finestra copre parte della finestra da catturare: cattura annullata."));
  // A view that the desktop's accessibility interface reaches is moved by its scroll bar alone;
  // the wheel and the keys are for programs that expose none.
  const auto accessibility = platform::CurrentServices().OpenAccessibility();
  const std::int64_t process = windows.ProcessOf(top);
  const platform::AccessibleAt at = accessibility ? accessibility->At(pointer, process) : platform::AccessibleAt{};
  if (at.view)
    if (const auto value = at.view->Read(); value && !(at.view->DocumentRect() & rect).isEmpty())
      return TakePagesByValue(session, *at.view, *value, rect, pages, borderWidth);
  // A control whose value the wheel or the keys would change is never turned: the user's value
  // stays as it is, and the one page there is is taken.
  if (at.takesTheWheel) return OnePageAsItStands(session.Grab());

  // A view that scrolls by itself (a terminal following its program's output, a log kept at its
  // last line) would go on scrolling under the wheel and the keys and never stay at its top.
  if (scrollsByItself) NoTop();
  // A terminal's wheel scrolls the lines it keeps, which behind a pager's or an editor's screen
  // are the shell's earlier output: such a screen is paged by its own keys.
  const bool wheelScrollsBehind = platform::TerminalShowsAProgramsOwnScreen(process);

  TScrollPages result;
  TWheelScroller wheel(session);
  TKeyScroller keys(session);
  bool byWheel = false;
  std::optional<EScrollCancelled> cancelled;
  try {
    auto view = session.Grab();
    byWheel = !wheelScrollsBehind && wheel.Scrolls(view);
    if (wheel.ChangedAValue()) return OnePageAsItStands(std::move(view));
    if (!byWheel && !useScrollMessages) {
      session.WaitForFocus();
      view = session.HoldStill(session.Grab());
    }
    // Without keys nothing moves a view that the wheel does not move: the one page there is. A
    // page key moves the view by all its rows, those off the screen too, which would then be
    // missing between the pages with nothing to show it: such a view is taken as it stands.
    const int most = MaxScrollPages(rect.size(), borderWidth);
    if (byWheel) {
      TakePages(wheel, std::move(view), pages, most, result);
    } else if (!useScrollMessages && !rowsOffScreen) {
      TakePages(keys, std::move(view), pages, most, result);
    } else {
      result.pages.push_back(std::move(view));
      result.moves.push_back(0);
    }
  } catch (const EScrollCancelled& e) {
    cancelled = e;
  }
  session.StopWatchingEscape();
  // Nothing but the wheel's trial and the page keys touched the view, and the keys tell what they
  // moved: whatever else it shows since the start (the window's activation, drawn late by a
  // loaded program) is the program's own.
  const bool nothingMoved = !byWheel && !result.pages.empty() &&
                            (useScrollMessages || (!keys.MovedUp() && std::all_of(result.moves.begin(), result.moves.end(),
                                                                                    [](auto m) { return m == 0; })));
  if (nothingMoved && result.note.empty())
    result.note = NotScrolledNote();
  // A window whose page key was typed, not obeyed, would be typed into again.
  if (!cancelled && !result.note.empty() && result.pages.size() == 1) return result;
  try {
    auto now = session.Grab();
    if (!ViewsAgree(*now, *start)) {
      if (wheel.Turned())
        wheel.Restore(std::move(now), *start);
      else
        keys.Restore(std::move(now));
    }
  } catch (const EScrollCapture&) {
    // The focus or the point went while the view was being put back: it stays where it is, the
    // pages are taken.
  }
  if (cancelled) throw *cancelled;
  return result;
}

}  // namespace

TScrollPages TakeScrollPages(int mode, int pages, bool useScrollMessages, QPoint& outPoint, int borderWidth) {
  platform::WindowSource& windows = platform::CurrentServices().Windows();
  const auto pointer = windows.PointerPosition();
  const platform::WindowId top = pointer ? windows.TopLevelWindowAt(*pointer) : 0;
  // A pick on the window manager's frame (a title bar, where a wheel turn rolls the window up)
  // names the window, not a view in it: the window is taken as it stands.
  const auto client = top ? windows.ClientRect(top) : std::nullopt;
  const bool onFrame = client && !client->contains(*pointer);
  const platform::WindowId control = onFrame ? top : pointer ? windows.DeepestWindowAt(*pointer) : 0;
  const auto rect = control ? (mode == 1 ? windows.ClientRect(control) : windows.WindowRect(control)) : std::nullopt;
  // What lies off the screen cannot be read: the part on it is taken, and the note says so.
  const QRect shown = rect ? *rect & QRect(QPoint(0, 0), platform::CurrentServices().Screen().ScreenSize()) : QRect();
  if (shown.isEmpty())
    throw EScrollCapture(Translate("Messages.ScrollNessunaFinestra",
                                   "Nel punto cliccato non c'è una finestra da scorrere: cattura annullata."));
  outPoint = shown.topLeft();
  const bool rowsOffScreen = shown.top() != rect->top() || shown.bottom() != rect->bottom();
  TScrollPages result =
      TakeShownPages(top, control, onFrame, *pointer, shown, rowsOffScreen, pages, useScrollMessages, borderWidth);
  if (shown != *rect) {
    const std::string offScreen = Translate("Messages.ScrollFuoriSchermo",
                                            "Parte della finestra è fuori dallo schermo: catturata solo la parte visibile.");
    result.note = result.note.empty() ? offScreen : result.note + " " + offScreen;
  }
  return result;
}

}  // namespace ravelo
