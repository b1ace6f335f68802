#include "controls/FormPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>

namespace ravelo {
namespace {

bool ToInt(const std::string& text, int& value) {
  bool ok = false;
  value = QString::fromStdString(text).toInt(&ok);
  return ok;
}

// The free area of the screen the rectangle lies most on, the primary screen's when it lies on
// none.
QRect ScreenArea(const QRect& r) {
  QRect best;
  std::int64_t bestArea = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect free = screen->availableGeometry();
    const QRect common = free.intersected(r);
    const std::int64_t area = common.isEmpty() ? 0 : std::int64_t{common.width()} * common.height();
    if (area > bestArea) {
      best = free;
      bestArea = area;
    }
  }
  if (bestArea == 0 && QGuiApplication::primaryScreen()) best = QGuiApplication::primaryScreen()->availableGeometry();
  return best;
}

}  // namespace

TFormPlacement::TFormPlacement(QWidget* form) : QObject(form), form_(form) { form->installEventFilter(this); }

void TFormPlacement::SetStorage(ReadFn read, WriteFn write) {
  read_ = std::move(read);
  write_ = std::move(write);
}

void TFormPlacement::RestoreFormPlacement() {
  if (!read_ || IniSection.empty()) return;
  int left = 0, top = 0, width = 0, height = 0;
  const bool hasPos = ToInt(read_(IniSection, "Left"), left) && ToInt(read_(IniSection, "Top"), top);
  QRect r = form_->geometry();
  if (ToInt(read_(IniSection, "Width"), width) && ToInt(read_(IniSection, "Height"), height) && width > 0 &&
      height > 0)
    r.setSize(QSize(width, height));
  if (hasPos) r.moveTopLeft(QPoint(left, top));
  // A damaged or foreign file must not open a window larger than the screen (a window of
  // 32767 pixels a side takes gigabytes to draw) or out of reach.
  const QRect area = ScreenArea(r);
  if (!area.isEmpty()) {
    r.setSize(r.size().boundedTo(area.size()).expandedTo(form_->minimumSize()));
    if (hasPos) {
      r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() + 1 - r.width())));
      r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() + 1 - r.height())));
    }
  }
  form_->resize(r.size());
  if (hasPos) {
    form_->setGeometry(r);
    // Also at the screen's corner, where the widget already believes it is: the window takes
    // the position as given, not one the window system picks.
    if (QWindow* window = form_->windowHandle()) window->setGeometry(r);
  }
  if (read_(IniSection, "Maximized") == "True") form_->setWindowState(form_->windowState() | Qt::WindowMaximized);
}

bool TFormPlacement::SaveFormPlacement() {
  if (!write_ || IniSection.empty()) return true;
  const QRect r = form_->normalGeometry().isValid() ? form_->normalGeometry() : form_->geometry();
  bool ok = true;
  for (const auto& [key, value] : {std::pair<std::string, int>{"Left", r.x()}, {"Top", r.y()}, {"Width", r.width()},
                                   {"Height", r.height()}})
    ok = write_(IniSection, key, std::to_string(value)) && ok;
  return write_(IniSection, "Maximized", form_->isMaximized() ? "True" : "False") && ok;
}

bool TFormPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_) {
    if (event->type() == QEvent::Show && !restored_) {
      restored_ = true;
      RestoreFormPlacement();
    } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
      SaveFormPlacement();
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ravelo
