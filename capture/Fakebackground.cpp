/*
 * Puts a plain one-colour window directly beneath another: ShowBehind places, shows and restacks
 * it, and paintEvent fills it with the colour stored beforehand.
 */
#include "capture/Fakebackground.h"

#include <QGuiApplication>
#include <QPainter>

#include "capture/Pickform.h"
#include "controls/Colors.h"
#include "platform/Services.h"

namespace ravelo {

TFormFakeBackground* FormFakeBackground = nullptr;

TFormFakeBackground::TFormFakeBackground(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                          Qt::Tool) {
  setObjectName(QStringLiteral("FormFakeBackground"));
  // paintEvent covers the whole widget, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_ShowWithoutActivating);
}

bool TFormFakeBackground::ShowBehind(const QRect& rect, int color, platform::WindowId above) {
  color_ = color;
  setGeometry(rect);
  ShowExposed(*this);
  // The window must exist on the server before it can be restacked.
  QGuiApplication::sync();
  if (!platform::CurrentServices().Windows().StackBelow(static_cast<platform::WindowId>(winId()), above)) {
    hide();
    QGuiApplication::sync();
    return false;
  }
  // Paints at once instead of waiting for the event loop, so that the sync below sends the server
  // a window already filled with the new colour.
  repaint();
  QGuiApplication::sync();
  return true;
}

void TFormFakeBackground::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), ToQColor(color_));
}

}  // namespace ravelo
