#include "capture/Fakecursor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "capture/Multimonitor.h"

namespace ravelo {
namespace {

// How often the picker looks whether the pointer went to another monitor.
constexpr int kFollowMs = 100;

}  // namespace

TFormFakeCursor::TFormFakeCursor(QWidget* parent) : TPickForm(parent) {
  setObjectName(QStringLiteral("FormFakeCursor"));
  setCursor(TargetCursor());
  if (HasSeveralMonitors()) {
    SnapshotCursorMonitor();
    timer_.setInterval(kFollowMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
      const TMonitorInfo* monitor = MonitorAtCursor();
      if (monitor && monitor->Handle != monitor_) SnapshotCursorMonitor();
    });
    timer_.start();
  } else {
    SnapshotMonitor(PrimaryScreenRect());
  }
}

void TFormFakeCursor::SnapshotCursorMonitor() {
  // Between monitors of different sizes the pointer may be on none: the primary serves.
  const TMonitorInfo* monitor = CurrentMonitor(true);
  if (!monitor) monitor = PrimaryMonitor();
  if (!monitor) return;
  monitor_ = monitor->Handle;
  SnapshotMonitor(monitor->Monitor);
}

void TFormFakeCursor::SnapshotMonitor(const QRect& rect) { FreezeScreen(rect); }

std::optional<QPoint> TFormFakeCursor::PickPoint() {
  if (ShowModal() != kResultOk) return std::nullopt;
  return picked_;
}

void TFormFakeCursor::mouseReleaseEvent(QMouseEvent* event) {
  timer_.stop();
  picked_ = event->position().toPoint() + Area().topLeft();
  Finish(kResultOk);
}

QCursor TFormFakeCursor::TargetCursor() {
  constexpr int kSize = 29, kHot = 14;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  // White lines on a dark edge, so that the cross shows on light screens too.
  for (const auto& [colour, width] : {std::pair{QColor(Qt::black), 3}, {QColor(Qt::white), 1}}) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawLine(kHot, 1, kHot, kSize - 2);
    painter.drawLine(1, kHot, kSize - 2, kHot);
    painter.drawRect(kHot - 4, kHot - 4, 8, 8);
    painter.drawRect(kHot - 9, kHot - 9, 18, 18);
  }
  painter.end();
  return QCursor(pixmap, kHot, kHot);
}

}  // namespace ravelo
