#include "capture/CaptureTheRect.h"

#include "capture/Multimonitor.h"
#include "capture/Screenpixels.h"

namespace ravelo {

TCaptureRectForm::TCaptureRectForm(QWidget* parent) : TBandForm(parent) {
  setObjectName(QStringLiteral("CaptureRectForm"));
  const QRect screen = PrimaryScreenRect();
  Freeze(screen, GrabScreenBitmap(screen));
}

}  // namespace ravelo
