#include "controls/FormPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ravelo {
namespace {

bool ToInt(const std::string& text, int& value) {
  bool ok = false;
  value = QString::fromStdString(text).toInt(&ok);
  return ok;
}

bool OnSomeScreen(const QRect& r) {
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(r)) return true;
  return false;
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
  if (ToInt(read_(IniSection, "Width"), width) && ToInt(read_(IniSection, "Height"), height) && width > 0 &&
      height > 0)
    form_->resize(width, height);
  if (hasPos && OnSomeScreen(QRect(QPoint(left, top), form_->size()))) form_->move(left, top);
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
