#include "capture/Pickform.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

#include "capture/Screengrabber.h"
#include "capture/Screenpixels.h"
#include "platform/Services.h"

namespace ravelo {
namespace {

// How long a pick form waits for the server to show it and for another program (a hot key
// still held down) to let the keyboard go.
constexpr int kShowTimeoutMs = 2000;
constexpr int kGrabTimeoutMs = 1500;

}  // namespace

void ShowExposed(QWidget& widget) {
  widget.show();
  QElapsedTimer clock;
  clock.start();
  while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) &&
         clock.elapsed() < kShowTimeoutMs)
    // Short steps: the window is usually exposed within a millisecond or two, and the capture
    // waits for it.
    WaitDelay(1, TDelayStyle::wsDelay);
}

TPickForm::TPickForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                          Qt::WindowStaysOnTopHint),
      frozen_(std::make_unique<TRawBMP>()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setCursor(Qt::CrossCursor);
}

TPickForm::~TPickForm() = default;

void TPickForm::Freeze(const QRect& area, std::unique_ptr<TRawBMP> image) {
  area_ = area;
  if (!image) {
    image = std::make_unique<TRawBMP>();
    image->SetSize(area.width(), area.height());
  }
  frozen_ = std::move(image);
  picture_ = QPixmap::fromImage(frozen_->MemoryImage());
  setGeometry(area);
  update();
}

void TPickForm::FreezeScreen(const QRect& area) {
  ClearScreenForGrab();
  Freeze(area, GrabScreenBitmap(area));
}

int TPickForm::ShowModal() {
  result_ = kResultNone;
  ShowExposed(*this);
  raise();
  HoldInput();
  if (result_ == kResultNone) {
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
  }
  grab_.reset();
  hide();
  // The server takes the form off the screen before anyone looks at the screen again.
  QGuiApplication::sync();
  return result_;
}

void TPickForm::HoldInput() {
  QGuiApplication::sync();
  const auto window = static_cast<platform::WindowId>(winId());
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    grab_ = platform::CurrentServices().GrabInput(window, true);
    if (grab_->Held() || grab_->Outcome() == platform::InputGrabStatus::kNoDisplay ||
        clock.elapsed() > kGrabTimeoutMs)
      break;
    WaitDelay(20, TDelayStyle::wsDelay);
  }
  // Without the keyboard (another program keeps it) the mouse alone still picks.
  if (!grab_->Held()) grab_ = platform::CurrentServices().GrabInput(window, false);
}

bool TPickForm::Ready() const { return loop_ && grab_ && grab_->Held(); }

void TPickForm::Finish(int result) {
  result_ = result;
  if (loop_) loop_->quit();
}

void TPickForm::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::black);
  painter.drawPixmap(event->rect(), picture_, event->rect());
}

void TPickForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    Finish(kResultCancel);
  else
    QWidget::keyPressEvent(event);
}

void TPickForm::closeEvent(QCloseEvent* event) {
  Finish(kResultCancel);
  event->ignore();
}

}  // namespace ravelo
