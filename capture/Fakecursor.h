#pragma once

#include <QCursor>
#include <QPoint>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "capture/Pickform.h"

namespace ravelo {

// The point picker of the object and window commands: it covers one monitor with a frozen
// copy of it; with several monitors it starts on the monitor under the pointer and follows
// the pointer to another monitor within 100 ms.
class TFormFakeCursor : public TPickForm {
  Q_OBJECT

 public:
  explicit TFormFakeCursor(QWidget* parent = nullptr);

  // Shows the form and returns the point (screen coordinates) where a mouse button was
  // released; nullopt when the pick was cancelled.
  std::optional<QPoint> PickPoint();

  // The picker's own cursor: a white cross-hair with two nested squares, hot spot in the
  // middle. The object command shows the pointing hand instead.
  static QCursor TargetCursor();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SnapshotCursorMonitor();
  void SnapshotMonitor(const QRect& rect);

  QTimer timer_;
  std::uint64_t monitor_ = 0;
  QPoint picked_;
};

}  // namespace ravelo
