// The main window's magnifier: the window, its lens capture and its hot keys.
#include "capture/CaptureController.h"
#include "capture/Magnify.h"
#include "capture/Multimonitor.h"
#include "capture/Screengrabber.h"
#include "foundation/Settings.h"

namespace ravelo {

void TCaptureController::CreateMagnifierCommands() {
  for (TMenuItem* item : {MagnifierMenuItem, MagnifierTrayItem})
    EnableCommandItem(item, &TCaptureController::PopMagnifierClick);
}

void TCaptureController::PopMagnifierClick() {
  if (!FormMagnify) {
    TMagnifyHost host;
    host.HotKeys = host_.SystemHotKeys();
    host.LensHotKeyId = HotKeyLente;
    host.ColorHotKeyId = HotKeyColore;
    host.CaptureLens = [this](const QRect& lens) { CaptureLensRect(lens); };
    host.CurrentMonitor = [this]() -> std::optional<QRect> {
      const TMonitorInfo* monitor = CurrentMonitor(UseMonitorAtCursor);
      return monitor ? std::optional<QRect>(monitor->Monitor) : std::nullopt;
    };
    magnify_ = std::make_unique<TFormMagnify>(std::move(host));
    FormMagnify = magnify_.get();
    // Freed from the event loop: the close may come from the window's own menu.
    connect(magnify_.get(), &TFormMagnify::Closed, this, &TCaptureController::DropClosedMagnifier, Qt::QueuedConnection);
  }
  magnify_->ShowTopmost();
}

void TCaptureController::DropClosedMagnifier() {
  // Opened again before this came: it stays.
  if (!magnify_ || magnify_->isVisible()) return;
  FormMagnify = nullptr;
  magnify_.reset();
}

void TCaptureController::CaptureLensRect(const QRect& lens) {
  if (!state_.CaptureAllowed) return;
  QRect rect = lens;
  auto bitmap = ScreenCapture->CaptureRect(rect);
  StoreNewCapture(std::move(bitmap), ProgramSettings.SalvaCursoreLente, rect.topLeft(), ProgramSettings.EvtCatturaLente);
}

}  // namespace ravelo
