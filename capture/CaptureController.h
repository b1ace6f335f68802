#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/WindowHost.h"
#include "platform/GlobalHotKeys.h"
#include "platform/HandBack.h"

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QToolButton;

namespace ravelo {

class TCaptureSeries;
class TFlatPanel;
class TFormMagnify;
struct TImpostazioniCattura;
class TMenuItem;
class TPngPicture;
class TRawBMP;
struct TPreparedCapture;
class TSchedulatore;
class TScreenGrabber;

// The window's components the capture commands connect, enable and show their state in.
struct TCaptureParts {
  QToolButton *BtnCatturaDesktop, *BtnCatturaFinestra, *BtnCatturaSelezione, *BtnCatturaOggetto, *BtnIniziaCattura,
      *BtnAggiungiImmagine;
  QLabel *LblDisplay, *LblSched;
  TFlatPanel* PnlScheds;
  QMenu *MonitorMenu, *PopCattura, *PopCatturaScroll, *TrayMenu;
  QSystemTrayIcon* TrayIcon;  // null without a notification area
  // The items of the "Cattura" menu and its "Cattura area" and "Strumenti utili" submenus.
  TMenuItem *PopCatturaDesktop, *PopCatturaFinestra, *PopCatturaOggetto, *PopCatturaSelezione, *PopCatturaArea,
      *PopMostraArea, *PopDefinisciArea, *PopCatturaEventi, *PopSchedulaCattura, *MagnifierMenuItem, *QuembiMenuItem;
  // The items of the notification-area menu, with its scroll submenu.
  TMenuItem *PopCatturaDesktopTray, *PopCatturaFinestraTray, *PopCatturaOggettoTray, *PopCatturaSelezioneTray,
      *PopCatturaAreaTray, *PopStartCattura, *PopStopCattura, *MagnifierTrayItem, *QuembiTrayItem, *PopScrollBrute,
      *PopScrollBruteClient;
  QMenu *PopScrollBruteTimes, *PopScrollBruteClientTimes;
  // The items of the menu that adds images.
  TMenuItem *PopAggiungiFile, *PopIncollaDaClipboard;
};

// The main window's capture commands: desktop, object, selection and window captures, the
// monitor menu, the fixed area, scrolling captures, captures from files, the clipboard and the
// companion, the magnifier and the capture series with its scheduler.
class TCaptureController : public TWindowController, private TCaptureParts {
  Q_OBJECT

 public:
  TCaptureController(TWindowHost& host, const TCaptureParts& parts);
  ~TCaptureController() override;

  // The system-wide hot keys of the capture commands, by their ids in the window's hot keys.
  enum THotKeyId {
    HotKeyDesktop,
    HotKeyFinestra,
    HotKeySelezione,
    HotKeyOggetto,
    HotKeyEventi,
    HotKeyArea,
    HotKeyLente,   // held by the magnifier while it is open
    HotKeyColore,  // held by the magnifier while it is open
  };

  bool UseMonitorAtCursor = false;
  std::optional<QRect> CaptureArea;
  std::unique_ptr<TImpostazioniCattura> CaptureSettings;

  // ---- Capture commands (CaptureController.cpp) ----
  std::unique_ptr<TScreenGrabber> ScreenCapture;
  QLabel* PicMonitor = nullptr;
  // Reads the monitors, makes the capture component, connects the capture buttons, menu
  // items and hot keys and enables them, and builds the monitor menu.
  void CreateCaptureCommands();
  // The capture settings into ScreenCapture, then SetupCaptureHotKeys.
  void ApplyCaptureSettings();
  void SetupCaptureHotKeys();
  // The hot keys the last SetupCaptureHotKeys could not take, each with the setting it is the
  // value of, and why, in the language of the moment; "" when it took them all.
  std::string HotKeyRefusalsText() const;
  // The capture items' captions with the hot keys taken; again after every translation of the form.
  void CaptionCaptureItems();
  // A system-wide hot key was pressed: its command runs, and the open magnifier hears of it.
  void HotKeyPressed(int id);
  // The menu item's click runs the command; the item is enabled.
  void EnableCommandItem(TMenuItem* item, void (TCaptureController::*command)());
  void BtnCatturaDesktopClick();
  void BtnCatturaOggettoClick();
  void BtnCatturaSelezioneClick();
  void BtnCatturaFinestraClick();
  void PopCatturaFinestraTrayClick();
  void CaptureDesktopCommand();
  void CaptureObjectCommand();
  void CaptureSelectionCommand();
  void CaptureForegroundWindow();
  void CaptureForegroundWindowWithAlpha();
  void WaitCaptureDelay();
  // The end of every capture command: the new ImgIndex, the store, the post-capture command
  // and the refresh. Nothing happens without a picture; a failed store takes no index, and the
  // strip is refreshed before its error goes on.
  void StoreNewCapture(std::unique_ptr<TRawBMP> bitmap, bool drawCursor, QPoint origin,
                       const std::string& command);
  void StoreNewCapturePng(std::unique_ptr<TPngPicture> picture, bool drawCursor, QPoint origin,
                          const std::string& command);
  void BuildMonitorMenu();
  void PopSelectMonitorClick(QAction* item);
  void PopMonitorAtCursorClick(QAction* item);
  void ShowSelectedMonitor(int n);
  void LblDisplayClick();

  // ---- Captures from files, the clipboard and the companion (CaptureControllerImport.cpp) ----
  // The hidden window that receives the companion's hand-backs.
  std::unique_ptr<platform::HandBackReceiver> HandBack;
  // Hand-backs waiting for captures to be allowed again.
  std::vector<platform::HandBackId> PendingHandBacks;
  void CreateImportCommands();
  void PopAggiungiFileClick();
  // Each file in order as a new capture, as a job under the progress window (TCaricaFileThread),
  // then one refresh; the files that cannot be read are reported together and the others are
  // still added, and those added before Annulla stay.
  void AddImageFiles(const std::vector<std::string>& paths);
  // A picture file read and readied for a capture (any thread), and stored as the next capture.
  static TPreparedCapture ReadImageFile(const std::string& path);
  void StoreImageFile(TPreparedCapture& picture);
  // The clipboard's picture as a new capture; nothing when it holds none.
  void AddClipboardImage();
  // Starts the web-page companion with the language and the receiver's window.
  void PopQuembiClick();
  void ExtraScreenshotReceived(const platform::HandBackId& file);
  void StorePendingHandBacks();
  // The hand-back file told of as a capture of kind Browser; the file is removed once stored or
  // refused. Another file under its name is left alone.
  void StoreHandBack(const platform::HandBackId& file);

  // ---- Fixed capture area (CaptureControllerArea.cpp) ----
  // The area kept in the settings, normalised and cut to the screen; none when it is not
  // defined or lies off the screen.
  void LoadCaptureArea();
  // Defines the area with the mouse; a cancelled or empty definition keeps the old one.
  void PopDefinisciAreaClick();
  void CaptureAreaCommand();
  void PopMostraAreaClick();

  // ---- Scrolling-window capture (CaptureControllerScroll.cpp) ----
  // Connects the scroll submenu, makes its client-area page items and offers it under
  // "Cattura" too.
  void CreateScrollCommands();
  void PscrClick(QAction* item);
  void PopNumeroPagineClick(QAction* item);
  // Captures the window clicked next, page by page (pages 0: until the end), as kind Scroll.
  void CaptureScrollCommand(bool client, int pages);

  // ---- Magnifier (CaptureControllerMagnify.cpp) ----
  void CreateMagnifierCommands();
  // Opens the magnifier window, or brings it to the front.
  void PopMagnifierClick();
  // Frees the magnifier window once it has closed.
  void DropClosedMagnifier();
  // Stores the screen rectangle as a capture of kind Lente.
  void CaptureLensRect(const QRect& lens);

  // ---- Capture series (CaptureControllerSeries.cpp) ----
  TCaptureSeries* Series = nullptr;  // a child of the controller
  // Connects the series button, menu items and hot key and enables them.
  void CreateSeriesCommands();
  void BtnIniziaCatturaClick();
  void PopCatturaEventiClick();
  void PopStartCatturaClick();
  void PopStopCatturaClick();
  void HotKeyEventiHotKey();
  // The dialog of the series' triggers; "Avvia" starts the series.
  void AskAndStartSeries();
  // The toolbar button and the items of both menus show whether the series runs.
  void ShowSeriesState();
  // The settings of the last series, made on first use.
  TImpostazioniCattura& GetCaptureSettings();
  void StartTriggeredCapture(bool interactive);
  void TimerCatturaTimer();
  // Asks for one shot of the series.
  void TriggerCapture();
  // Ends a series: its triggers at once; the window, the catalog file, the thumbnails and the
  // strip once the shot running at the stop (if any) is stored.
  void StopTriggeredCapture(bool interactive);
  void UninstallMouseCapture();
  void UninstallKeyCapture();
  // The close of the window: the triggers stop, the waiting shots are dropped and a stop still
  // waiting for its shot ends no more.
  void EndSeriesOnClose();
  TSchedulatore* Scheduler = nullptr;  // a child of the controller
  // Reads the schedule file and arms the scheduler; a damaged file is reported and kept.
  void LoadSchedule();
  void UpdateSchedulerLabel();
  void NotifySchedulerChanged();
  void PopSchedulaCatturaClick();

 signals:
  // A text for the window's status line.
  void StatusText(const QString& text);
  // How a capture ended, for the window's status line: it replaces whatever the line shows.
  void CaptureNote(const QString& text);

 private:
  // What a stop does once no shot runs.
  void EndSeriesStop(bool interactive);
  // The end of the last series running: the lost triggers told, the icon still, the delay back.
  void EndSeriesShots();
  bool seriesDialogOpen_ = false;
  // A hot key refused: its id, its shortcut text and the answer to it.
  struct TRefusedHotKey {
    int id;
    std::string text;
    platform::HotKeyStatus status;
  };
  std::vector<TRefusedHotKey> refusedHotKeys_;
  // The magnifier window while it is open; FormMagnify borrows it.
  std::unique_ptr<TFormMagnify> magnify_;
};

}  // namespace ravelo
