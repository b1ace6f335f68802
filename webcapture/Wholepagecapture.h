#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HandBack.h"
#include "webcapture/Capturescript.h"
#include "webcapture/Pagecapture.h"
#include "webcapture/Settlereport.h"

class QTimer;
class QWebEngineView;

namespace ravelo {

class TBrowserPage;

// The text of a capture whose file could not be made or written in the hand-back folder, with
// the system's reason for code (an errno; none for 0).
std::string CaptureFileErrorText(int code);

// The text of a whole-page capture whose page is not there to be captured.
std::string PageNotReadyText();

// Whether the event is the key that stops a capture: Escape, pressed anywhere in the program.
bool IsStopKey(const QEvent& event);

struct TPageCaptureResult {
  // The picture's BMP file, written in the hand-back folder and not yet kept; none when
  // nothing was captured.
  std::unique_ptr<platform::HandBackFile> File;
  // What the user is told: why nothing was captured, or what the picture lacks.
  std::string Message;
  // The user stopped the capture: nothing was captured, and nothing is to be said.
  bool Stopped = false;
};

// One capture of the whole page shown in a browser view. The page is first brought through its
// whole height, one view a frame, so that what it loads or shows late as its parts come into
// the view is under way everywhere at once. Then it is scrolled view by view;
// each view is taken from the first frame that shows the view's mark, so it is known to show
// the position asked for, and a view with frames of other origins waits until they hold still.
// A view the page moved away from by itself is taken again. A page that reacts to being
// scrolled (it changes, grows, reveals) while its views are taken, or soon after, is brought
// through its whole height and its views are taken again, each giving the page a frame more to
// react. Each view waits for the page to settle within bounds; the views that did not are named
// in the result's message. After the views the page is watched a while: the rows in which it
// changed, or that no view filled, are taken again, a bounded number of times, and named when
// they still are. The user's input to the view is held back while the capture runs. The views
// are stitched into the picture, the page is put back as the user had it, and OnFinished is
// called once. Escape, pressed anywhere in the program, stops the capture.
class TWholePageCapture : public QObject {
  Q_OBJECT

 public:
  // The passes that bring the page through its whole height (quickly as the capture starts,
  // and again with a page that reacts) take at most this long.
  static constexpr int kPrepassBoundMs = 15000;
  // A view waits for the page to settle at most this long, all views of a pass together at
  // most kSettleBudgetMs.
  static constexpr int kViewSettleMs = 5000;
  static constexpr int kSettleBudgetMs = 120000;
  // Whatever a page draws within this long of a part coming into the view is in the picture:
  // after the views the page is watched until every part has been quiet this long since it
  // last came into the view or last changed, at most until kWatchBoundMs after the capture
  // began (yet this long at least); the parts still changing then are named.
  static constexpr int kSettleMs = 3000;
  static constexpr int kWatchBoundMs = 30000;

  // maxBytes bounds the picture's file; a larger page is cut and the user told.
  TWholePageCapture(QWebEngineView& view, TBrowserPage& page, std::int64_t maxBytes, QObject* parent = nullptr);
  ~TWholePageCapture() override;

  // Takes the result, the picture's file moved in, when the capture ends; may delete the
  // capture only later (deleteLater).
  std::function<void(TPageCaptureResult)> OnFinished;

  void Start();
  // Ends the capture at once with the message, leaving the page to the navigation under way.
  void Cancel(const std::string& message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // What the capture is doing, for the status bar; empty at the end.
  void Status(const QString& text);

 private:
  // What the grabbed frames are checked for: the mark, frames of other origins holding still
  // (with the mark), the mark gone.
  enum class Await { kNothing, kMark, kStillFrames, kMarkGone };
  using MessageThen = std::function<void(const TCaptureScriptMessage&)>;
  using FrameThen = std::function<void(QImage)>;

  void RunScript(const QString& call, std::function<void(const QVariant&)> then = nullptr);
  // Tells the helper the loads the engine has under way for the page.
  void TellLoads();
  // Runs a call of the helper that logs `what` with `number` once done; then runs with the
  // message, or onLate when none came within waitMs.
  void CallAndAwait(const QString& what, int number, const QString& call, int waitMs, MessageThen then,
                    std::function<void()> onLate);
  void ScriptMessage(const TCaptureScriptMessage& message);
  // The page is brought through its whole height at once, quickly, so that what it loads late
  // comes side by side; then measured.
  void Started(const QVariant& answer);
  // Says in the status bar that the page is brought to its end, with the bound.
  void ShowPrepassStatus();
  // Says in the status bar that views are taken, with their bounds.
  void ShowViewsStatus();
  void Measure();
  void Measured(const QVariant& answer);
  // The page reacted to the first pass: it is brought through its whole height and captured
  // again.
  void SecondPass();
  void NextView();
  void ViewShown(const QVariantMap& data);
  // Whether the page changed since it was measured, by what the helper tells.
  bool Reacted(const QVariantMap& data) const;
  // After the views and the page put back: watches the page; then a second pass when the page
  // reacted to the first one, views taken again where the picture needs them, or the end.
  void Watch();
  void Watch(bool still);
  void Watched(const QVariantMap& data, bool firstPass);
  // Rows (CSS pixels from the page's top, as the helper tells them) in device pixels.
  std::vector<std::pair<int, int>> DeviceRows(const QVariant& rows) const;
  // Holds the page put back again for more views.
  void Resume();
  // Rows in which the page changed, as the helper tells them (CSS pixels from the page's top).
  void MarkChanged(const QVariant& rows);
  // The page moved itself away from the view with mark `mark`, to `went` (CSS).
  void Moved(int mark, QPointF went);
  // The view under way is taken again, or left unfilled once it has been tried often enough.
  // The page went to `went` instead: a page that keeps only places of its own (it snaps) is
  // asked for one of those that gives rows that follow on what the views filled.
  void TakeViewAgain(QPointF went);
  // Checks the frames the browser draws until one is what `what` asks for; then runs with it,
  // or onLate when none came within the wait.
  void AwaitFrame(Await what, FrameThen then, std::function<void()> onLate);
  void CheckFrame();
  void Shown(QImage frame);
  // The view's frame shows its mark (and its frames of other origins hold still).
  void MarkShown(QImage view);
  bool ForeignFramesAlike(const QImage& a, const QImage& b) const;
  void Place(QImage view);
  void Restore();
  void Conclude();
  void Finish();
  void Fail(const std::string& message);
  // The user stopped the capture.
  void Stop();
  // Puts the page back as far as it still can be, without waiting for it.
  void PutBack();
  void End(TPageCaptureResult result);
  // The next number of a mark.
  int NextMark();
  // The view's size in device pixels, scroll bars included.
  QSize ViewSize() const;
  // The captured part of a grabbed view.
  QImage Crop(const QImage& grabbed) const;

  QWebEngineView& view_;
  TBrowserPage& page_;
  std::int64_t maxBytes_;
  bool ended_ = false;
  // Since the capture began: the page's parts have been coming into the view.
  QElapsedTimer began_;
  // The helper call awaited: what it logs, its number, what comes next.
  int number_ = 0;
  QString awaitedWhat_;
  int awaitedNumber_ = -1;
  MessageThen onMessage_;
  QTimer* scriptDeadline_;
  // The frames awaited: what they must show, what comes next; checked at each frame drawn and
  // at each tick of poll_, until frameDeadline_.
  Await await_ = Await::kNothing;
  FrameThen onFrame_;
  QTimer* frameDeadline_;
  QTimer* poll_;
  QMetaObject::Connection frames_;
  bool grabbing_ = false;
  // The loads are to be told the helper at the next turn of the event loop.
  bool loadsTold_ = false;

  // The page as measured: device pixels per CSS pixel, its size (CSS), the view's size and
  // the captured part of it (device pixels), the mark's corner in that part and its cell size,
  // the rows of the part that show the page (without a scroll bar below).
  double scale_ = 1;
  QSizeF pageSize_;
  QSize viewSize_;
  QRect crop_;
  QPointF markOrigin_;
  double markCell_ = 1;
  int clientRows_ = 1;
  int restarts_ = 0;
  bool pageChanged_ = false;
  // The pass under way, the count of the page's changes when it was measured, the rounds of
  // views taken again.
  int pass_ = 1;
  qint64 touched_ = 0;
  int round_ = 0;
  // The picture's file, and what writes the views into it.
  std::unique_ptr<platform::HandBackFile> file_;
  std::unique_ptr<TPageStitcher> stitcher_;
  TSettleReport unsettled_;
  // Where the page ended (CSS) when its end came into the view shorter than measured.
  std::optional<double> endsAt_;
  // The view under way shows the page's end.
  bool atEnd_ = false;

  // The mark the frames must show; for the view under way where it was planned, how often the
  // page moved away from it, where the page scrolled, its frames of other origins and its
  // footer's rows (device pixels of the captured part).
  int mark_ = 0;
  QPointF planned_;
  // Where the view under way is asked for instead of where it was planned; where it was asked.
  std::optional<QPointF> askAt_;
  QPointF asked_;
  int moves_ = 0;
  QPointF scrolled_;
  std::vector<QRect> foreignFrames_;
  int footerRows_ = 0;
  // The frame of a view whose foreign frames are awaited, since when it is alike.
  QImage stillFrame_;
  QElapsedTimer stillSince_, stillFor_;
  // The mark and the rows (device pixels) of the view placed last.
  int placedMark_ = -1;
  int placedFrom_ = 0, placedTo_ = 0;
};

}  // namespace ravelo
