#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/StringList.h"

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
class HandBackReceiver;
}

struct TAttributi;
class TDrawer;
class TFlatPanel;
class TFormPlacement;
class TImpostazioniCattura;
class TMenuItem;
class TPNGButton;
class TPngPicture;
class TRawBMP;
class TRawIMG;
class TScreenGrabber;
class TScreenshot;
class TSelectablePaintBox;
struct TFracture;

// The main window: menus, toolbars, the thumbnail strip of the catalog, the capture on display
// with its editing tools, the metadata panel, the status bar and the notification-area icon.
// One class whose command groups live in the folders of their subsystems; the component
// names are the keys of the language file ("FormRaveloMain.<component>.<property>").
//
// The capture, designer and output commands are added by their subsystems; until then their
// buttons and menu items are present and disabled.
class TFormRaveloMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFormRaveloMain(QWidget* parent = nullptr);
  ~TFormRaveloMain() override;

  // The system-wide hot keys of the capture commands, by their ids in HotKeys.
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

  // ---- State the other subsystems read and change ----
  std::vector<std::unique_ptr<TScreenshot>> StripEntries;  // the rows of the visible strip page
  int CurrentIndex = -1;       // ImgIndex on display, -1 for none
  int HighestIndex = -1;       // highest ImgIndex of TblScreens, -1 when empty
  int FirstVisibleIndex = 0;   // ImgIndex at the top of the strip page
  int ZoomPercent = 100;
  bool CaptureAllowed = true;  // false while a job reads the live catalog; every capture tests it
  bool ImageModified = false;  // the picture on display has unsaved edits
  bool SlidersPending = false;  // slider result shown but not yet an undo snapshot
  bool ExitRequested = false;
  bool OverwriteBatch = false;
  bool UseMonitorAtCursor = false;
  std::optional<QRect> CaptureArea;
  std::optional<QPoint> PickedPoint;
  std::unique_ptr<TImpostazioniCattura> CaptureSettings;
  std::unique_ptr<TDrawer> PaintEngine;
  TStringList ExternalAppList;
  std::unique_ptr<platform::GlobalHotKeys> HotKeys;
  // The picture on display (owned here: the viewer control does not own its bitmap).
  std::unique_ptr<TRawBMP> ViewerBitmap;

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
  void RestoreApplication();
  void ShowTrayMenu();
  void DeleteTempAttachments();
  // The window's close handler: metadata, catalog, temporary attachments, lists. False when
  // the catalog could not be saved and the user chose to stay.
  bool FormClose();

  // ---- Catalog archives and the update indicator ----
  void BtnSalvaCattureClick();
  void BtnCaricaCattureClick();
  void ReloadCatalogAfterArchive();
  // After the first show, once the window is on screen: starts the update check.
  void OnAfterShow();
  void ShowVersionCheckResult(int result);

  // ---- Catalog: tables, strip and viewer ----
  void LoadCatalog();
  // Writes both table files; a failure is shown and reported as false.
  bool SaveCatalog();
  // SaveCatalog for closing: after a failure the user chooses between staying and leaving.
  bool SaveCatalogOnClose();
  void RefreshCatalogView();
  void BuildThumbnailStrip();
  void HighlightStripEntry(int n, bool on);
  bool ShowCatalogImage(int n);
  bool LoadViewerImage(int n);
  bool ShowImageFile(const std::string& path);
  void RecreateViewer();
  void SetZoom(int zoom);
  void ApplyZoom();
  void AnteprimeMouseDown(int n);
  void CheckBoxClick(TSelectablePaintBox* box);
  void BtnCheckAllClick();
  void ScrollAnteprimeChange();
  bool ScrollAnteprimeKeyUp(int key, Qt::KeyboardModifiers modifiers);
  void BtnAggiornaClick();
  void BtnPrimoClick();
  void BtnUltimoClick();
  void PopDimAnteprimaClick(QAction* item);
  void PopNascondiAnteprimeClick();
  void BtnEliminaClick();
  void PopRigeneraAnteprimeClick();
  void RegenerateThumbnails(bool force, bool autoClose);
  void BtnZoomInClick();
  void BtnZoomOutClick();
  void BtnZoomMarginiClick();
  void BtnZoomAdattaClick();
  void ScrollBoxResize();
  void BtnBgColorClick();
  // The number of rows of a strip page at the strip's height now.
  int StripRowsPerPage() const;

  // ---- Metadata panel and key search ----
  void ShowMetadata();
  void WriteMetadataFields();
  void StoreMetadataIfAuto();
  void StoreMetadata(bool refresh);
  void BtnAggiornaDatiClick();
  void BtnMinimizzaAltriDatiClick();
  void BtnCercaClick();

  // ---- Image edit ----
  void ApplyColorSliders();
  void CommitColorSliders();
  void ResetColorSliders();
  void SetSliderQuietly(QSlider* slider, int value);
  void ShowAttributeSliders(bool visible);
  void ShowSliderValues(const TAttributi& attributes);
  bool ConfirmDiscardEdits();
  void SyncPenWithMenus();
  int CheckedDrawTool() const;
  void SelectDrawTool(int tool);
  void BuildPenMenus(bool customOnly);
  void ImmagineMouseDown(Qt::MouseButton button, int x, int y);
  void ImmagineMouseMove(Qt::MouseButtons buttons, int x, int y);
  void ImmagineMouseUp(Qt::MouseButton button);
  void ImmagineDblClick();
  void PopPenClick(QAction* item);
  void PopSceltaBrushClick();
  void PopDrawClick(QAction* item);
  void BtnUndoClick();
  void BtnRedoClick();
  void BtnResetClick();
  void BtnPenColorClick();
  void PopDimensioniClick();
  void PopupImmaginePopup();
  void PopImgSelCopiaClick();
  void PopImgSelRitagliaClick();
  void PopSelIncollaClick(QAction* item);
  void ScrollRedChange(QSlider* slider);
  void BtnUndoAttributiClick();
  void BtnMinimizzaAttributiClick();
  void BtnMostraDesignClick();

  // ---- Effects, templates and batches ----
  void BuildLensMenu();
  void BuildChainMenu();
  void BuildTemplateMenus();
  void RunNamedEffect(const std::string& name, bool batch);
  void ApplyEffectToSelected(const std::string& name, int amount, const TFracture* fracture,
                             const std::string& maskFile, bool overwrite);
  void ApplyFractureToCurrent(const std::string& outputFile);
  void ApplyShadowToCurrent(const std::string& outputFile);
  void ApplyMaskToCurrent(const std::string& outputFile);
  void DeleteLayerFile(int n);
  void PopApplicaEffettoClick(QAction* item);
  void PopEff_RotateClick();
  void PopFratturaQuestaImmagineClick(QAction* item);
  void PopFratturaSuFileClick(QAction* item);
  void PopOmbraQuestaImmagineClick(QAction* item);
  void PopOmbraSuFileClick(QAction* item);
  void PopMaskTraspQuestaImmagineClick(QAction* item);
  void PopMaskTrasparenzaSuFileClick(QAction* item);
  void PopOverwriteBatchScreenshots(QAction* item);
  void PopManageModelliClick();
  void ApplyTemplateToCurrent(QAction* item);
  void ApplyTemplateToSelected(QAction* item);
  void CancelTemplateOfCurrent();
  void CancelTemplateOfSelected();

  // ---- Capture commands (capture/RavelomainCapture.cpp) ----
  std::unique_ptr<TScreenGrabber> ScreenCapture;
  QLabel* PicMonitor = nullptr;
  // Reads the monitors, makes the capture component, connects the capture buttons, menu
  // items and hot keys and enables them, and builds the monitor menu.
  void CreateCaptureCommands();
  // The capture settings into ScreenCapture, then SetupCaptureHotKeys.
  void ApplyCaptureSettings();
  void SetupCaptureHotKeys();
  // The menu item's click runs the command; the item is enabled.
  void EnableCommandItem(const char* name, void (TFormRaveloMain::*command)());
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
  // and the refresh. Nothing happens without a picture.
  void StoreNewCapture(std::unique_ptr<TRawBMP> bitmap, bool drawCursor, QPoint origin,
                       const std::string& command);
  void StoreNewCapturePng(std::unique_ptr<TPngPicture> picture, bool drawCursor, QPoint origin,
                          const std::string& command);
  void BuildMonitorMenu();
  void PopSelectMonitorClick(QAction* item);
  void PopMonitorAtCursorClick(QAction* item);
  void ShowSelectedMonitor(int n);
  void LblDisplayClick();

  // ---- Captures from files, the clipboard and the companion (capture/RavelomainImport.cpp) ----
  // The hidden window that receives the companion's hand-backs.
  std::unique_ptr<platform::HandBackReceiver> HandBack;
  // Hand-back numbers waiting for captures to be allowed again.
  std::vector<std::int64_t> PendingHandBacks;
  void CreateImportCommands();
  void PopAggiungiFileClick();
  // Each file in order as a new capture, then one refresh; the files that cannot be read are
  // reported together and the others are still added.
  void AddImageFiles(const std::vector<std::string>& paths);
  // One file as a new capture; raises when it cannot be read.
  void AddImageFile(const std::string& path);
  // The clipboard's picture as a new capture; nothing when it holds none.
  void AddClipboardImage();
  // Starts the web-page companion with the language and the receiver's window.
  void PopQuembiClick();
  void ExtraScreenshotReceived(std::int64_t number);
  void StorePendingHandBacks();
  // Hand-back file n as a capture of kind Browser; the file is removed once stored or refused.
  void StoreHandBack(std::int64_t number);

  // ---- Fixed capture area (capture/RavelomainArea.cpp) ----
  // The area kept in the settings, normalised and cut to the screen; none when it is not
  // defined or lies off the screen.
  void LoadCaptureArea();
  // Defines the area with the mouse; a cancelled or empty definition keeps the old one.
  void PopDefinisciAreaClick();
  void CaptureAreaCommand();
  void PopMostraAreaClick();

  // ---- Scrolling-window capture (capture/RavelomainScroll.cpp) ----
  // Connects the scroll submenu, makes its client-area page items and offers it under
  // "Cattura" too.
  void CreateScrollCommands();
  void PscrClick(QAction* item);
  void PopNumeroPagineClick(QAction* item);
  // Captures the window clicked next, page by page (pages 0: until the end), as kind Scroll.
  void CaptureScrollCommand(bool client, int pages);

  // ---- Magnifier (capture/RavelomainMagnify.cpp) ----
  void CreateMagnifierCommands();
  // Opens the magnifier window, or brings it to the front.
  void PopMagnifierClick();
  // Stores the screen rectangle as a capture of kind Lente.
  void CaptureLensRect(const QRect& lens);

  // ---- Components (their object names are the language file's keys) ----
  // Top toolbar.
  QToolBar* PulsantiPrincipali;
  QToolButton *BtnImpostazioni, *BtnCatturaDesktop, *BtnCatturaFinestra, *BtnCatturaSelezione, *BtnCatturaOggetto,
      *BtnIniziaCattura, *BtnLingua;
  // Thumbnail strip.
  QSplitter* RxSplitter1;
  QFrame *PnlLavoro, *PnlAnteprime;
  TFlatPanel* TtlAnteprime;
  QToolButton *BtnCheckAll, *BtnDimAnteprime, *BtnPrimo, *BtnUltimo;
  QWidget* Anteprime;
  QScrollBar* ScrollAnteprime;
  QToolBar* PulsantiAnteprime;
  QToolButton *BtnElimina, *BtnAggiorna, *BtnEsporta, *BtnSalvaCatture, *BtnCaricaCatture, *BtnApplicaModello,
      *BtnStampaCatture, *BtnAggiungiImmagine;
  // Viewer.
  QFrame* PnlImmagine;
  TFlatPanel* TtlImmagine;
  QScrollArea* ScrollBox;
  TRawIMG* Immagine = nullptr;
  QFrame* PannelloAnteprima;
  QLabel* SfondoAnteprima;
  QToolBar* PulsantiImmagine;
  QFrame* EditI_BgColor;
  QLabel* LblCoords;
  QToolButton *BtnZoomIn, *BtnZoomOut, *BtnZoomMargini, *BtnZoomAdatta, *BtnSalva, *BtnModifica, *BtnMostraDesign,
      *BtnClipboard, *BtnUndo, *BtnRedo, *BtnReset, *BtnCondividi, *BtnStampa, *BtnApri, *BtnBgColor;
  // Attributes panel.
  QFrame *PnlAttributi, *PnlCampiAttributi, *Sep1, *Sep2;
  TFlatPanel* TtlAttributi;
  QToolButton *BtnMinimizzaAttributi, *BtnUndoAttributi, *BtnEffetti, *BtnEffettiMark, *BtnMinPen, *BtnPen, *BtnDraw,
      *BtnPenColor;
  QSlider *ScrollRed, *ScrollGreen, *ScrollBlue, *ScrollBrightness, *ScrollContrast, *ScrollSaturation;
  // Metadata panel.
  QFrame *PnlMetaDati, *PnlCampiMeta, *PnlMeta;
  TFlatPanel* TtlMetaDati;
  QToolButton *BtnMinimizzaAltriDati, *BtnCerca;
  QLabel *lblChiavi, *lblTitolo, *lblTesto;
  QLineEdit *EditS_Chiavi, *EditS_Titolo;
  QPlainTextEdit* EditS_Testo;
  QCheckBox* ChkAutoUpdate;
  QToolButton* BtnAggiornaDati;
  int PnlMetaTag = -1;  // the ImgIndex whose metadata the editors show, -1 for none
  // Status bar.
  QFrame* Panel11;
  QLabel *StatusMessage, *LedYellow, *LedRed, *LedGreen, *LblAggiornamenti, *LblDisplay, *LblSched;
  TFlatPanel *BtnAggiornamenti, *PnlScheds;
  // Menus.
  QMenu *PopImmagine, *PopCattura, *PopImage, *PopStrumenti, *PopAiuto;
  QAction* PopEsci;
  QMenu *PopEsportaImmagini, *PopOperazioniBatch, *PopEffettiBatch, *PopModelliBatch, *PopCatturaAreaRoot, *PopUtili,
      *PopMnuImgSelezione, *PopApriCon, *PopLingue, *PopModificaReport;
  QMenu *PopupAnteprime, *PopupEsporta, *PopupLingue, *PopupEffetti, *PopupImmagine, *PopupSalva, *PopupModelli,
      *TrayMenu, *PenMenu, *DrawMenu, *PopupCondividi, *MonitorMenu, *PopupStampa, *PopupExternalApps,
      *PopupAggiungiFile;
  QMenu* PopCatturaScroll;
  QMenu *PopLens, *PopChains, *PopCustomBrushes, *PopEffetti, *PopModelli, *PopImgSelezione;
  QAction *PopItemZoomIn, *PopItemZoomOut, *PopItemUndo, *PopItemRedo, *PopDimensioni, *PopEff_Rotate;
  QAction *PopDisegnoLibero, *PopEffettiBatchOverwrite = nullptr;
  QSystemTrayIcon* TrayIcon = nullptr;
  TFormPlacement* FormPlacement;

 signals:
  // A system-wide hot key was pressed (its THotKeyId).
  void HotKeyPressed(int id);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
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

  // Mouse, keys and sizes of the strip and the viewer; true when the event was handled.
  bool CatalogViewEvent(QObject* watched, QEvent* event);
  void UpdateStripTitle();
  void FreeStripControls();
  void UnhighlightStripEntry(int n);
  void StyleStripRow(int n, bool current);
  void CheckBoxPaint(TSelectablePaintBox* box, class QPainter& painter);
  // The BMP file that shows an image in the viewer: the file itself, or a PNG drawn over the
  // background colour into a work file of the "Temp" folder.
  std::string PrepareViewerImage(const std::string& path);
  void ApplyAlphaToCurrent(const std::string& outputFile, int kind);
  void RunAlphaCommand(QAction* item, int kind, bool inThisImage);
  // One item per lens or chain of recipes, named by itemName, captioned from keyPrefix + name.
  void AddRecipeItems(QMenu* menu, const TStringList* recipes, const std::string& keyPrefix,
                      std::string (*itemName)(std::string_view));
  // A new picture in the viewer (crop, resize), recorded as one snapshot.
  void ReplaceViewerBitmap(std::unique_ptr<TRawBMP> bitmap);
  // Undo or redo; the sliders show the values stored with the snapshot reached.
  void StepHistory(bool (TDrawer::*step)());
  void AddEffectItem(QMenu* menu, const std::string& name, const std::string& caption, bool visible = true);
  void SetViewerCursor(bool cross);

  bool firstShow_ = true;
  bool closing_ = false;
  std::vector<QAction*> waitingItems_;
};

extern TFormRaveloMain* FormRaveloMain;

}  // namespace ravelo
