#include "capture/CaptureTheObject.h"

#include "capture/Multimonitor.h"
#include "capture/Screenpixels.h"

namespace ravelo {

TCaptureObjectForm::TCaptureObjectForm(QWidget* parent) : TPickForm(parent) {
  setObjectName(QStringLiteral("CaptureObjectForm"));
  setWindowTitle(QStringLiteral("Capture Object"));
  setCursor(Qt::PointingHandCursor);
  const QRect screen = PrimaryScreenRect();
  Freeze(screen, GrabScreenBitmap(screen));
}

void TCaptureObjectForm::mouseReleaseEvent(QMouseEvent*) { Finish(kResultOk); }

}  // namespace ravelo
