#include "webcapture/Wholepagecapture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QStringList>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "imaging/Rawrgb.h"
#include "webcapture/Browserpage.h"
#include "webcapture/Viewmark.h"

namespace ravelo {
namespace {

// A helper call that reports back is given this long beyond its own bounds (a view settles
// within kViewSettleMs); a frame that shows what the helper drew, this long.
constexpr int kScriptWaitMs = 15000;
constexpr int kFrameWaitMs = 10000;
// Frames are checked at each frame the browser draws, and this often besides (a grab draws a
// frame of its own: it is not cheap).
constexpr int kPollMs = 100;
// A view with frames of other origins is taken once they have held still this long, or
// after kStillFramesMaxMs.
constexpr int kStillFramesMs = 300;
constexpr int kStillFramesMaxMs = 3000;
// A page that changes its size under the capture is measured again this many times.
constexpr int kMaxRestarts = 2;
// A view the page moves away from by itself is asked for this many times more, then left
// unfilled; the rows the picture needs are taken again at most this many rounds.
constexpr int kMaxMoves = 3;
constexpr int kMaxRetakeRounds = 2;
// A page that reacted is taken in views of which this part at the bottom is left to the next,
// and this part at the top to the one before.
constexpr int kHeldBackPart = 4;
constexpr int kHeldBackTopPart = 8;

QRect DeviceRect(const QRectF& css, double scale) {
  const auto device = [scale](double v) { return static_cast<int>(std::lround(v * scale)); };
  return QRect(QPoint(device(css.left()), device(css.top())), QPoint(device(css.right()) - 1, device(css.bottom()) - 1));
}

QSizeF PageSize(const QVariantMap& data) { return {data.value("w").toDouble(), data.value("h").toDouble()}; }

bool SameSize(QSizeF a, QSizeF b) {
  return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

std::string LateViewMessage() {
  return Translate("Messages.QuembiVistaAssente",
                   "La pagina non ha mostrato una delle sue viste in tempo: la cattura è stata interrotta. Tenere "
                   "la finestra di Quembi visibile durante la cattura.");
}

std::string NoAnswerMessage() {
  return Translate("Messages.QuembiPaginaNonRisponde",
                   "La pagina non ha risposto in tempo: la cattura è stata interrotta. Il motore web potrebbe non "
                   "riuscire a disegnare (nessuna grafica utilizzabile) oppure la pagina è bloccata.");
}

}  // namespace

std::string CaptureFileErrorText(int code) {
  std::string text = FileErrorText("Cannot write the capture's file in the folder", platform::HandBackFolderPath(), code);
  // The reason ends the sentence, as every other message of the window ends.
  if (code != 0) text += ".";
  return text;
}

std::string PageNotReadyText() {
  return Translate("Messages.QuembiPaginaNonPronta", "La pagina non è pronta per la cattura: riprovare.");
}

bool IsStopKey(const QEvent& event) {
  return (event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride) &&
         static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape;
}

TWholePageCapture::TWholePageCapture(QWebEngineView& view, TBrowserPage& page, std::int64_t maxBytes,
                                     QObject* parent)
    : QObject(parent), view_(view), page_(page), maxBytes_(maxBytes) {
  scriptDeadline_ = new QTimer(this);
  scriptDeadline_->setSingleShot(true);
  frameDeadline_ = new QTimer(this);
  frameDeadline_->setSingleShot(true);
  poll_ = new QTimer(this);
  poll_->setInterval(kPollMs);
  connect(poll_, &QTimer::timeout, this, [this] { CheckFrame(); });
  connect(&page_, &TBrowserPage::CaptureScriptMessage, this,
          [this](const TCaptureScriptMessage& message) { ScriptMessage(message); });
  connect(&page_, &TBrowserPage::LoadsChanged, this, [this] {
    if (loadsTold_) return;
    loadsTold_ = true;
    QTimer::singleShot(0, this, [this] { TellLoads(); });
  });
}

void TWholePageCapture::TellLoads() {
  loadsTold_ = false;
  if (ended_) return;
  QStringList since;
  for (const qint64 t : page_.LoadsUnderWay()) since << QString::number(t);
  RunScript(CaptureScriptCall(QStringLiteral("loads([%1])").arg(since.join(QLatin1Char(',')))));
}

TWholePageCapture::~TWholePageCapture() { disconnect(frames_); }

void TWholePageCapture::RunScript(const QString& call, std::function<void(const QVariant&)> then) {
  QPointer<TWholePageCapture> self(this);
  // An answer awaited may never come (a renderer that neither runs nor draws): the capture
  // ends at its bound instead of waiting on.
  const auto answered = std::make_shared<bool>(false);
  if (then)
    QTimer::singleShot(kScriptWaitMs, this, [this, answered] {
      if (!*answered) Fail(NoAnswerMessage());
    });
  page_.runJavaScript(call, QWebEngineScript::ApplicationWorld, [self, then, answered](const QVariant& result) {
    *answered = true;
    if (self && !self->ended_ && then) then(result);
  });
}

void TWholePageCapture::CallAndAwait(const QString& what, int number, const QString& call, int waitMs,
                                     MessageThen then, std::function<void()> onLate) {
  awaitedWhat_ = what;
  awaitedNumber_ = number;
  onMessage_ = std::move(then);
  scriptDeadline_->disconnect();
  connect(scriptDeadline_, &QTimer::timeout, this, [this, onLate] {
    awaitedWhat_.clear();
    onMessage_ = nullptr;
    onLate();
  });
  scriptDeadline_->start(waitMs);
  RunScript(CaptureScriptCall(call), [this](const QVariant& started) {
    // The helper is gone: the page was replaced without a navigation the window saw.
    if (!started.toBool())
      Fail(Translate("Messages.QuembiPaginaSostituita",
                     "La pagina è stata sostituita durante la cattura: la cattura è stata annullata."));
  });
}

void TWholePageCapture::ScriptMessage(const TCaptureScriptMessage& message) {
  if (!ended_ && message.What == QLatin1String("moved")) {
    Moved(message.Number, QPointF(message.Data.value("x").toDouble(), message.Data.value("y").toDouble()));
    return;
  }
  if (ended_ || message.What != awaitedWhat_ || message.Number != awaitedNumber_ || !onMessage_) return;
  scriptDeadline_->stop();
  awaitedWhat_.clear();
  std::exchange(onMessage_, nullptr)(message);
}

void TWholePageCapture::Start() {
  began_.start();
  qApp->installEventFilter(this);
  RunScript(CaptureScript() + QStringLiteral(";") +
                CaptureScriptCall(QStringLiteral("start(%1,%2)").arg(kViewSettleMs).arg(kSettleBudgetMs)),
            [this](const QVariant& answer) { Started(answer); });
  TellLoads();
}

bool TWholePageCapture::eventFilter(QObject* watched, QEvent* event) {
  if (IsStopKey(*event)) {
    // Not while the event is being delivered: the capture's end may free what it goes to.
    QTimer::singleShot(0, this, [this] { Stop(); });
    return true;
  }
  switch (event->type()) {
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
      break;
    default:
      return false;
  }
  // What the user does to the page would move it under the capture: held back until the
  // capture ends. The object is only compared, never used: the engine sends events to parts
  // it is tearing down (when its renderer ends).
  if (watched == &view_) return true;
  const QList<QWidget*> parts = view_.findChildren<QWidget*>();
  return std::find(parts.begin(), parts.end(), watched) != parts.end();
}

void TWholePageCapture::Started(const QVariant& answer) {
  const QVariantMap values = answer.toMap();
  if (values.isEmpty()) {
    Fail(PageNotReadyText());
    return;
  }
  scale_ = values.value("scale").toDouble() > 0 ? values.value("scale").toDouble() : 1;
  ShowPrepassStatus();
  const int number = ++number_;
  CallAndAwait(
      QStringLiteral("brought"), number, QStringLiteral("bringIn(%1,%2)").arg(number).arg(kPrepassBoundMs),
      kPrepassBoundMs + kScriptWaitMs, [this](const TCaptureScriptMessage&) { Measure(); }, [this] { Measure(); });
}

void TWholePageCapture::ShowPrepassStatus() {
  emit Status(QString::fromStdString(
      TranslateFormat("Messages.QuembiPrepass",
                      "Scorrimento fino in fondo alla pagina, perché mostri tutto (al massimo {0} s)...",
                      {std::to_string(kPrepassBoundMs / 1000)})));
}

void TWholePageCapture::SecondPass() {
  pass_ = 2;
  await_ = Await::kNothing;
  stitcher_.reset();
  ShowPrepassStatus();
  // Without an answer (a page that draws no frames) the capture goes on and finds out.
  const int number = ++number_;
  CallAndAwait(
      QStringLiteral("prepass"), number, QStringLiteral("prepass(%1,%2)").arg(number).arg(kPrepassBoundMs),
      kPrepassBoundMs + kScriptWaitMs, [this](const TCaptureScriptMessage&) { Measure(); }, [this] { Measure(); });
}

void TWholePageCapture::ShowViewsStatus() {
  emit Status(QString::fromStdString(TranslateFormat(
      "Messages.QuembiCatturaPaginaLimiti",
      "Cattura della pagina intera: al massimo {0} s a vista, {1} s in tutto...",
      {std::to_string(kViewSettleMs / 1000), std::to_string(kSettleBudgetMs / 1000)})));
}

void TWholePageCapture::Measure() {
  ShowViewsStatus();
  // The mark's size depends on the scale, which the page tells with its sizes: the scale of
  // the last answer serves, and the page is measured again when it differs.
  const int cell = ViewMarkCellCss(scale_);
  RunScript(CaptureScriptCall(QStringLiteral("measure(%1)").arg(cell)), [this, cell](const QVariant& answer) {
    const double scale = answer.toMap().value("scale").toDouble();
    if (scale > 0 && ViewMarkCellCss(scale) != cell) {
      scale_ = scale;
      Measure();
      return;
    }
    Measured(answer);
  });
}

void TWholePageCapture::Measured(const QVariant& answer) {
  const QVariantMap values = answer.toMap();
  if (values.isEmpty()) {
    Fail(PageNotReadyText());
    return;
  }
  if (!values.value("markOk").toBool()) {
    Fail(Translate("Messages.QuembiSegnoAssente",
                   "Questa pagina non si lascia catturare intera: il suo aspetto copre i segni con cui ogni vista "
                   "viene riconosciuta. Usare \"Cattura vista\"."));
    return;
  }
  scale_ = values.value("scale").toDouble() > 0 ? values.value("scale").toDouble() : 1;
  pageSize_ = PageSize(values);
  touched_ = values.value("touched").toLongLong();
  viewSize_ = ViewSize();
  // The captured part: the scrolling element's inside, or the whole view; the mark at its corner.
  const QVariantList region = values.value("region").toList();
  QPointF markCss;
  crop_ = QRect(QPoint(), viewSize_);
  if (region.size() == 4) {
    const QRectF css(region[0].toDouble(), region[1].toDouble(), region[2].toDouble(), region[3].toDouble());
    crop_ = DeviceRect(css, scale_).intersected(crop_);
    markCss = css.topLeft();
  }
  markOrigin_ = markCss * scale_ - QPointF(crop_.topLeft());
  markCell_ = ViewMarkCellCss(scale_) * scale_;
  clientRows_ = std::clamp(static_cast<int>(std::lround(values.value("ch").toDouble() * scale_)), 1, crop_.height());
  const TPageMetrics metrics{pageSize_, QSizeF(values.value("cw").toDouble(), values.value("ch").toDouble()), scale_,
                             crop_.size(), ViewMarkSize(scale_)};
  if (!file_) file_ = std::make_unique<platform::HandBackFile>();
  stitcher_ = std::make_unique<TPageStitcher>(file_->Descriptor(), metrics, maxBytes_, kMaxFilePixels);
  // A page that reacts to being scrolled may reveal what comes into the view only once it is
  // well inside, and move what leaves it at the top as it goes (a part fading out slides over
  // its neighbour, one that flickers in and out at the edge): each view gives only its middle.
  if (pass_ == 2) stitcher_->HoldBackEdges(clientRows_ / kHeldBackTopPart, clientRows_ / kHeldBackPart);
  unsettled_ = TSettleReport();
  endsAt_.reset();
  round_ = 0;
  moves_ = 0;
  askAt_.reset();
  placedMark_ = -1;
  if (!stitcher_->Valid()) {
    Fail(CaptureFileErrorText(file_->Descriptor() < 0 ? file_->Error() : stitcher_->Error()));
    return;
  }
  // The page's frames are counted from the browser's drawing surface, which is new with each
  // renderer: the one of this capture is connected now.
  disconnect(frames_);
  if (auto* surface = BrowserSurface(view_))
    frames_ = connect(surface->quickWindow(), &QQuickWindow::afterRendering, this, [this] {
      // A grab draws a frame of its own: that one is no news. The check waits for the event
      // loop: the frame is still being drawn now.
      if (!grabbing_ && await_ != Await::kNothing) QTimer::singleShot(0, this, [this] { CheckFrame(); });
    });
  NextView();
}

int TWholePageCapture::NextMark() { return mark_ = (mark_ + 1) & ((1 << kViewMarkBits) - 1); }

void TWholePageCapture::NextView() {
  const std::optional<QPointF> next = stitcher_->NextScroll();
  if (!next) {
    Restore();
    return;
  }
  planned_ = *next;
  const QPointF ask = asked_ = askAt_.value_or(planned_);
  askAt_.reset();
  const int mark = NextMark();
  const bool first = ask.y() == 0, last = stitcher_->ReachesBottom(ask);
  CallAndAwait(QStringLiteral("view"), mark,
               QStringLiteral("view(%1,%2,%3,%4,%5,%6)")
                   .arg(mark)
                   .arg(ask.x())
                   .arg(ask.y())
                   .arg(first ? "true" : "false")
                   .arg(last ? "true" : "false")
                   .arg(pass_ == 2 || round_ > 0 ? "true" : "false"),
               kScriptWaitMs, [this](const TCaptureScriptMessage& message) { ViewShown(message.Data); },
               [this] { Fail(LateViewMessage()); });
}

bool TWholePageCapture::Reacted(const QVariantMap& data) const {
  return data.value("touched").toLongLong() != touched_ || !SameSize(PageSize(data), pageSize_);
}

void TWholePageCapture::Watch() {
  RunScript(CaptureScriptCall(QStringLiteral("still()")), [this](const QVariant& still) { Watch(still.toBool()); });
}

// The page is judged by what it draws, not by the work it is seen doing: it is watched until
// every part has been quiet kSettleMs since it last came into the view or last changed. A page
// that can neither tell its view nor change by itself is only looked at once, for what it
// changed while its views were taken.
void TWholePageCapture::Watch(bool still) {
  const bool firstPass = pass_ == 1 && round_ == 0;
  // One bound for the whole capture: a page that never holds still has spent its passes and
  // views changing already. What came into the view last still gets its settle time.
  const int boundMs = static_cast<int>(std::max<qint64>(kSettleMs, kWatchBoundMs - began_.elapsed()));
  if (!still)
    emit Status(QString::fromStdString(TranslateFormat(
        "Messages.QuembiAttesaCambiamenti", "Attesa dei contenuti in ritardo ({0} ms a vista, al massimo {1} s)...",
        {std::to_string(kSettleMs), std::to_string((boundMs + 999) / 1000)})));
  const int number = ++number_;
  CallAndAwait(
      QStringLiteral("quiet"), number, QStringLiteral("quiet(%1,%2,%3)").arg(number).arg(kSettleMs).arg(boundMs),
      boundMs + kScriptWaitMs,
      [this, firstPass](const TCaptureScriptMessage& message) { Watched(message.Data, firstPass); },
      [this] { Conclude(); });
}

void TWholePageCapture::Watched(const QVariantMap& data, bool firstPass) {
  if (firstPass && Reacted(data)) {
    Resume();
    SecondPass();
    return;
  }
  MarkChanged(data.value("changed"));
  // Parts still changing at the bound are named: taking them again would only find them
  // changing again. Rows named down to the page's end, which moves with what changes above
  // it, reach the picture's end.
  auto changing = DeviceRows(data.value("changing"));
  const int seenEnd = static_cast<int>(std::lround(data.value("h").toDouble() * scale_));
  const int pictureEnd = static_cast<int>(std::lround(pageSize_.height() * scale_));
  for (auto& [from, to] : changing)
    if (to >= seenEnd - 1) to = std::max(to, pictureEnd);
  if (!changing.empty()) {
    unsettled_.StillChanging(static_cast<int>(began_.elapsed() / 1000), changing);
    Conclude();
    return;
  }
  if (round_ < kMaxRetakeRounds && stitcher_->Retake()) {
    ++round_;
    Resume();
    ShowViewsStatus();
    NextView();
    return;
  }
  Conclude();
}

std::vector<std::pair<int, int>> TWholePageCapture::DeviceRows(const QVariant& rows) const {
  std::vector<std::pair<int, int>> device;
  for (const QVariant& row : rows.toList())
    if (const QVariantList r = row.toList(); r.size() == 2)
      device.emplace_back(static_cast<int>(std::floor(r[0].toDouble() * scale_)),
                          static_cast<int>(std::ceil(r[1].toDouble() * scale_)));
  return device;
}

void TWholePageCapture::Resume() { RunScript(CaptureScriptCall(QStringLiteral("resume()"))); }

void TWholePageCapture::MarkChanged(const QVariant& rows) {
  for (const auto& [from, to] : DeviceRows(rows)) stitcher_->Changed(from, to);
}

void TWholePageCapture::Moved(int mark, QPointF went) {
  if (!stitcher_) return;
  if (mark == mark_ && await_ != Await::kNothing) {
    // The view's frames are not to come: the page is elsewhere.
    await_ = Await::kNothing;
    poll_->stop();
    frameDeadline_->stop();
    TakeViewAgain(went);
  } else if (mark == placedMark_) {
    // The page moved while its view was being taken: what it filled may be from elsewhere.
    stitcher_->Changed(placedFrom_, placedTo_);
  }
}

void TWholePageCapture::TakeViewAgain(QPointF went) {
  if (++moves_ > kMaxMoves) {
    stitcher_->Skip(planned_);
    moves_ = 0;
    NextView();
    return;
  }
  // Where the page went serves when a view there follows on what is filled (the part of the
  // view a pass holds back at its bottom counts against it); a page that went too far is asked
  // for as far on the other side of the plan, where it may keep a place that serves.
  for (const double y : {went.y(), std::max(0.0, 2 * planned_.y() - went.y())}) {
    const QPointF at(planned_.x(), y);
    if (std::abs(y - planned_.y()) >= 1 && stitcher_->FollowsOn(at)) {
      askAt_ = at;
      break;
    }
  }
  NextView();
}

void TWholePageCapture::ViewShown(const QVariantMap& data) {
  // The page reacted to being scrolled: what the first pass took may be old. It has been
  // brought down to here: it goes on to its end, and the views are taken again.
  if (pass_ == 1 && round_ == 0 && Reacted(data)) {
    SecondPass();
    return;
  }
  MarkChanged(data.value("changed"));
  if (data.value("moved").toBool()) {
    TakeViewAgain(QPointF(data.value("x").toDouble(), data.value("y").toDouble()));
    return;
  }
  const QSizeF size = PageSize(data);
  const double client = clientRows_ / scale_, landed = data.value("y").toDouble();
  // A page that snaps as it is scrolled lands on a place of its own at once, above the one
  // asked for though the page reaches below it: a view there that leaves rows unfilled is no
  // view of the page's end.
  if (landed < asked_.y() - 1 && landed + client < size.height() - 1 &&
      !stitcher_->FollowsOn(QPointF(asked_.x(), landed))) {
    TakeViewAgain(QPointF(data.value("x").toDouble(), landed));
    return;
  }
  // A page that grows shorter as its last part comes into the view (what it moves in from
  // below once shown) ends where it then ends: the picture ends with it.
  const double bottom = landed + client;
  atEnd_ = bottom >= size.height() - 1;
  if (ViewSize() == viewSize_ && std::abs(size.width() - pageSize_.width()) <= 1 &&
      size.height() < pageSize_.height() && bottom >= pageSize_.height() - client) {
    if (atEnd_) endsAt_ = size.height();
  } else if (!SameSize(size, pageSize_) || ViewSize() != viewSize_) {
    // The page or its view grew or shrank under the capture: measured again and captured from
    // its top.
    if (restarts_++ < kMaxRestarts) {
      stitcher_.reset();
      Measure();
      return;
    }
    pageChanged_ = true;
  }
  scrolled_ = QPointF(data.value("x").toDouble(), data.value("y").toDouble());
  const int top = static_cast<int>(std::lround(scrolled_.y() * scale_));
  const QVariantMap unsettled = data.value("unsettled").toMap();
  unsettled_.Add(top, top + clientRows_, unsettled, DeviceRows(unsettled.value("imageRows")));
  foreignFrames_.clear();
  for (const QVariant& frame : data.value("frames").toList()) {
    const QVariantList r = frame.toList();
    if (r.size() != 4) continue;
    const QRect rect = DeviceRect(QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble()), scale_)
                           .translated(-crop_.topLeft())
                           .intersected(QRect(QPoint(), crop_.size()));
    if (!rect.isEmpty()) foreignFrames_.push_back(rect);
  }
  footerRows_ = 0;
  if (const QVariant footer = data.value("footer"); footer.isValid() && !footer.isNull())
    footerRows_ = std::max(0, clientRows_ - (static_cast<int>(std::lround(footer.toDouble() * scale_)) - crop_.top()));
  AwaitFrame(Await::kMark, [this](QImage view) { MarkShown(std::move(view)); }, [this] { Fail(LateViewMessage()); });
}

void TWholePageCapture::AwaitFrame(Await what, FrameThen then, std::function<void()> onLate) {
  // The helper draws after it has told: the frames that follow are checked.
  await_ = what;
  onFrame_ = std::move(then);
  frameDeadline_->disconnect();
  connect(frameDeadline_, &QTimer::timeout, this, [this, onLate] {
    await_ = Await::kNothing;
    poll_->stop();
    onLate();
  });
  frameDeadline_->start(kFrameWaitMs);
  poll_->start();
}

QSize TWholePageCapture::ViewSize() const { return (QSizeF(view_.size()) * view_.devicePixelRatioF()).toSize(); }

QImage TWholePageCapture::Crop(const QImage& grabbed) const {
  if (grabbed.size() == crop_.size() && crop_.topLeft().isNull()) return grabbed;
  return grabbed.copy(crop_);
}

void TWholePageCapture::CheckFrame() {
  if (ended_ || await_ == Await::kNothing) return;
  grabbing_ = true;
  QImage frame = Crop(GrabBrowserView(view_));
  grabbing_ = false;
  const bool marked = ReadViewMark(frame, markOrigin_, markCell_) == mark_;
  switch (await_) {
    case Await::kMark:
      if (!marked) return;
      if (foreignFrames_.empty()) {
        Shown(std::move(frame));
        return;
      }
      // Frames of other origins are drawn by their own processes, after the page: the view is
      // taken once they hold still.
      await_ = Await::kStillFrames;
      stillFrame_ = std::move(frame);
      stillSince_.start();
      stillFor_.start();
      return;
    case Await::kStillFrames:
      if (!marked) return;
      if (!ForeignFramesAlike(frame, stillFrame_)) {
        stillFrame_ = std::move(frame);
        stillSince_.start();
      }
      if (stillSince_.elapsed() >= kStillFramesMs || stillFor_.elapsed() >= kStillFramesMaxMs)
        Shown(std::exchange(stillFrame_, QImage()));
      return;
    case Await::kMarkGone:
      if (!marked) Shown(std::move(frame));
      return;
    case Await::kNothing:
      return;
  }
}

void TWholePageCapture::Shown(QImage frame) {
  await_ = Await::kNothing;
  poll_->stop();
  frameDeadline_->stop();
  std::exchange(onFrame_, nullptr)(std::move(frame));
}

bool TWholePageCapture::ForeignFramesAlike(const QImage& a, const QImage& b) const {
  for (const QRect& frame : foreignFrames_)
    if (a.copy(frame) != b.copy(frame)) return false;
  return true;
}

void TWholePageCapture::MarkShown(QImage view) {
  if (stitcher_->MarkOverFilled(scrolled_)) {
    Place(std::move(view));
    return;
  }
  // The mark covers part of the page that no view has shown yet: the view is the first frame
  // without it.
  RunScript(CaptureScriptCall(QStringLiteral("clearMark()")));
  AwaitFrame(Await::kMarkGone, [this](QImage view) { Place(std::move(view)); }, [this] { Fail(LateViewMessage()); });
}

void TWholePageCapture::Place(QImage view) {
  stitcher_->Place(view, scrolled_, footerRows_, atEnd_);
  placedMark_ = mark_;
  placedFrom_ = static_cast<int>(std::lround(scrolled_.y() * scale_));
  placedTo_ = placedFrom_ + clientRows_;
  moves_ = 0;
  NextView();
}

// The page is put back as the user had it and shows the mark once more: the picture leaves
// once a frame shows the page put back, so that a capture of the view right after shows it so
// too. Meanwhile it is watched; should it need more views, it is held again for them.
void TWholePageCapture::Restore() {
  emit Status(QString());
  foreignFrames_.clear();
  const int number = ++number_;
  const int mark = NextMark();
  const auto watch = [this] { Watch(); };
  CallAndAwait(
      QStringLiteral("restored"), number, QStringLiteral("restore(%1,%2)").arg(number).arg(mark), kScriptWaitMs,
      [this, watch](const TCaptureScriptMessage&) { AwaitFrame(Await::kMark, [watch](QImage) { watch(); }, watch); },
      watch);
}

// The mark goes, and the helper with it; then the picture leaves.
void TWholePageCapture::Conclude() {
  RunScript(CaptureScriptCall(QStringLiteral("finish()")));
  AwaitFrame(Await::kMarkGone, [this](QImage) { Finish(); }, [this] { Finish(); });
}

void TWholePageCapture::Finish() {
  if (ended_) return;
  TPageCaptureResult result;
  const bool cut = stitcher_->Cut();
  const QSize size = stitcher_->Size();
  unsettled_.AddRows(TSettleReport::kUnfilled, stitcher_->Unfilled().Ranges());
  unsettled_.AddRows(TSettleReport::kStale, stitcher_->Stale().Ranges());
  if (!stitcher_->Finish()) {
    End({{}, CaptureFileErrorText(stitcher_->Error())});
    return;
  }
  result.File = std::move(file_);
  unsettled_.EndAt(size.height());
  // The picture ended early where the page now ends: it is the page as it is.
  const int pageRows = stitcher_->Size().height() - (crop_.height() - clientRows_);
  const bool endedWithPage = endsAt_ && std::abs(pageRows - std::lround(*endsAt_ * scale_)) <= 1;
  if ((stitcher_->EndedEarly() && !endedWithPage) || pageChanged_)
    result.Message = Translate("Messages.QuembiPaginaCambiata",
                               "La pagina ha cambiato dimensioni durante la cattura: l'immagine potrebbe non mostrarla "
                               "tutta.");
  if (!unsettled_.Empty())
    result.Message += (result.Message.empty() ? "" : "\n") + unsettled_.Message();
  if (result.Message.empty() && cut)
    result.Message = TranslateFormat("Messages.PaginaTagliata",
                                     "La pagina è troppo grande: la cattura è tagliata a {0} x {1} pixel.",
                                     {std::to_string(size.width()), std::to_string(size.height())});
  End(std::move(result));
}

void TWholePageCapture::PutBack() {
  page_.runJavaScript(CaptureScriptCall(QStringLiteral("restore(0,-1)")) + QStringLiteral(";") +
                          CaptureScriptCall(QStringLiteral("finish()")),
                      QWebEngineScript::ApplicationWorld);
}

void TWholePageCapture::Fail(const std::string& message) {
  if (ended_) return;
  PutBack();
  End({{}, message});
}

void TWholePageCapture::Stop() {
  if (ended_) return;
  PutBack();
  TPageCaptureResult result;
  result.Stopped = true;
  End(std::move(result));
}

void TWholePageCapture::Cancel(const std::string& message) { End({{}, message}); }

void TWholePageCapture::End(TPageCaptureResult result) {
  if (ended_) return;
  ended_ = true;
  qApp->removeEventFilter(this);
  await_ = Await::kNothing;
  poll_->stop();
  scriptDeadline_->stop();
  frameDeadline_->stop();
  disconnect(frames_);
  stitcher_.reset();
  file_.reset();
  emit Status(QString());
  if (OnFinished) OnFinished(std::move(result));
}

}  // namespace ravelo
