/*
 * Lets the user draw a rectangle on a frozen copy of one monitor, or shows an existing one there.
 * The public calls set the band first; Run then freezes the monitor and stays in ShowModal until
 * Released or a cancel ends it.
 */
#include "capture/Selezionaarea.h"


namespace ravelo {

TFormSelezionaArea::TFormSelezionaArea(QWidget* parent) : TBandForm(parent) {
  setObjectName(QStringLiteral("FormSelezionaArea"));
}

int TFormSelezionaArea::Run(Mode mode, const TMonitorInfo& monitor) {
  mode_ = mode;
  SetShowOnly(mode == Mode::Show);
  FreezeScreen(monitor.Monitor);
  return ShowModal();
}

std::optional<TFormSelezionaArea::TSelection> TFormSelezionaArea::SelectArea(
    const TMonitorInfo& monitor) {
  SetBand(QPoint(), QPoint());
  if (Run(Mode::Select, monitor) != kResultOk) return std::nullopt;
  return TSelection{TakeCut(), monitor.Monitor.topLeft() + Selection().topLeft()};
}

std::optional<QRect> TFormSelezionaArea::DefineArea(const TMonitorInfo& monitor) {
  SetBand(QPoint(), QPoint());
  if (Run(Mode::Define, monitor) != kResultOk) return std::nullopt;
  return Selection().translated(monitor.Monitor.topLeft());
}

void TFormSelezionaArea::ShowArea(const TMonitorInfo& monitor, const QRect& area) {
  // The band is relative to the monitor: an area at (2000, 100) on a monitor that starts at (1920,
  // 0) begins at (80, 100).
  const QPoint start = area.topLeft() - monitor.Monitor.topLeft();
  SetBand(start, start + QPoint(area.width(), area.height()));
  Run(Mode::Show, monitor);
}

void TFormSelezionaArea::Released() {
  if (mode_ == Mode::Select)
    FinishWithCut();
  else
    Finish(kResultOk);
}

}  // namespace ravelo
