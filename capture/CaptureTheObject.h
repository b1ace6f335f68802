#pragma once

#include "capture/Pickform.h"

namespace ravelo {

// The object pick form of the capture component: it covers the primary monitor with a frozen
// copy of it, shows the pointing hand and ends with kResultOk at the release of any button.
class TCaptureObjectForm : public TPickForm {
  Q_OBJECT

 public:
  explicit TCaptureObjectForm(QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace ravelo
