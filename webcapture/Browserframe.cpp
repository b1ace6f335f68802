#include "webcapture/Browserframe.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "webcapture/Browserframeaccessible.h"

namespace ravelo {
namespace {

// Below the time Ravelo's capture waits for the answer to a move over the accessibility bus.
constexpr int kMoveWaitMs = 3000;
constexpr int kPollMs = 15;

// In a world of its own, out of reach of the page's scripts: an instant scroll to the offset,
// then where the page went and how wide its scroll bar is. Without an offset, only the answer.
QString ScrollScript(std::optional<double> top) {
  const QString move =
      top ? QStringLiteral("window.scrollTo({left: window.scrollX, top: %1, behavior: 'instant'});").arg(*top)
          : QString();
  return QStringLiteral(
             "(function () {%1 const root = document.scrollingElement || document.documentElement;"
             " return root ? [window.scrollY, Math.max(0, window.innerWidth - root.clientWidth)] : null; })()")
      .arg(move);
}

}  // namespace

TBrowserFrame::TBrowserFrame(QWidget* parent) : QWidget(parent), view_(new QWebEngineView(this)) {
  InstallBrowserFrameAccessible();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool) {
    view_->page()->runJavaScript(ScrollScript(std::nullopt), QWebEngineScript::ApplicationWorld,
                                 [frame = QPointer<TBrowserFrame>(this)](const QVariant& result) {
                                   if (frame) frame->Measured(result);
                                 });
  });
}

double TBrowserFrame::PageTop() const { return view_->page()->scrollPosition().y(); }

double TBrowserFrame::PageBottomMost() const {
  const double zoom = view_->zoomFactor() > 0 ? view_->zoomFactor() : 1;
  return std::max(0.0, view_->page()->contentsSize().height() - view_->height() / zoom);
}

int TBrowserFrame::PageScrollBarWidth() const {
  return static_cast<int>(std::lround(scrollBarCss_ * view_->zoomFactor()));
}

void TBrowserFrame::Measured(const QVariant& result) {
  const QVariantList values = result.toList();
  if (values.size() == 2) scrollBarCss_ = values[1].toDouble();
}

bool TBrowserFrame::ScrollPageTo(double top) {
  // The answer may come after the wait has given up: it then finds only the shared place.
  auto reached = std::make_shared<std::optional<double>>();
  view_->page()->runJavaScript(ScrollScript(std::round(top)), QWebEngineScript::ApplicationWorld,
                               [frame = QPointer<TBrowserFrame>(this), reached](const QVariant& result) {
                                 const QVariantList values = result.toList();
                                 if (values.size() == 2) *reached = values[0].toDouble();
                                 if (frame) frame->Measured(result);
                               });
  // The page's offset as the view knows it follows the frames drawn, not the script.
  const QPointer<TBrowserFrame> self(this);
  const auto arrived = [&] { return self && *reached && std::abs(PageTop() - **reached) < 0.5; };
  QElapsedTimer clock;
  clock.start();
  while (self && !arrived() && clock.elapsed() < kMoveWaitMs) {
    QEventLoop loop;
    QTimer::singleShot(kPollMs, &loop, &QEventLoop::quit);
    connect(view_->page(), &QWebEnginePage::scrollPositionChanged, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  return arrived();
}

}  // namespace ravelo
