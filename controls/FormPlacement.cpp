#include "controls/FormPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <utility>

namespace ravelo {
namespace {

// The frame is asked for this often, at most this many times, after the window is shown (a
// busy machine may take seconds to frame a window).
constexpr int kFrameCheckMs = 50;
constexpr int kFrameChecks = 200;

bool ToInt(const std::string& text, int& value) {
  bool ok = false;
  value = QString::fromStdString(text).toInt(&ok);
  return ok;
}

// The free area of the screen the rectangle lies most on, the primary screen's when it lies on
// none.
QRect ScreenArea(const QRect& r) {
  QRect best;
  std::int64_t bestArea = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect free = screen->availableGeometry();
    const QRect common = free.intersected(r);
    const std::int64_t area = common.isEmpty() ? 0 : std::int64_t{common.width()} * common.height();
    if (area > bestArea) {
      best = free;
      bestArea = area;
    }
  }
  if (bestArea == 0 && QGuiApplication::primaryScreen()) best = QGuiApplication::primaryScreen()->availableGeometry();
  return best;
}

}  // namespace

QRect FitWindowInArea(QRect client, std::optional<QPoint> framePos, QMargins frame, QRect area, QSize minimum) {
  const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  // A damaged or foreign file must not open a window larger than the screen (a window of
  // 32767 pixels a side takes gigabytes to draw) or out of reach.
  client.setSize(client.size().boundedTo(area.size() - frameSize).expandedTo(minimum));
  if (!framePos) return client;
  const QSize outer = client.size() + frameSize;
  const QPoint corner(std::clamp(framePos->x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
                      std::clamp(framePos->y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
  client.moveTopLeft(corner + QPoint(frame.left(), frame.top()));
  return client;
}

TFormPlacement::TFormPlacement(QWidget* form) : QObject(form), form_(form) { form->installEventFilter(this); }

void TFormPlacement::SetStorage(ReadFn read, WriteFn write, SavedFn saved) {
  read_ = std::move(read);
  write_ = std::move(write);
  saved_ = std::move(saved);
}

QMargins TFormPlacement::Frame() const {
  const QWindow* window = form_->windowHandle();
  return window ? window->frameMargins() : QMargins();
}

void TFormPlacement::RestoreFormPlacement() {
  if (!read_ || IniSection.empty()) return;
  int left = 0, top = 0, width = 0, height = 0;
  Stored stored{std::nullopt, form_->size()};
  if (ToInt(read_(IniSection, "Left"), left) && ToInt(read_(IniSection, "Top"), top)) stored.framePos = QPoint(left, top);
  if (ToInt(read_(IniSection, "Width"), width) && ToInt(read_(IniSection, "Height"), height) && width > 0 &&
      height > 0)
    stored.size = QSize(width, height);
  Place(stored);
  if (Frame().isNull()) {
    // The window manager tells the frame once it has framed the window; it may move nothing
    // meanwhile, so the frame is also asked for a few times.
    awaitingFrame_ = stored;
    frameChecks_ = 0;
    QTimer::singleShot(kFrameCheckMs, this, [this] { CheckFrame(); });
  }
  if (read_(IniSection, "Maximized") == "True") form_->setWindowState(form_->windowState() | Qt::WindowMaximized);
}

void TFormPlacement::Place(const Stored& stored) {
  const QMargins frame = Frame();
  QRect client(form_->geometry().topLeft(), stored.size);
  if (stored.framePos) client.moveTopLeft(*stored.framePos + QPoint(frame.left(), frame.top()));
  const QRect area = ScreenArea(client.marginsAdded(frame));
  if (!area.isEmpty()) client = FitWindowInArea(client, stored.framePos, frame, area, form_->minimumSize());
  form_->resize(client.size());
  if (!stored.framePos) return;
  form_->setGeometry(client);
  // Also at the screen's corner, where the widget already believes it is: the window takes
  // the position as given, not one the window system picks.
  if (QWindow* window = form_->windowHandle()) window->setGeometry(client);
}

void TFormPlacement::CheckFrame() {
  if (!awaitingFrame_) return;
  if (Frame().isNull()) {
    if (++frameChecks_ < kFrameChecks) QTimer::singleShot(kFrameCheckMs, this, [this] { CheckFrame(); });
    return;
  }
  // The window manager has framed the window: its frame too must lie within the screen, where
  // it was stored or where the window manager put it.
  Stored stored = *std::exchange(awaitingFrame_, std::nullopt);
  if (!stored.framePos) stored.framePos = form_->frameGeometry().topLeft();
  if (!form_->isMaximized()) Place(stored);
}

bool TFormPlacement::SaveFormPlacement() {
  if (!write_ || IniSection.empty()) return true;
  const QRect r = form_->normalGeometry().isValid() ? form_->normalGeometry() : form_->geometry();
  const QMargins frame = Frame();
  bool ok = true;
  for (const auto& [key, value] :
       {std::pair<std::string, int>{"Left", r.x() - frame.left()}, {"Top", r.y() - frame.top()}, {"Width", r.width()},
        {"Height", r.height()}})
    ok = write_(IniSection, key, std::to_string(value)) && ok;
  ok = write_(IniSection, "Maximized", form_->isMaximized() ? "True" : "False") && ok;
  return (!saved_ || saved_()) && ok;
}

bool TFormPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_) {
    if (event->type() == QEvent::Show && !restored_) {
      restored_ = true;
      RestoreFormPlacement();
    } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
      SaveFormPlacement();
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && awaitingFrame_ &&
               !Frame().isNull()) {
      // Only the frame's arrival is news here: before it, the polls alone ask again, so that
      // moves and resizes neither start more of them nor use theirs up.
      CheckFrame();
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ravelo
