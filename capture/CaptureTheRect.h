#pragma once

#include <QPoint>

#include "capture/Rubberband.h"

namespace ravelo {

// The selection form of the capture component: a rectangle drawn with the left button over a
// frozen copy of the primary monitor. A release that leaves a rectangle with a size cuts it
// out of the frozen copy and ends the form with kResultOk; a release without a drag cancels.
class TCaptureRectForm : public TBandForm {
  Q_OBJECT

 public:
  explicit TCaptureRectForm(QWidget* parent = nullptr);

  // The selection's top-left corner in screen coordinates.
  QPoint ResultTopLeft() const { return Area().topLeft() + Selection().topLeft(); }

 protected:
  void Released() override { FinishWithCut(); }
};

}  // namespace ravelo
