#include "capture/Fakebackground.h"

namespace ravelo {

TFormFakeBackground* FormFakeBackground = nullptr;

TFormFakeBackground::TFormFakeBackground(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
  setObjectName(QStringLiteral("FormFakeBackground"));
}

}  // namespace ravelo
