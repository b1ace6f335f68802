#pragma once

#include <QPoint>
#include <QRect>
#include <memory>
#include <optional>

#include "capture/Multimonitor.h"
#include "capture/Rubberband.h"

namespace ravelo {

// The area form of the several-monitor selection and of the fixed capture area: a frozen
// copy of one monitor on which a rectangle is drawn (and cut), defined or shown.
class TFormSelezionaArea : public TBandForm {
  Q_OBJECT

 public:
  struct TSelection {
    std::unique_ptr<TRawBMP> Bitmap;
    QPoint TopLeft;  // screen coordinates
  };

  explicit TFormSelezionaArea(QWidget* parent = nullptr);

  // The rectangle drawn on the monitor, cut out of its frozen copy; nullopt when the form was
  // cancelled or clicked without a drag.
  std::optional<TSelection> SelectArea(const TMonitorInfo& monitor);
  // The rectangle drawn on the monitor in screen coordinates (a click gives an empty one);
  // nullopt when the form was cancelled.
  std::optional<QRect> DefineArea(const TMonitorInfo& monitor);
  // Shows the area (screen coordinates) framed on the frozen monitor until the left button is
  // released or the form is cancelled.
  void ShowArea(const TMonitorInfo& monitor, const QRect& area);

 protected:
  void Released() override;

 private:
  enum class Mode { Select, Show, Define };
  int Run(Mode mode, const TMonitorInfo& monitor);

  Mode mode_ = Mode::Select;
};

}  // namespace ravelo
