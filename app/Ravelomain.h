#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ViewerHost.h"
#include "catalog/Closequery.h"
#include "catalog/WindowState.h"
#include "foundation/StringList.h"
#include "ui/Support/Supportform.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QScrollBar;
class QSlider;
class QSplitter;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;

namespace ravelo {

namespace platform {
class GlobalHotKeys;
class TrayWatch;
}

class TDrawer;
class TFlatPanel;
class TFormPlacement;
class TCatalogViewController;
class TImageEditController;
class TAviController;
class TCaptureController;
class TDesignerController;
class TExportController;
class TMailController;
class TPNGButton;
class TRawBMP;
class TRawIMG;
class TVersionCheckerThread;

// The main window: menus, toolbars, the thumbnail strip of the catalog, the capture on display
// with its editing tools, the metadata panel, the status bar and the notification-area icon.
// The component names are the keys of the language file ("FormRaveloMain.<component>.<property>").
// The window owns the controllers of its command groups and is their host: it holds the state
// they share (TWindowState) and lends it to each of them; until a group is connected, its
// buttons and menu items are present and disabled.
class TFormRaveloMain : public QMainWindow, public TViewerHost, public TWindowState {
  Q_OBJECT

 public:
  explicit TFormRaveloMain(QWidget* parent = nullptr);
  ~TFormRaveloMain() override;

  // ---- State the other subsystems read and change (with that of TWindowState) ----
  bool ExitRequested = false;
  std::optional<QPoint> PickedPoint;
  TStringList ExternalAppList;
  std::unique_ptr<platform::GlobalHotKeys> HotKeys;

  // ---- The controllers of the command groups ----
  TDesignerController& Designer() { return *designer_; }
  TAviController& Avi() { return *avi_; }
  TMailController& Mail() { return *mail_; }
  TExportController& Export() { return *export_; }
  TImageEditController& ImageEdit() { return *imageEdit_; }
  TCatalogViewController& CatalogView() { return *catalogView_; }

  // ---- What the controllers borrow ----
  QWidget* HostWidget() override { return this; }
  TWindowState& State() override { return *this; }
  int CurrentCapture() const override;
  TRawBMP* Picture() const override;
  std::string CaptureTitle() const override;
  TRawIMG* Viewer() const override;
  bool LayersShown() const override;
  std::string PrepareViewerImage(const std::string& path, QImage* shown) override;
  bool ConfirmDiscardEdits() override;
  void SetViewerBitmap(std::unique_ptr<TRawBMP> bitmap) override;
  void ApplyZoom() override;
  bool LoadViewerImage(int n) override;
  void RefreshCatalogView() override;
  void ShowNewCapture(int n) override;
  // A note on how a capture ended; it stands until the next capture is stored.
  void ShowCaptureNote(const QString& text);
  // Capture n's layer was edited: it is shown again from its files, its edit history starting
  // there.
  void ReloadViewerImage(int n);
  // The report template menus (editing, mailing, one document, one per capture) list the
  // user's templates anew.
  void RebuildReportMenus();

  // ---- Shell ----
  void ApplySettingsToComponents();
  void BuildLanguageMenus();
  void PopLinguaClick(QAction* item);
  void BtnImpostazioniClick();
  void PopAutoreClick();
  // Behind every exit command: a real close instead of minimising.
  void RequestExit();
  void FormActivate();
  void AppEventsMinimize();
  void AppEventsRestore();
  void RestoreApplication() override;
  void ShowTrayMenu();
  // The window of a running job, back and on top with the application.
  void RestoreProgressWindow();
  // The tray menu offers only restoring and the exit while a job runs.
  void ConnectTrayMenuDuringJobs();
  // The exit that the user confirmed during a job: the job is stopped, and once its window is
  // gone and its starter has ended the program closes (ExitAfterJob).
  void StopJobAndExit();
  void StopRunningJob();
  // Called each time the event loop waits for events: the exit goes on once it is the
  // program's own loop that waits, with no job or dialog left above it.
  void ExitAfterJob();
  // The program is ended from outside (a logout, a kill): it ends as its exit command does,
  // with nobody to answer. Menus, boxes, dialogs and picks go as their Escape key makes them
  // go, a running job is stopped, and the exit keeps what a question would have let go. Where
  // that cannot be kept (a catalog that cannot be saved), the program stays and says why.
  void Terminate();
  // A left press on the notification-area icon: the menu, once no second press has made it a
  // double click.
  void TrayIconClick();
  // A double click on the notification-area icon: the window comes back.
  void TrayIconDblClick();
  void DeleteTempAttachments();
  // The window's close handler: metadata, catalog, temporary attachments, lists. False when
  // the catalog could not be saved and the user chose to stay.
  bool FormClose();

  // ---- The update indicator ----
  // After the first show, once the window is on screen: starts the update check.
  void OnAfterShow();
  void ShowVersionCheckResult(int result);

  // ---- Catalog tables ----
  // Loads the catalog, or takes the load the start began (TDC::StartLoadingCatalog).
  void LoadCatalog();
  // Shows a window made while the start reads the catalog: until the catalog is in, the window
  // paints and follows the window manager, while input, hot keys, hand-backs and timers wait and
  // the strip stays empty. Then the catalog is taken and shown, and the hot keys and a close
  // that came meanwhile go on from the main loop.
  void ShowCatalogOnceRead();
  // Writes both table files; a failure is shown and reported as false.
  bool SaveCatalog() override;
  // SaveCatalog for closing: after a failure the user chooses between staying and leaving;
  // ended from outside, the program stays.
  bool SaveCatalogOnClose();

  // ---- The capture controller and what it borrows ----
  TCaptureController& Capture() { return *capture_; }
  platform::GlobalHotKeys* SystemHotKeys() override { return HotKeys.get(); }
  void MinimiseWindow() override;
  bool ExitAsked() const override { return exitAfterJob_ || terminating_; }

 signals:
  // A system-wide hot key was pressed (its THotKeyId).
  void HotKeyPressed(int id);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- Components (their object names are the language file's keys; tests find them by those) ----
  // Top toolbar.
  QToolBar* PulsantiPrincipali = nullptr;
  QToolButton *BtnImpostazioni = nullptr, *BtnCatturaDesktop = nullptr, *BtnCatturaFinestra = nullptr,
              *BtnCatturaSelezione = nullptr, *BtnCatturaOggetto = nullptr, *BtnIniziaCattura = nullptr,
              *BtnLingua = nullptr;
  // Thumbnail strip.
  QSplitter* RxSplitter1 = nullptr;
  QFrame *PnlLavoro = nullptr, *PnlAnteprime = nullptr;
  TFlatPanel* TtlAnteprime = nullptr;
  QToolButton *BtnCheckAll = nullptr, *BtnDimAnteprime = nullptr, *BtnPrimo = nullptr, *BtnUltimo = nullptr;
  QWidget* Anteprime = nullptr;
  QScrollBar* ScrollAnteprime = nullptr;
  QToolBar* PulsantiAnteprime = nullptr;
  QToolButton *BtnElimina = nullptr, *BtnAggiorna = nullptr, *BtnEsporta = nullptr, *BtnSalvaCatture = nullptr,
              *BtnCaricaCatture = nullptr, *BtnApplicaModello = nullptr, *BtnStampaCatture = nullptr,
              *BtnAggiungiImmagine = nullptr;
  // Viewer.
  QFrame* PnlImmagine = nullptr;
  TFlatPanel* TtlImmagine = nullptr;
  QScrollArea* ScrollBox = nullptr;
  QFrame* PannelloAnteprima = nullptr;
  QLabel* SfondoAnteprima = nullptr;
  QToolBar* PulsantiImmagine = nullptr;
  QFrame* EditI_BgColor = nullptr;
  QLabel* LblCoords = nullptr;
  QToolButton *BtnZoomIn = nullptr, *BtnZoomOut = nullptr, *BtnZoomMargini = nullptr, *BtnZoomAdatta = nullptr,
              *BtnSalva = nullptr, *BtnModifica = nullptr, *BtnMostraDesign = nullptr, *BtnClipboard = nullptr,
              *BtnUndo = nullptr, *BtnRedo = nullptr, *BtnReset = nullptr, *BtnCondividi = nullptr,
              *BtnStampa = nullptr, *BtnApri = nullptr, *BtnBgColor = nullptr;
  // Attributes panel.
  QFrame *PnlAttributi = nullptr, *PnlCampiAttributi = nullptr, *Sep1 = nullptr, *Sep2 = nullptr;
  TFlatPanel* TtlAttributi = nullptr;
  QToolButton *BtnMinimizzaAttributi = nullptr, *BtnUndoAttributi = nullptr, *BtnEffetti = nullptr,
              *BtnEffettiMark = nullptr, *BtnMinPen = nullptr, *BtnPen = nullptr, *BtnDraw = nullptr,
              *BtnPenColor = nullptr;
  QSlider *ScrollRed = nullptr, *ScrollGreen = nullptr, *ScrollBlue = nullptr, *ScrollBrightness = nullptr,
          *ScrollContrast = nullptr, *ScrollSaturation = nullptr;
  // Metadata panel.
  QFrame *PnlMetaDati = nullptr, *PnlCampiMeta = nullptr, *PnlMeta = nullptr;
  TFlatPanel* TtlMetaDati = nullptr;
  QToolButton *BtnMinimizzaAltriDati = nullptr, *BtnCerca = nullptr;
  QLabel *lblChiavi = nullptr, *lblTitolo = nullptr, *lblTesto = nullptr;
  QLineEdit *EditS_Chiavi = nullptr, *EditS_Titolo = nullptr;
  QPlainTextEdit* EditS_Testo = nullptr;
  QCheckBox* ChkAutoUpdate = nullptr;
  QToolButton* BtnAggiornaDati = nullptr;
  // Status bar.
  QFrame* Panel11 = nullptr;
  QLabel *StatusMessage = nullptr, *LedYellow = nullptr, *LedRed = nullptr, *LedGreen = nullptr,
         *LblAggiornamenti = nullptr, *LblDisplay = nullptr, *LblSched = nullptr;
  TFlatPanel *BtnAggiornamenti = nullptr, *PnlScheds = nullptr;
  // Menus.
  QMenu *PopImmagine = nullptr, *PopCattura = nullptr, *PopImage = nullptr, *PopStrumenti = nullptr,
        *PopAiuto = nullptr;
  QAction* PopEsci = nullptr;
  QMenu *PopEsportaImmagini = nullptr, *PopOperazioniBatch = nullptr, *PopEffettiBatch = nullptr,
        *PopModelliBatch = nullptr, *PopCatturaAreaRoot = nullptr, *PopUtili = nullptr, *PopMnuImgSelezione = nullptr,
        *PopApriCon = nullptr, *PopLingue = nullptr, *PopModificaReport = nullptr;
  QMenu *PopupAnteprime = nullptr, *PopupEsporta = nullptr, *PopupLingue = nullptr, *PopupEffetti = nullptr,
        *PopupImmagine = nullptr, *PopupSalva = nullptr, *PopupModelli = nullptr, *TrayMenu = nullptr,
        *PenMenu = nullptr, *DrawMenu = nullptr, *PopupCondividi = nullptr, *MonitorMenu = nullptr,
        *PopupStampa = nullptr, *PopupExternalApps = nullptr, *PopupAggiungiFile = nullptr;
  QMenu* PopCatturaScroll = nullptr;
  QMenu *PopLens = nullptr, *PopChains = nullptr, *PopCustomBrushes = nullptr, *PopEffetti = nullptr,
        *PopModelli = nullptr, *PopImgSelezione = nullptr;
  QAction *PopItemZoomIn = nullptr, *PopItemZoomOut = nullptr, *PopItemUndo = nullptr, *PopItemRedo = nullptr,
          *PopDimensioni = nullptr, *PopEff_Rotate = nullptr, *PopOmbraSuFile = nullptr, *PopFratturaSuFile = nullptr,
          *PopMaskTrasparenzaSuFile = nullptr;
  QAction* PopDisegnoLibero = nullptr;
  // The items whose commands the controllers connect.
  TMenuItem *PopCatturaDesktop = nullptr, *PopCatturaFinestra = nullptr, *PopCatturaOggetto = nullptr,
            *PopCatturaSelezione = nullptr, *PopCatturaArea = nullptr, *PopMostraArea = nullptr,
            *PopDefinisciArea = nullptr, *PopCatturaEventi = nullptr, *PopSchedulaCattura = nullptr,
            *MagnifierMenuItem = nullptr, *QuembiMenuItem = nullptr;
  TMenuItem *PopCatturaDesktopTray = nullptr, *PopCatturaFinestraTray = nullptr, *PopCatturaOggettoTray = nullptr,
            *PopCatturaSelezioneTray = nullptr, *PopCatturaAreaTray = nullptr, *PopStartCattura = nullptr,
            *PopStopCattura = nullptr, *MagnifierTrayItem = nullptr, *QuembiTrayItem = nullptr,
            *PopScrollBrute = nullptr, *PopScrollBruteClient = nullptr;
  QMenu *PopScrollBruteTimes = nullptr, *PopScrollBruteClientTimes = nullptr;
  TMenuItem *PopAggiungiFile = nullptr, *PopIncollaDaClipboard = nullptr;
  TMenuItem *PopModificaElementi = nullptr, *PopCreaReport = nullptr;
  TMenuItem *PopItemSalva = nullptr, *PopSalvaSalva = nullptr, *PopItemSalvaConNome = nullptr,
            *PopSalvaConNome = nullptr, *PopImgSalvaConNome = nullptr, *PopItemClipboard = nullptr,
            *PopImgCopia = nullptr, *PopApri = nullptr, *PopImgApri = nullptr, *PopMailImg = nullptr;
  QMenu* PopImgApriCon = nullptr;
  // The export menu's items, each with its copy under "Esporta immagini".
  TCopiedMenuItem PopEsportaBMP, PopEsportaJPEG, PopEsportaPNG, PopPdfSingoloDefault, PopPdfMultipliDefault,
      EsportacomeXML1, PopEsportaAVI, PopInviaMail;
  QSystemTrayIcon* TrayIcon = nullptr;
  TFormPlacement* FormPlacement = nullptr;

  // Layout and menus, as the stored form would create them.
  void CreateComponents();
  void CreateMainMenu();
  void CreatePopupMenus();
  void CreateStrip();
  void CreateViewerSide();
  void CreateAttributesPanel();
  void CreateMetadataPanel();
  void CreateStatusBar();
  void CreateTray();
  void ConnectCommands();
  void SetButtonPictures();
  // Disables the items whose commands come with the capture, designer and output subsystems.
  void DisableWaitingItems();
  void FormShow();
  // FormCloseQuery: whether the close may go on.
  bool FormCloseQuery();
  // "Uscire dall'applicazione?" answered yes.
  bool AskExit() const;
  // The job's window, when it is the one dialog in use.
  TJobWindow JobWindowOnly() const;
  // A double click on the attributes panel folds or unfolds it; true when the event was handled.
  bool AttributesPanelEvent(QObject* watched, QEvent* event);
  // HotKeyPressed, or, while the start reads the catalog, kept for ShowCatalogOnceRead.
  void HotKeyReceived(int id);

  // ---- An end ordered from outside (RavelomainTermination.cpp) ----
  // One step of Terminate, repeated until the window closes: what stands above the main loop
  // goes first, one thing a step.
  void TerminationStep();
  // The end goes no further; the program runs on, its boxes shown again.
  void GiveUpTermination(const char* why);

  // An item whose command comes with a controller: DisableWaitingItems disables it until then.
  TMenuItem* WaitingItem(QMenu* menu, const char* name, const QString& caption);
  void AddEffectItem(QMenu* menu, const std::string& name, const std::string& caption, bool visible = true);
  // The status line's text while no mail was sent, in the language in use.
  static QString NoMailText();
  // After a change of language: the texts the window made at run time from the messages
  // (status line, update indicator, brush, lens, chain and template menus). noMailBefore is
  // NoMailText in the language left.
  void TranslateRunTimeTexts(const QString& noMailBefore);

  // True when minimising leaves only the notification-area icon (the setting OnlyTray, with a
  // notification area to hold the icon).
  bool HidesInTray() const;
  // Whether the icon stands in a notification area, from which a window put away comes back.
  bool IconShown() const;

  // ---- The notification area (RavelomainTray.cpp) ----
  // Follows the notification area holding the icon from now on.
  void WatchNotificationArea();
  // A notification area holds the icon (true when nothing watches it).
  bool NotificationAreaPresent() const;
  // It came or went: gone, the window comes back from it.
  void NotificationAreaChanged(bool present);
  std::unique_ptr<platform::TrayWatch> trayWatch_;

  bool firstShow_ = true;
  bool closing_ = false;
  QTimer trayClick_;  // from a press on the icon to its menu
  std::vector<QPointer<QAction>> trayItemsHeld_;  // tray items disabled while the menu shows during a job
  bool closeWaiting_ = false;     // a close came while the start read the catalog
  bool exitAfterJob_ = false;     // the user stopped a job to exit: the program closes after it
  bool exitConfirmed_ = false;    // that exit needs no further question
  bool terminating_ = false;      // ended from outside: Terminate
  QTimer terminationSteps_;
  std::vector<int> heldHotKeys_;  // hot keys pressed meanwhile, in order
  std::vector<QAction*> waitingItems_;
  std::optional<int> versionResult_;  // the last answer of the update check
  QString hotKeyRefusal_;  // the last refusal of a hot key the status line was given
  // How the last capture ended, while the status line shows it, and what it shows in its place.
  QString captureNote_;
  QString captureNoteCovered_;
  std::unique_ptr<TVersionCheckerThread> versionCheck_;  // the update check of this run
  std::unique_ptr<TCaptureController> capture_;
  std::unique_ptr<TDesignerController> designer_;
  std::unique_ptr<TAviController> avi_;
  std::unique_ptr<TExportController> export_;
  std::unique_ptr<TMailController> mail_;
  std::unique_ptr<TImageEditController> imageEdit_;
  std::unique_ptr<TCatalogViewController> catalogView_;
};

extern TFormRaveloMain* FormRaveloMain;

}  // namespace ravelo
