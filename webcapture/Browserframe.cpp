#include "webcapture/Browserframe.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cmath>
#include <memory>
#include <optional>

#include "webcapture/Browserframeaccessible.h"

namespace ravelo {
namespace {

// Below the time Ravelo's capture waits for the answer to a move over the accessibility bus.
constexpr int kMoveWaitMs = 3000;
// Below the time it waits for the answer to a read.
constexpr int kReadWaitMs = 500;
constexpr int kPollMs = 15;

// In a world of its own, out of reach of the page's scripts: an instant scroll to the offset,
// counted, with the count kept once the page has drawn a frame after it (the second frame
// callback from now runs after the first frame is out); then where the page is, how far it
// goes, how wide its scroll bar is and the last move drawn. Without an offset, only the answer.
// (The engine's own scroll position is no witness: it may, for a page, never report its
// offset at all.)
QString PlaceScript(std::optional<double> top = std::nullopt) {
  const QString move =
      top ? QStringLiteral("window.scrollTo({left: window.scrollX, top: %1, behavior: 'instant'});"
                           " const move = (window.raveloMoves || 0) + 1; window.raveloMoves = move;"
                           " requestAnimationFrame(() => requestAnimationFrame(() => { window.raveloDrawn = move; }));")
                .arg(*top)
          : QString();
  return QStringLiteral(
             "(function () {%1 const root = document.scrollingElement || document.documentElement;"
             " return root ? [window.scrollY, Math.max(0, root.scrollHeight - root.clientHeight),"
             " Math.max(0, window.innerWidth - root.clientWidth), window.raveloDrawn || 0,"
             " window.raveloMoves || 0] : null; })()")
      .arg(move);
}

// Runs the event loop for a moment, user input left waiting.
void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

TBrowserFrame::TBrowserFrame(QWidget* parent) : QWidget(parent), view_(new QWebEngineView(this)) {
  InstallBrowserFrameAccessible();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool) { Ask(PlaceScript(), 0); });
}

double TBrowserFrame::PageTop() {
  Ask(PlaceScript(), kReadWaitMs);
  return top_;
}

double TBrowserFrame::PageBottomMost() {
  Ask(PlaceScript(), kReadWaitMs);
  return bottomMost_;
}

int TBrowserFrame::PageScrollBarWidth() const {
  return view_ ? static_cast<int>(std::lround(scrollBarCss_ * view_->zoomFactor())) : 0;
}

std::optional<QVariantList> TBrowserFrame::Ask(const QString& script, int waitMs) {
  if (!view_) return std::nullopt;
  // An answer that comes after the wait has given up is still taken, by a frame still there.
  auto answer = std::make_shared<std::optional<QVariantList>>();
  view_->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                               [frame = QPointer<TBrowserFrame>(this), answer](const QVariant& result) {
                                 *answer = result.toList();
                                 if (frame) frame->Measured(**answer);
                               });
  const QPointer<TBrowserFrame> self(this);
  QElapsedTimer clock;
  clock.start();
  while (self && !*answer && clock.elapsed() < waitMs) Spin(kPollMs);
  return *answer;
}

void TBrowserFrame::Measured(const QVariantList& place) {
  if (place.size() != 5) return;
  top_ = place[0].toDouble();
  bottomMost_ = place[1].toDouble();
  scrollBarCss_ = place[2].toDouble();
}

bool TBrowserFrame::ScrollPageTo(double top) {
  QElapsedTimer clock;
  clock.start();
  const QPointer<TBrowserFrame> self(this);
  const auto moved = Ask(PlaceScript(std::round(top)), kMoveWaitMs);
  if (!moved || moved->size() != 5) return false;
  const double move = (*moved)[4].toDouble();
  while (self && clock.elapsed() < kMoveWaitMs) {
    const auto now = Ask(PlaceScript(), static_cast<int>(kMoveWaitMs - clock.elapsed()));
    if (now && now->size() == 5 && (*now)[3].toDouble() >= move) return true;
    if (self) Spin(kPollMs);
  }
  return false;
}

}  // namespace ravelo
