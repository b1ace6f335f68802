// The main window's fixed capture area: defined once with the mouse, kept in the settings,
// shown framed on the screen and captured again and again.
#include "capture/CaptureController.h"

#include "capture/Capturearea.h"
#include "capture/Multimonitor.h"
#include "capture/Screengrabber.h"
#include "capture/Selezionaarea.h"
#include "foundation/Configurazione.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// The position in kAreaKeys ties a key to its edge: loading reads keys 0 to 3 as left, top, right,
// bottom, and defining writes values[0] to values[3] under the same indexes. Another order would
// mix up the edges of areas already saved.
constexpr const char* kAreaSection = "Persistenza";
constexpr const char* kAreaKeys[] = {"AreaCatturaLeft", "AreaCatturaTop", "AreaCatturaRight", "AreaCatturaBottom"};

}  // namespace

void TCaptureController::LoadCaptureArea() {
  // Emptied first, so that each early return below leaves no area defined.
  CaptureArea.reset();
  TConfigurazione* config = UserConfig();
  if (!config) return;
  // The left edge also tells whether an area was saved: with the key missing, the default
  // kNoCaptureArea comes back and the other three are not read.
  const int left = config->ReadInteger(kAreaSection, kAreaKeys[0], kNoCaptureArea);
  if (left == kNoCaptureArea) return;
  CaptureArea = CaptureAreaFromValues(left, config->ReadInteger(kAreaSection, kAreaKeys[1], 0),
                                      config->ReadInteger(kAreaSection, kAreaKeys[2], 0),
                                      config->ReadInteger(kAreaSection, kAreaKeys[3], 0), MonitorsUnion());
}

void TCaptureController::PopDefinisciAreaClick() {
  const TMonitorInfo* current = CurrentMonitor(UseMonitorAtCursor);
  if (!current) return;
  // Copied before the form opens, so that the form does not depend on what the pointer refers to
  // later.
  const TMonitorInfo monitor = *current;
  const auto area = TFormSelezionaArea().DefineArea(monitor);
  // Cancelled: the area defined before stays.
  if (!area) return;
  // Unlike a cancel, an area without width or height, say 0 by 50, is answered with a message; the
  // area defined before stays here too.
  if (area->isEmpty()) {
    ShowInfoMessage(Translate("Messages.AreaVuota", "L'area di cattura deve avere una larghezza e un'altezza: "
                                                    "trascinare il mouse per disegnarla."),
                    Translate("Messages.TtlNessunaArea", "Nessuna area definita"));
    return;
  }
  // Set before the settings are written, so the area can be used in this session even when there
  // is no user configuration.
  CaptureArea = *area;
  if (TConfigurazione* config = UserConfig()) {
    const auto values = CaptureAreaValues(*area);
    for (int i = 0; i < 4; ++i) config->WriteInteger(kAreaSection, kAreaKeys[i], values[i]);
  }
}

void TCaptureController::CaptureAreaCommand() {
  if (!state_.CaptureAllowed || !CaptureArea || !CurrentMonitor(UseMonitorAtCursor)) return;
  // Clipped anew at each capture, because the monitors may have changed since the area was
  // defined; CaptureArea itself is not reassigned.
  const auto area = ClipCaptureArea(*CaptureArea, MonitorsUnion());
  if (!area) return;
  // The wait comes after the checks, so a command with nothing to capture ends at once, and right
  // before the grab.
  WaitCaptureDelay();
  // The corner passed on is that of the clipped area, the one really grabbed, so it matches the
  // picture and not the stored area.
  StoreNewCapture(GrabScreenOrThrow(*area), ProgramSettings.SalvaCursoreDesktop, area->topLeft(),
                  ProgramSettings.EvtCatturaArea);
}

void TCaptureController::PopMostraAreaClick() {
  if (!CaptureArea) {
    ShowInfoMessage(Translate("Messages.NessunaArea", "Non è stata definita alcuna area di cattura. Utilizzare la "
                                                      "funzione 'Definisci area'"),
                    Translate("Messages.TtlNessunaArea", "Nessuna area definita"));
    return;
  }
  const TMonitorInfo* current = CurrentMonitor(UseMonitorAtCursor);
  if (!current) return;
  const TMonitorInfo monitor = *current;
  // The form gets the area as defined, without the clipping that a capture applies.
  TFormSelezionaArea().ShowArea(monitor, *CaptureArea);
}

}  // namespace ravelo
