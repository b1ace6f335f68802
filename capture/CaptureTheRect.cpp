/*
 * The constructor only freezes the primary monitor; the band and its cut come from TBandForm.
 */
#include "capture/CaptureTheRect.h"

#include "capture/Multimonitor.h"

namespace ravelo {

TCaptureRectForm::TCaptureRectForm(QWidget* parent) : TBandForm(parent) {
  setObjectName(QStringLiteral("CaptureRectForm"));
  const QRect screen = PrimaryScreenRect();
  FreezeScreen(screen);
}

}  // namespace ravelo
