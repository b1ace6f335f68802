#include "capture/Captureseries.h"

#include <QApplication>
#include <string>

#include "ui/Support/Supportform.h"

namespace ravelo {

TCaptureSeries::TCaptureSeries(QObject* parent, std::function<void()> trigger, std::function<int()> reserve,
                               std::function<void(int)> shoot, std::function<void(const std::string&)> onFailure)
    : QObject(parent),
      TrayIcons(LoadTrayIcons()),
      // A shot waits while one of the program's pop-up menus is open: it must neither take the
      // menu nor close it.
      Shots(std::move(reserve), std::move(shoot), std::move(onFailure),
            [] { return QApplication::activePopupWidget() != nullptr; }) {
  Timer.setInterval(1000);
  QObject::connect(&Timer, &QTimer::timeout, this, trigger);
  TrayCycle.setInterval(1000);
  MouseCapture = std::make_unique<TMouseCapture>(trigger);
  KeyCapture = std::make_unique<TKeyCapture>(trigger);
}

std::vector<QIcon> LoadTrayIcons() {
  std::vector<QIcon> icons;
  for (int i = 0; i < 4; ++i) {
    const QPixmap picture = GetPngImage("TrayIcons" + std::to_string(i));
    if (!picture.isNull()) icons.emplace_back(picture);
  }
  return icons;
}

}  // namespace ravelo
