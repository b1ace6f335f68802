// The capture series of the main window: started and stopped from the toolbar toggle, the
// "Cattura" menu, the notification-area menu and a hot key; its shots come from the timer,
// the mouse and key triggers and the scheduler.
#include "capture/CaptureController.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <algorithm>
#include <cerrno>

#include "capture/Capturecommands.h"
#include "capture/Captureseries.h"
#include "capture/Eventiacquisizione.h"
#include "capture/Schedulatore.h"
#include "capture/Screengrabber.h"
#include "capture/Screenpixels.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "catalog/Previewthread.h"
#include "controls/FlatPanel.h"
#include "foundation/Clock.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "imaging/Rawbmp.h"
#include "ui/Parentedmodalform.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// The hook clients read at most this many codes of their lists.
constexpr std::size_t kMouseEventCount = 10;
constexpr std::size_t kKeyEventCount = 9;

}  // namespace

void TCaptureController::CreateSeriesCommands() {
  Series = new TCaptureSeries(
      this, [this] { TriggerCapture(); },
      // A refresh of the strip meanwhile recomputes the highest index from the table, without
      // the shots that still wait: they keep theirs.
      [this] {
        state_.HighestIndex = Series->LastIndex = std::max(state_.HighestIndex, Series->LastIndex) + 1;
        return state_.HighestIndex;
      },
      [this](int n) {
        auto bitmap = ScreenCapture->CaptureDesktop();
        if (!bitmap || bitmap->Width() == 0 || bitmap->Height() == 0) return;
        // Dated by its trigger: a shot an open menu held is taken late.
        const int stored = StoreSeriesCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(),
                                              TakeAsImage(std::move(bitmap)), n, ProgramSettings.SalvaCursoreDesktop,
                                              Series->Shots.RunningTriggerTime());
        state_.HighestIndex = std::max(state_.HighestIndex, stored);
      },
      [](const std::string& reason) {
        ShowErrorMessage(TranslateFormat("Messages.ErroreCatturaSerie",
                                         "Impossibile salvare la cattura della serie: {0}", {reason}),
                         Translate("Messages.TtlErrore", "Errore"));
      });
  connect(&Series->TrayCycle, &QTimer::timeout, Series, [this] {
    if (!TrayIcon || Series->TrayIcons.empty()) return;
    Series->TrayIconIndex = (Series->TrayIconIndex + 1) % static_cast<int>(Series->TrayIcons.size());
    TrayIcon->setIcon(Series->TrayIcons[Series->TrayIconIndex]);
  });
  connect(BtnIniziaCattura, &QToolButton::clicked, this, &TCaptureController::BtnIniziaCatturaClick);
  BtnIniziaCattura->setEnabled(true);
  EnableCommandItem(PopCatturaEventi, &TCaptureController::PopCatturaEventiClick);
  EnableCommandItem(PopStartCattura, &TCaptureController::PopStartCatturaClick);
  EnableCommandItem(PopStopCattura, &TCaptureController::PopStopCatturaClick);
  EnableCommandItem(PopSchedulaCattura, &TCaptureController::PopSchedulaCatturaClick);
  LblSched->installEventFilter(new TClickFilter(LblSched, [this] { PopSchedulaCatturaClick(); }));
  PnlScheds->installEventFilter(new TClickFilter(PnlScheds, [this] { PopSchedulaCatturaClick(); }));
  Scheduler = new TSchedulatore({[this] { StartTriggeredCapture(false); },
                                 [this] {
                                   if (!state_.CaptureAllowed) return false;
                                   TriggerCapture();
                                   return true;
                                 },
                                 [this] { StopTriggeredCapture(false); }, [this] { NotifySchedulerChanged(); }},
                                this);
  LoadSchedule();
  connect(TrayMenu, &QMenu::aboutToShow, this, &TCaptureController::ShowSeriesState);
}

void TCaptureController::BtnIniziaCatturaClick() {
  // The click has flipped the button; the series decides what it shows.
  if (Series->Interactive)
    StopTriggeredCapture(true);
  else
    AskAndStartSeries();
}

void TCaptureController::AskAndStartSeries() {
  // One dialog at a time: a second start (the hot key, the notification-area menu) while it is
  // open would open another one over it.
  if (Series->Interactive || seriesDialogOpen_) return;
  seriesDialogOpen_ = true;
  TFormEventiAcquisizione* dialog = CreateFormEventiAcquisizione();
  const bool confirmed = dialog && dialog->EditCaptureSettings(GetCaptureSettings()) == 1;
  seriesDialogOpen_ = false;
  if (confirmed && !Series->Interactive)
    StartTriggeredCapture(true);
  else
    ShowSeriesState();
}

void TCaptureController::ShowSeriesState() {
  BtnIniziaCattura->setChecked(Series->Interactive);
  if (PopStartCattura) PopStartCattura->setEnabled(!Series->Interactive);
  if (PopStopCattura) PopStopCattura->setEnabled(Series->Interactive);
}

void TCaptureController::PopCatturaEventiClick() { BtnIniziaCatturaClick(); }

void TCaptureController::PopStartCatturaClick() {
  if (!Series->Interactive) AskAndStartSeries();
}

void TCaptureController::PopStopCatturaClick() {
  if (Series->Interactive) StopTriggeredCapture(true);
}

void TCaptureController::HotKeyEventiHotKey() {
  // Not while any box or dialog of the program is open (the series dialog, or a box over it):
  // the series would start or stop behind its back.
  if (state_.CaptureAllowed && !QApplication::activeModalWidget() && !seriesDialogOpen_) BtnIniziaCatturaClick();
}

TImpostazioniCattura& TCaptureController::GetCaptureSettings() {
  if (!CaptureSettings) CaptureSettings = std::make_unique<TImpostazioniCattura>();
  return *CaptureSettings;
}

void TCaptureController::StartTriggeredCapture(bool interactive) {
  if (interactive) host_.MinimiseWindow();
  if (!Series->Interactive && !Series->Scheduled) {
    Series->Shots.Start();
    Series->LastIndex = -1;
    Series->TrayIconIndex = 0;
    Series->TrayCycle.start();
  }
  if (!ProgramSettings.DelayEventi) ScreenCapture->Delay = 0;
  if (!interactive) {
    Series->Scheduled = true;
    return;
  }
  Series->Interactive = true;
  ShowSeriesState();
  const TImpostazioniCattura& settings = GetCaptureSettings();
  Series->Timer.setInterval(settings.Interval);
  if (settings.Timed) Series->Timer.start();
  if (settings.Mouse) Series->MouseCapture->Install(settings.MouseEvents, kMouseEventCount);
  if (settings.Keyboard) Series->KeyCapture->Install(settings.KeyEvents, kKeyEventCount, settings.Characters);
}

void TCaptureController::TimerCatturaTimer() { TriggerCapture(); }

void TCaptureController::TriggerCapture() {
  if (Series && (Series->Interactive || Series->Scheduled)) Series->Shots.Trigger();
}

void TCaptureController::StopTriggeredCapture(bool interactive) {
  if (interactive ? !Series->Interactive : !Series->Scheduled) return;
  if (interactive) {
    Series->Interactive = false;
    ShowSeriesState();
    Series->Timer.stop();
    UninstallMouseCapture();
    UninstallKeyCapture();
    // The user's stop drops what waits, unless the other kind of series still runs.
    if (!Series->Scheduled) Series->Shots.Cancel();
    // A stop can come in the middle of a shot (its capture delay and its repaint handle
    // events): the rest waits until that shot is stored, so that the window comes back only
    // after the shot has taken the screen, and the thumbnails and the strip count the shot too.
    Series->Shots.AfterRunningShot([this] { EndSeriesStop(true); });
    return;
  }
  Series->Scheduled = false;
  // A run ends on its clock, not by a hand: the shots it triggered that still wait (an open
  // menu holds them) are taken first, however late.
  Series->Shots.AfterTriggeredShots([this] { EndSeriesStop(false); });
}

void TCaptureController::EndSeriesShots() {
  if (const int dropped = Series->Shots.Dropped(); dropped > 0)
    ShowErrorMessage(TranslateFormat("Messages.ScattiSeriePersi",
                                     "{0} scatti della serie sono andati persi: arrivavano più in fretta di "
                                     "quanto si potessero prendere.",
                                     {std::to_string(dropped)}),
                     Translate("Messages.TtlErrore", "Errore"));
  Series->TrayCycle.stop();
  Series->TrayIconIndex = 0;
  if (TrayIcon && !Series->TrayIcons.empty()) TrayIcon->setIcon(Series->TrayIcons.front());
  if (!ProgramSettings.DelayEventi) ScreenCapture->Delay = ProgramSettings.DelayCattura;
}

void TCaptureController::EndSeriesStop(bool interactive) {
  // The other kind of series may still run, or a new one have started: it keeps its shots, the
  // icon and the delay.
  if (!Series->Interactive && !Series->Scheduled) EndSeriesShots();
  if (interactive) host_.RestoreApplication();
  try {
    DC->SaveScreensTable();
  } catch (const std::exception& error) {
    ShowErrorMessage(error.what(), Translate("Messages.TtlErrore", "Errore"));
  }
  RegenerateThumbnails(false, true, state_.CaptureAllowed);
  host_.RefreshCatalogView();
}

void TCaptureController::UninstallMouseCapture() {
  if (Series) Series->MouseCapture->Uninstall();
}

void TCaptureController::UninstallKeyCapture() {
  if (Series) Series->KeyCapture->Uninstall();
}

void TCaptureController::LoadSchedule() {
  PnlScheds->hide();
  const std::string path = SchedulerFile();
  const TScheduleRead read = Scheduler->Load(path);
  const int error = errno;
  if (read == TScheduleRead::kUnreadable)
    ShowErrorMessage(TranslateFormat("Messages.FileSchedulazioneIlleggibile",
                                     "Il file di schedulazione {0} non può essere letto ({1}): nessuna cattura è "
                                     "schedulata e il file resta com'è.",
                                     {path, SystemErrorText(error)}),
                     Translate("Messages.TtlErrore", "Errore"));
  if (read == TScheduleRead::kDamaged)
    ShowErrorMessage(TranslateFormat("Messages.ErroreFileSchedulazione",
                                     "Il file di schedulazione {0} è danneggiato: nessuna cattura è schedulata "
                                     "e il file resta com'è.",
                                     {path}),
                     Translate("Messages.TtlErrore", "Errore"));
  if (Scheduler->Armed()) UpdateSchedulerLabel();
}

void TCaptureController::UpdateSchedulerLabel() {
  const TSchedule& schedule = Scheduler->Schedule();
  const std::string start = RegionalTimeText(schedule.StartCaptureTime);
  const QString hint = QString::fromStdString(TranslateFormat(
      "Messages.HintScheduler",
      "La prossima sessione di cattura scatterà alle {0} di {1} per {2} screenshot ogni {3}ms",
      {start, RegionalDateText(NextSessionDate(schedule, Now())), std::to_string(schedule.NumScreens),
       std::to_string(schedule.Interval)}));
  LblSched->setText(QString::fromStdString(start + " - " + std::to_string(schedule.NumScreens)));
  LblSched->setToolTip(hint);
  PnlScheds->setToolTip(hint);
  PnlScheds->setVisible(schedule.NumScreens > 0 && schedule.Interval > 0);
}

void TCaptureController::NotifySchedulerChanged() { UpdateSchedulerLabel(); }

void TCaptureController::PopSchedulaCatturaClick() {
  TFormEventiAcquisizione* dialog = CreateFormEventiAcquisizione();
  if (dialog && dialog->EditSchedule(Scheduler->Schedule(), SchedulerFile()) == 1) LoadSchedule();
}

void TCaptureController::EndSeriesOnClose() {
  if (Scheduler) Scheduler->Disarm();
  if (!Series) return;
  Series->Interactive = Series->Scheduled = false;
  Series->Timer.stop();
  Series->TrayCycle.stop();
  Series->Shots.CancelAll();
  UninstallMouseCapture();
  UninstallKeyCapture();
}

}  // namespace ravelo
