/*
 * Builds the pick window by freezing the primary monitor's rectangle in the constructor; the
 * button's release, not its press, then ends it.
 */
#include "capture/CaptureTheObject.h"

#include "capture/Multimonitor.h"

namespace ravelo {

TCaptureObjectForm::TCaptureObjectForm(QWidget* parent) : TPickForm(parent) {
  setObjectName(QStringLiteral("CaptureObjectForm"));
  setWindowTitle(QStringLiteral("Capture Object"));
  setCursor(Qt::PointingHandCursor);
  const QRect screen = PrimaryScreenRect();
  FreezeScreen(screen);
}

void TCaptureObjectForm::mouseReleaseEvent(QMouseEvent*) { Finish(kResultOk); }

}  // namespace ravelo
