// The main window's magnifier: the window, its lens capture and its hot keys.
#include "capture/Magnify.h"
#include "capture/Multimonitor.h"
#include "capture/Screengrabber.h"
#include "app/Ravelomain.h"
#include "foundation/Settings.h"

namespace ravelo {

void TFormRaveloMain::CreateMagnifierCommands() {
  for (const char* name : {"MagnifierMenuItem", "MagnifierTrayItem"})
    EnableCommandItem(name, &TFormRaveloMain::PopMagnifierClick);
  connect(this, &TFormRaveloMain::HotKeyPressed, this, [](int id) {
    if (FormMagnify) FormMagnify->HotKeyPressed(id);
  });
}

void TFormRaveloMain::PopMagnifierClick() {
  if (!FormMagnify) {
    TMagnifyHost host;
    host.HotKeys = HotKeys.get();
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
    connect(magnify_.get(), &TFormMagnify::Closed, this, &TFormRaveloMain::DropClosedMagnifier, Qt::QueuedConnection);
  }
  magnify_->ShowTopmost();
}

void TFormRaveloMain::DropClosedMagnifier() {
  // Opened again before this came: it stays.
  if (!magnify_ || magnify_->isVisible()) return;
  FormMagnify = nullptr;
  magnify_.reset();
}

void TFormRaveloMain::CaptureLensRect(const QRect& lens) {
  if (!CaptureAllowed) return;
  QRect rect = lens;
  auto bitmap = ScreenCapture->CaptureRect(rect);
  StoreNewCapture(std::move(bitmap), ProgramSettings.SalvaCursoreLente, rect.topLeft(), ProgramSettings.EvtCatturaLente);
}

}  // namespace ravelo
