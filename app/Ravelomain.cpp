// The main window's shell: construction order, showing, activation, minimising to the
// notification area, closing, the language and settings commands.

#include "app/Ravelomain.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindowStateChangeEvent>
#include <array>
#include <cstdio>
#include <utility>

#include "app/CatalogViewController.h"
#include "app/ImageEditController.h"
#include "capture/CaptureController.h"
#include "capture/Screengrabber.h"
#include "catalog/Aboutbox.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Closequery.h"
#include "catalog/Datamodule.h"
#include "catalog/VersionCheckerThread.h"
#include "catalog/Progressthread.h"
#include "catalog/Visualprogress.h"
#include "controls/Colors.h"
#include "controls/FlatPanel.h"
#include "controls/FormPlacement.h"
#include "designer/DesignerController.h"
#include "foundation/Configurazione.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Brush.h"
#include "imaging/Drawer.h"
#include "imaging/Effects.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"
#include "output/AviController.h"
#include "output/ExportController.h"
#include "output/MailController.h"
#include "output/Mailmanager.h"
#include "platform/GlobalHotKeys.h"
#include "platform/Services.h"
#include "platform/TrayWatch.h"
#include "ui/Impostazioni.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

// Stays null while the window's constructor runs, because the start assigns it once the object is
// complete. An order to end that arrives before then is kept as a flag and carried out later.
TFormRaveloMain* FormRaveloMain = nullptr;

namespace {

// Takes every tool tip of the application while the setting MostraHint is off.
class TToolTipSwitch : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returning true swallows the event. The filter is installed on the application, so it sees the
  // events of its widgets, and it reads the setting each time, so a change takes effect without
  // installing anything again.
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::ToolTip && !ProgramSettings.MostraHint;
  }
};

}  // namespace

// The order matters: widgets first, then the controllers that borrow them, then the connections,
// the paint engine and the messages, and after these the menus and commands that need captions.
// The translation of the form comes once the items exist.
TFormRaveloMain::TFormRaveloMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("FormRaveloMain");
  setWindowTitle(QString::fromStdString(ApplicationTitle()));
  // The part lists below copy widget pointers as they are at that moment, so a widget made later
  // would reach its controller as null.
  CreateComponents();
  capture_ = std::make_unique<TCaptureController>(*this, TCaptureParts{
                                                             .BtnCatturaDesktop = BtnCatturaDesktop,
                                                             .BtnCatturaFinestra = BtnCatturaFinestra,
                                                             .BtnCatturaSelezione = BtnCatturaSelezione,
                                                             .BtnCatturaOggetto = BtnCatturaOggetto,
                                                             .BtnIniziaCattura = BtnIniziaCattura,
                                                             .BtnAggiungiImmagine = BtnAggiungiImmagine,
                                                             .LblDisplay = LblDisplay,
                                                             .LblSched = LblSched,
                                                             .PnlScheds = PnlScheds,
                                                             .MonitorMenu = MonitorMenu,
                                                             .PopCattura = PopCattura,
                                                             .PopCatturaScroll = PopCatturaScroll,
                                                             .TrayMenu = TrayMenu,
                                                             .TrayIcon = TrayIcon,
                                                             .PopCatturaDesktop = PopCatturaDesktop,
                                                             .PopCatturaFinestra = PopCatturaFinestra,
                                                             .PopCatturaOggetto = PopCatturaOggetto,
                                                             .PopCatturaSelezione = PopCatturaSelezione,
                                                             .PopCatturaArea = PopCatturaArea,
                                                             .PopMostraArea = PopMostraArea,
                                                             .PopDefinisciArea = PopDefinisciArea,
                                                             .PopCatturaEventi = PopCatturaEventi,
                                                             .PopSchedulaCattura = PopSchedulaCattura,
                                                             .MagnifierMenuItem = MagnifierMenuItem,
                                                             .QuembiMenuItem = QuembiMenuItem,
                                                             .PopCatturaDesktopTray = PopCatturaDesktopTray,
                                                             .PopCatturaFinestraTray = PopCatturaFinestraTray,
                                                             .PopCatturaOggettoTray = PopCatturaOggettoTray,
                                                             .PopCatturaSelezioneTray = PopCatturaSelezioneTray,
                                                             .PopCatturaAreaTray = PopCatturaAreaTray,
                                                             .PopStartCattura = PopStartCattura,
                                                             .PopStopCattura = PopStopCattura,
                                                             .MagnifierTrayItem = MagnifierTrayItem,
                                                             .QuembiTrayItem = QuembiTrayItem,
                                                             .PopScrollBrute = PopScrollBrute,
                                                             .PopScrollBruteClient = PopScrollBruteClient,
                                                             .PopScrollBruteTimes = PopScrollBruteTimes,
                                                             .PopScrollBruteClientTimes = PopScrollBruteClientTimes,
                                                             .PopAggiungiFile = PopAggiungiFile,
                                                             .PopIncollaDaClipboard = PopIncollaDaClipboard,
                                                         });
  // Each controller gets the window as its host and a list of borrowed widgets. The widgets stay
  // with the window and may be shared, as the export button and its menu are by the next two
  // controllers.
  designer_ = std::make_unique<TDesignerController>(*this, TDesignerParts{
                                                               .BtnModifica = BtnModifica,
                                                               .PopModificaReport = PopModificaReport,
                                                               .PopModificaElementi = PopModificaElementi,
                                                               .PopCreaReport = PopCreaReport,
                                                           });
  avi_ = std::make_unique<TAviController>(*this, TAviParts{
                                                     .BtnEsporta = BtnEsporta,
                                                     .PopEsportaImmagini = PopEsportaImmagini,
                                                     .PopEsportaAVI = PopEsportaAVI,
                                                 });
  export_ = std::make_unique<TExportController>(*this, TExportParts{
                                                           .BtnEsporta = BtnEsporta,
                                                           .BtnSalva = BtnSalva,
                                                           .BtnClipboard = BtnClipboard,
                                                           .BtnStampa = BtnStampa,
                                                           .BtnStampaCatture = BtnStampaCatture,
                                                           .BtnApri = BtnApri,
                                                           .PopEsportaImmagini = PopEsportaImmagini,
                                                           .PopupEsporta = PopupEsporta,
                                                           .PopupExternalApps = PopupExternalApps,
                                                           .PopApriCon = PopApriCon,
                                                           .Items =
                                                               {
                                                                   .PopEsportaBMP = PopEsportaBMP,
                                                                   .PopEsportaJPEG = PopEsportaJPEG,
                                                                   .PopEsportaPNG = PopEsportaPNG,
                                                                   .EsportacomeXML1 = EsportacomeXML1,
                                                                   .PopPdfSingoloDefault = PopPdfSingoloDefault,
                                                                   .PopPdfMultipliDefault = PopPdfMultipliDefault,
                                                                   .PopItemSalva = PopItemSalva,
                                                                   .PopSalvaSalva = PopSalvaSalva,
                                                                   .PopItemSalvaConNome = PopItemSalvaConNome,
                                                                   .PopSalvaConNome = PopSalvaConNome,
                                                                   .PopImgSalvaConNome = PopImgSalvaConNome,
                                                                   .PopItemClipboard = PopItemClipboard,
                                                                   .PopImgCopia = PopImgCopia,
                                                                   .PopApri = PopApri,
                                                                   .PopImgApri = PopImgApri,
                                                                   .PopImgApriCon = PopImgApriCon,
                                                               },
                                                       });
  // Holds a reference to the export controller, which therefore has to exist already and must not
  // be replaced while this one lives.
  mail_ = std::make_unique<TMailController>(*this, *export_,
                                            TMailParts{
                                                .StatusMessage = StatusMessage,
                                                .LedRed = LedRed,
                                                .LedGreen = LedGreen,
                                                .LedYellow = LedYellow,
                                                .BtnCondividi = BtnCondividi,
                                                .PopInviaMail = PopInviaMail,
                                                .PopMailImg = PopMailImg,
                                            });
  imageEdit_ = std::make_unique<TImageEditController>(*this, TImageEditParts{
                                                                 .ScrollRed = ScrollRed,
                                                                 .ScrollGreen = ScrollGreen,
                                                                 .ScrollBlue = ScrollBlue,
                                                                 .ScrollBrightness = ScrollBrightness,
                                                                 .ScrollContrast = ScrollContrast,
                                                                 .ScrollSaturation = ScrollSaturation,
                                                                 .PnlAttributi = PnlAttributi,
                                                                 .PnlCampiAttributi = PnlCampiAttributi,
                                                                 .Sep1 = Sep1,
                                                                 .Sep2 = Sep2,
                                                                 .TtlAttributi = TtlAttributi,
                                                                 .BtnUndoAttributi = BtnUndoAttributi,
                                                                 .BtnMinPen = BtnMinPen,
                                                                 .BtnPen = BtnPen,
                                                                 .BtnDraw = BtnDraw,
                                                                 .BtnPenColor = BtnPenColor,
                                                                 .BtnMostraDesign = BtnMostraDesign,
                                                                 .LblCoords = LblCoords,
                                                                 .PenMenu = PenMenu,
                                                                 .DrawMenu = DrawMenu,
                                                                 .PopCustomBrushes = PopCustomBrushes,
                                                                 .PopImgSelezione = PopImgSelezione,
                                                                 .PopLens = PopLens,
                                                                 .PopChains = PopChains,
                                                                 .PopEffetti = PopEffetti,
                                                                 .PopupEffetti = PopupEffetti,
                                                                 .PopEffettiBatch = PopEffettiBatch,
                                                                 .PopModelli = PopModelli,
                                                                 .PopModelliBatch = PopModelliBatch,
                                                                 .PopupModelli = PopupModelli,
                                                                 .PopEff_Rotate = PopEff_Rotate,
                                                                 .PopOmbraSuFile = PopOmbraSuFile,
                                                                 .PopFratturaSuFile = PopFratturaSuFile,
                                                                 .PopMaskTrasparenzaSuFile = PopMaskTrasparenzaSuFile,
                                                             });
  // Built last because it takes references to four of the controllers made above. The destructor
  // releases it ahead of the image controller for the same reason.
  catalogView_ = std::make_unique<TCatalogViewController>(
      *this,
      TCatalogViewController::TCommands{
          .ImageEdit = *imageEdit_,
          .Designer = *designer_,
          .Export = *export_,
          .Capture = *capture_,
      },
      TCatalogViewParts{
          .RxSplitter1 = RxSplitter1,
          .PnlAnteprime = PnlAnteprime,
          .TtlAnteprime = TtlAnteprime,
          .Anteprime = Anteprime,
          .ScrollAnteprime = ScrollAnteprime,
          .PopupImmagine = PopupImmagine,
          .BtnClipboard = BtnClipboard,
          .ScrollBox = ScrollBox,
          .EditI_BgColor = EditI_BgColor,
          .PnlCampiAttributi = PnlCampiAttributi,
          .BtnZoomMargini = BtnZoomMargini,
          .BtnZoomAdatta = BtnZoomAdatta,
          .PnlMetaDati = PnlMetaDati,
          .PnlCampiMeta = PnlCampiMeta,
          .TtlMetaDati = TtlMetaDati,
          .EditS_Chiavi = EditS_Chiavi,
          .EditS_Titolo = EditS_Titolo,
          .EditS_Testo = EditS_Testo,
          .ChkAutoUpdate = ChkAutoUpdate,
      });
  // What the lower command groups only tell the window of.
  connect(capture_.get(), &TCaptureController::StatusText, this, [this](const QString& text) {
    // The text is kept beside the label, so that later code can tell whether the status line still
    // shows this refusal or something else has replaced it. The connection precedes the creation
    // of the capture commands, whose refusals are to be caught too.
    hotKeyRefusal_ = text;
    StatusMessage->setText(text);
  });
  connect(capture_.get(), &TCaptureController::CaptureNote, this, &TFormRaveloMain::ShowCaptureNote);
  // A template saved in the designer appears in the menus at once, because the menus are built
  // again from the folder.
  connect(designer_.get(), &TDesignerController::CaptureTemplatesChanged, imageEdit_.get(),
          &TImageEditController::BuildTemplateMenus);
  connect(designer_.get(), &TDesignerController::ReportTemplatesChanged, this, &TFormRaveloMain::RebuildReportMenus);
  connect(designer_.get(), &TDesignerController::CaptureLayerEdited, this, &TFormRaveloMain::ReloadViewerImage);
  ConnectCommands();

  ApplySettingsToComponents();
  // The engine hands over ownership of the picture through this callback, and the window passes it
  // on to the viewer.
  PaintEngine =
      std::make_unique<TDrawer>([this](std::unique_ptr<TRawBMP> picture) { SetViewerBitmap(std::move(picture)); });
  // When the catalog is being read in the background, ShowCatalogOnceRead takes it over later.
  // Doing so here would touch tables that are still being filled.
  if (!DC->CatalogLoading()) LoadCatalog();
  // The messages caption the menus made below; the form is translated once they all exist.
  if (const std::string language = ResolveLanguageFile(ProgramSettings.Lingua); !language.empty())
    LoadMessages(language);
  // Presses go through HotKeyReceived, which holds them back while the catalog is loading, rather
  // than straight to the capture controller.
  HotKeys = platform::CurrentServices().CreateHotKeys([this](int id) { HotKeyReceived(id); });
  imageEdit_->BuildPenMenus(false);
  imageEdit_->BuildLensMenu();
  imageEdit_->BuildChainMenu();
  FormPlacement = new TFormPlacement(this);
  BindFormPlacement(UserConfig(), FormPlacement, this);
  // Has to run before the commands are created below: run afterwards, it would turn off again the
  // buttons that those calls make ready.
  DisableWaitingItems();
  capture_->CreateCaptureCommands();
  connect(this, &TFormRaveloMain::HotKeyPressed, capture_.get(), &TCaptureController::HotKeyPressed);
  export_->CreateExportCommands();
  export_->CreateSaveCommands();
  export_->CreateExternalAppCommands();
  export_->CreatePrintCommands();
  avi_->CreateAviCommand();
  mail_->CreateMailCommands();
  designer_->CreateDesignerCommands();
  // Comes after the commands, since it also translates the form and fits the captions of the
  // capture items.
  BuildLanguageMenus();

  // The first pen becomes the starting one only when it is a plain item. A submenu or a separator
  // in that place is no pen and is left alone.
  const auto pens = PenMenu->actions();
  if (!pens.isEmpty() && !pens.front()->menu() && !pens.front()->isSeparator()) imageEdit_->PopPenClick(pens.front());
  imageEdit_->PopDrawClick(PopDisegnoLibero);
  // Qt reports a key of the numeric pad with a modifier of its own, so Ctrl with the pad's plus is
  // a different combination from Ctrl with the main plus key.
  SetKeypadShortcut(PopItemZoomIn, QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus));
  mail_->CreateMailManager();
  // A hot key refused while the commands were made is told instead of the mail status.
  if (!hotKeyRefusal_.isEmpty()) StatusMessage->setText(hotKeyRefusal_);
  SetKeypadShortcut(PopItemZoomOut, QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus));

  // The notification-area icon: the application title as its hint, shown from the start.
  if (TrayIcon) {
    TrayIcon->setToolTip(QString::fromStdString(ApplicationTitle()));
    TrayIcon->show();
    // The watch is started just for an existing icon; without one there is nothing in the
    // notification area to follow.
    WatchNotificationArea();
  }
  // Gives the job window three callbacks: one for the icon's hint, one for a message and one to
  // minimise the window. They capture this window, so the destructor replaces them with empty
  // ones.
  SetProgressTray({[this](const std::string& hint) {
                     if (TrayIcon) TrayIcon->setToolTip(QString::fromStdString(hint));
                   },
                   [this](const std::string& title, const std::string& text) {
                     // A message needs a visible icon to belong to; without one it is dropped. It
                     // is asked to stay for 5000 milliseconds, which is five seconds.
                     if (TrayIcon && TrayIcon->isVisible())
                       TrayIcon->showMessage(QString::fromStdString(title), QString::fromStdString(text),
                                             QSystemTrayIcon::Information, 5000);
                   },
                   [this] { MinimiseWindow(); }});
  // The filter is a child of the window and is deleted with it, and Qt drops a deleted filter from
  // the application by itself.
  qApp->installEventFilter(new TToolTipSwitch(this));
  ConnectTrayMenuDuringJobs();
  // The dispatcher sends this signal before each wait for events, in nested loops too.
  // ExitAfterJob therefore runs very often and has to return at once when no exit is pending.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          &TFormRaveloMain::ExitAfterJob);
}

// Takes things down in an order of its own instead of leaving it to the members' reverse order,
// because several of them call into each other.
TFormRaveloMain::~TFormRaveloMain() {
  // The check's callback points at this window, so it goes before anything that the callback would
  // touch.
  versionCheck_.reset();
  // The capture controller's magnifier borrows the hot keys.
  capture_.reset();
  // From here on a job's progress can no longer reach the icon or the window through the callbacks
  // set in the constructor.
  SetProgressTray({});
  // The viewer goes before the paint engine that draws on it and the controllers it calls.
  catalogView_.reset();
}

// Runs after the controllers are made, as their addresses are taken as receivers here. Qt drops a
// connection when its receiver is destroyed, so none of these has to be undone by hand.
void TFormRaveloMain::ConnectCommands() {
  // A button's click calls a handler of the window or of one of its controllers.
  const auto click = [](QToolButton* button, auto* receiver, auto handler) {
    connect(button, &QToolButton::clicked, receiver, handler);
  };
  click(BtnImpostazioni, this, &TFormRaveloMain::BtnImpostazioniClick);
  click(BtnCheckAll, catalogView_.get(), &TCatalogViewController::BtnCheckAllClick);
  click(BtnPrimo, catalogView_.get(), &TCatalogViewController::BtnPrimoClick);
  click(BtnUltimo, catalogView_.get(), &TCatalogViewController::BtnUltimoClick);
  click(BtnElimina, catalogView_.get(), &TCatalogViewController::BtnEliminaClick);
  click(BtnAggiorna, catalogView_.get(), &TCatalogViewController::BtnAggiornaClick);
  click(BtnZoomIn, catalogView_.get(), &TCatalogViewController::BtnZoomInClick);
  click(BtnZoomOut, catalogView_.get(), &TCatalogViewController::BtnZoomOutClick);
  click(BtnZoomMargini, catalogView_.get(), &TCatalogViewController::BtnZoomMarginiClick);
  click(BtnZoomAdatta, catalogView_.get(), &TCatalogViewController::BtnZoomAdattaClick);
  click(BtnBgColor, catalogView_.get(), &TCatalogViewController::BtnBgColorClick);
  click(BtnMinimizzaAltriDati, catalogView_.get(), &TCatalogViewController::BtnMinimizzaAltriDatiClick);
  click(BtnAggiornaDati, catalogView_.get(), &TCatalogViewController::BtnAggiornaDatiClick);
  click(BtnCerca, catalogView_.get(), &TCatalogViewController::BtnCercaClick);
  click(BtnSalvaCatture, catalogView_.get(), &TCatalogViewController::BtnSalvaCattureClick);
  click(BtnCaricaCatture, catalogView_.get(), &TCatalogViewController::BtnCaricaCattureClick);
  click(BtnMostraDesign, imageEdit_.get(), &TImageEditController::BtnMostraDesignClick);
  click(BtnUndo, imageEdit_.get(), &TImageEditController::BtnUndoClick);
  click(BtnRedo, imageEdit_.get(), &TImageEditController::BtnRedoClick);
  click(BtnReset, imageEdit_.get(), &TImageEditController::BtnResetClick);
  click(BtnMinimizzaAttributi, imageEdit_.get(), &TImageEditController::BtnMinimizzaAttributiClick);
  click(BtnUndoAttributi, imageEdit_.get(), &TImageEditController::BtnUndoAttributiClick);
  click(BtnPenColor, imageEdit_.get(), &TImageEditController::BtnPenColorClick);
  connect(BtnEffetti, &QToolButton::clicked, this, [this] { PopupBelow(BtnEffetti, PopupEffetti); });
  connect(BtnMinPen, &QToolButton::clicked, this, [this] { PopupBelow(BtnMinPen, PenMenu); });
  connect(ScrollAnteprime, &QScrollBar::valueChanged, catalogView_.get(),
          &TCatalogViewController::ScrollAnteprimeChange);
  // One handler serves the six sliders and is told which one moved. The controller is also the
  // context object, so the lambda cannot run after it is gone.
  for (QSlider* slider : {ScrollRed, ScrollGreen, ScrollBlue, ScrollBrightness, ScrollContrast, ScrollSaturation})
    connect(slider, &QSlider::valueChanged, imageEdit_.get(),
            [edit = imageEdit_.get(), slider] { edit->ScrollRedChange(slider); });
  // At most one of the two fit toggles and the layer toggle is down; all may be up.
  const std::array<QToolButton*, 3> group{BtnZoomMargini, BtnZoomAdatta, BtnMostraDesign};
  for (QToolButton* toggle : group)
    connect(toggle, &QToolButton::toggled, this, [group, toggle](bool down) {
      // A button that goes up changes nothing for the others, which is why the whole group may be
      // up.
      if (!down) return;
      for (QToolButton* other : group)
        if (other != toggle) {
          // The other button is released silently, so what listens to its toggled signal does not
          // act on a change the user did not make. With the margins toggle down, pressing the
          // layer toggle lifts the first without a signal from it.
          const QSignalBlocker quiet(other);
          other->setChecked(false);
        }
    });
  // The events of these three widgets arrive in eventFilter, which offers them to the catalog view
  // first.
  Anteprime->installEventFilter(this);
  ScrollAnteprime->installEventFilter(this);
  ScrollBox->installEventFilter(this);
}

void TFormRaveloMain::DisableWaitingItems() {
  // The capture, output and designer commands come with their own subsystems.
  for (QToolButton* button : {BtnCatturaDesktop, BtnCatturaFinestra, BtnCatturaSelezione, BtnCatturaOggetto,
                              BtnIniziaCattura, BtnAggiungiImmagine, BtnEsporta, BtnStampaCatture, BtnSalva,
                              BtnModifica, BtnClipboard, BtnCondividi, BtnStampa, BtnApri})
    button->setEnabled(false);
  for (QAction* item : waitingItems_) item->setEnabled(false);
  // A submenu is disabled through the action that opens it, so that its entry turns grey in the
  // parent menu.
  PopEsportaImmagini->menuAction()->setEnabled(false);
}

void TFormRaveloMain::ApplySettingsToComponents() { catalogView_->ShowSettings(); }

// Runs at the start and after the settings dialog. It fills both language menus afresh and then
// applies the language to the form.
void TFormRaveloMain::BuildLanguageMenus() {
  for (QMenu* menu : {PopupLingue, PopLingue}) {
    ClearMenu(menu);
    BuildLanguageMenu(menu, [this](QAction* item) { PopLinguaClick(item); });
    // The language's name is stored before the form is translated, since the visible text could
    // change then. PopLinguaClick reads the stored name.
    for (QAction* item : menu->actions()) item->setData(item->text());
  }
  TranslateForm(this, ProgramSettings.Lingua);
  // The capture captions and the strip's title are set after the translation, which works on the
  // whole form and would otherwise have the last word on them.
  capture_->CaptionCaptureItems();
  catalogView_->UpdateStripTitle();
}

// Switches the language without building the language menus again, one of whose items is being
// handled at this moment.
void TFormRaveloMain::PopLinguaClick(QAction* item) {
  // Has to be read while the old language is still loaded: TranslateRunTimeTexts compares the
  // status line with it to recognise the text.
  const QString noMail = NoMailText();
  ProgramSettings.Lingua = item->data().toString().toStdString();
  TranslateForm(this, ProgramSettings.Lingua);
  capture_->CaptionCaptureItems();
  TranslateRunTimeTexts(noMail);
  RefreshCatalogView();
}

void TFormRaveloMain::BtnImpostazioniClick() {
  TFormImpostazioni* dialog = CreateSettingsDialog();
  // A result other than 1 means the dialog was not confirmed, and the settings in memory stay as
  // they are.
  if (!dialog || dialog->ShowSettings(UserConfig(), "") != 1) return;
  // Read ahead of the new settings and messages, for the same comparison as in PopLinguaClick.
  const QString noMail = NoMailText();
  LoadProgramSettings(false);
  // The mail manager may not exist, so it is tested before it is told to read its settings again.
  if (mail_->MailManager) mail_->MailManager->ReadSettings();
  ApplySettingsToComponents();
  BuildLanguageMenus();
  // A refusal of the hot keys as they were is no longer true; one of the keys as they are now
  // comes in the new language.
  if (!hotKeyRefusal_.isEmpty() && StatusMessage->text() == hotKeyRefusal_) {
    // The text is put back in the old language on purpose. TranslateRunTimeTexts finds it equal to
    // the text it is given and replaces it with the same sentence in the new language.
    StatusMessage->setText(noMail);
  }
  // Comes before the capture settings are applied, so that a new refusal of a hot key is not taken
  // for old text and overwritten.
  TranslateRunTimeTexts(noMail);
  capture_->ApplyCaptureSettings();
  RefreshCatalogView();
}

QString TFormRaveloMain::NoMailText() {
  return QString::fromStdString(Translate("Messages.NoMailSended", "Nessuna mail inviata"));
}

// Renews the texts that were composed while running and are not reached by translating the form.
// It expects the new messages to be loaded already and the old "no mail" sentence as its argument.
void TFormRaveloMain::TranslateRunTimeTexts(const QString& noMailBefore) {
  // The status line says again what it said.
  if (captureNoteCovered_ == noMailBefore) captureNoteCovered_ = NoMailText();
  // There are three cases: the "no mail" sentence is translated, a hot key refusal is composed
  // anew, and anything else is left to the mail manager to state again.
  if (StatusMessage->text() == noMailBefore) {
    StatusMessage->setText(NoMailText());
  } else if (!hotKeyRefusal_.isEmpty() && StatusMessage->text() == hotKeyRefusal_) {
    // The kept copy is renewed with the label, so that later comparisons with the status line
    // still match.
    hotKeyRefusal_ = QString::fromStdString(capture_->HotKeyRefusalsText());
    StatusMessage->setText(hotKeyRefusal_);
  } else if (mail_->MailManager) {
    mail_->MailManager->ShowQueueStatus();
  }
  // The last result is shown again, as its label and hint were composed in the old language.
  // Before the first result there is nothing to repeat.
  if (versionResult_) ShowVersionCheckResult(*versionResult_);

  // The menus of brushes, lenses and chains are captioned from the messages when they are made.
  QString checkedPen;
  // The pens are deleted and made again. The loop stays valid while it deletes, because actions()
  // returns a list of its own and not the menu's live one.
  for (QMenu* menu : {PenMenu, PopCustomBrushes})
    for (QAction* pen : menu->actions()) {
      // The name is kept rather than the pointer, since the next line may delete the action. The
      // pen made in its place is found again by this name.
      if (pen->isChecked()) checkedPen = pen->objectName();
      if (pen->objectName().startsWith(QLatin1String("PopPen_"))) delete pen;
    }
  imageEdit_->BuildPenMenus(false);
  // The test for an empty name is needed because a search without a name could return some other
  // action, which would then be checked.
  if (auto* pen = findChild<QAction*>(checkedPen, Qt::FindDirectChildrenOnly); pen && !checkedPen.isEmpty())
    pen->setChecked(true);
  // The build functions append to what is there, so both menus are emptied first.
  // BuildTemplateMenus clears its own and needs no such help.
  ClearMenu(PopLens);
  ClearMenu(PopChains);
  imageEdit_->BuildLensMenu();
  imageEdit_->BuildChainMenu();
  imageEdit_->BuildTemplateMenus();
  export_->RebuildExternalAppMenus();
}

void TFormRaveloMain::PopAutoreClick() {
  if (TFormAboutBox* box = TFormAboutBox::Create()) box->exec();
}

// The flag tells the close query that this is a real exit, so that the setting to minimise on
// close does not apply. The close then goes through closeEvent like a click on the window's
// button, with the same questions.
void TFormRaveloMain::RequestExit() {
  ExitRequested = true;
  close();
}

void TFormRaveloMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window that comes back from the notification area is shown again, and the set-up in FormShow
  // must not be repeated then.
  if (!firstShow_) return;
  firstShow_ = false;
  FormShow();
}

// Finishes what waits for the first show: button pictures, template menus and the panels that the
// user left minimised.
void TFormRaveloMain::FormShow() {
  setWindowTitle(QString::fromStdString(ApplicationTitle()));
  SetButtonGlyph(BtnCheckAll, "BtnCheck", 1);
  SetButtonGlyph(BtnAggiornaDati, "BtnAggiorna", 1);
  imageEdit_->BuildTemplateMenus();
  // The panels are folded by calling the handlers of their buttons, so a folded start goes through
  // the same steps as a click.
  if (ProgramSettings.MetaMinimizzati) catalogView_->BtnMinimizzaAltriDatiClick();
  if (ProgramSettings.AttributiMinimizzati) imageEdit_->BtnMinimizzaAttributiClick();
  EnableControls(PnlCampiMeta, false);
  // Queued, so that the version check starts from the event loop after the show event has been
  // dealt with.
  QMetaObject::invokeMethod(this, &TFormRaveloMain::OnAfterShow, Qt::QueuedConnection);
}

void TFormRaveloMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    FormActivate();
  } else if (event->type() == QEvent::WindowStateChange) {
    // A change of state is also reported for maximising, so the old state is compared with the new
    // one. Going from maximised to normal calls neither handler, while going from minimised to
    // normal calls the restore.
    const bool wasMinimised = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimised)
      AppEventsMinimize();
    else if (!isMinimized() && wasMinimised)
      AppEventsRestore();
  }
}

void TFormRaveloMain::FormActivate() {
  RefreshCatalogView();
  // While a job's window is open the main window gives the activation on to it, so the user does
  // not land behind it.
  if (FormVisualProgress && FormVisualProgress->isVisible()) FormVisualProgress->activateWindow();
}

bool TFormRaveloMain::HidesInTray() const { return ProgramSettings.OnlyTray && IconShown(); }

// An icon that was told to show is not enough: the desktop also has to offer a notification area
// at this moment. Without this test the window could be hidden with no way to bring it back.
bool TFormRaveloMain::IconShown() const {
  return TrayIcon && TrayIcon->isVisible() && NotificationAreaPresent();
}

void TFormRaveloMain::MinimiseWindow() {
  // Straight into the notification area: a window minimised first would come back iconic, or
  // be reported minimised again by the window system, when it is shown.
  if (HidesInTray())
    hide();
  else
    showMinimized();
}

void TFormRaveloMain::AppEventsMinimize() {
  // Only the notification-area icon remains; without a tray the taskbar entry has to stay.
  if (HidesInTray())
    QTimer::singleShot(0, this, [this] {
      // The hiding waits for the event loop, and the state is tested again because the window may
      // have been restored in the meantime.
      if (isMinimized()) hide();
    });
}

// The job's window is raised but not given the activation here; FormActivate does that when the
// main window becomes active.
void TFormRaveloMain::AppEventsRestore() {
  if (FormVisualProgress && FormVisualProgress->isVisible()) FormVisualProgress->raise();
  RefreshCatalogView();
}

void TFormRaveloMain::RestoreApplication() {
  // Out of the minimised state before it is shown, so that it is not shown iconic.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  // Comes last, so that the job's window ends up above the main window and gets the activation
  // after it.
  RestoreProgressWindow();
}

void TFormRaveloMain::RestoreProgressWindow() {
  // A job's window comes back with the application, on top of it.
  if (!FormVisualProgress || !FormVisualProgress->isVisible()) return;
  // The minimised state is removed before the window is shown, for the same reason as in
  // RestoreApplication.
  FormVisualProgress->setWindowState(FormVisualProgress->windowState() & ~Qt::WindowMinimized);
  FormVisualProgress->show();
  FormVisualProgress->raise();
  FormVisualProgress->activateWindow();
}

void TFormRaveloMain::ConnectTrayMenuDuringJobs() {
  // While a job runs the menu offers only what may run beside it: restoring the window and the
  // exit command (which restores the window while a dialog is open). What it disabled comes back
  // when it closes.
  const QObject* restore = findChild<QObject*>("PopRipristina");
  // The two items are found by object name. If one were not found its pointer would be null, and
  // the loop below would then disable that item like the others.
  const QObject* exit = findChild<QObject*>("PopExit");
  connect(TrayMenu, &QMenu::aboutToShow, this, [this, restore, exit] {
    // An open window whose job is gone does not restrict the menu; what counts is the job and not
    // the window.
    if (!FormVisualProgress || !FormVisualProgress->Job()) return;
    for (QAction* action : TrayMenu->actions())
      if (action != restore && action != exit && !action->isSeparator() && action->isEnabled()) {
        action->setEnabled(false);
        // Only items that were enabled are recorded, so one that was already off for another
        // reason is not switched on when the menu closes.
        trayItemsHeld_.push_back(action);
      }
  });
  connect(TrayMenu, &QMenu::aboutToHide, this, [this] {
    // The list is emptied before it is walked, so the next opening starts afresh. The guarded
    // pointers turn null when an action is deleted while the menu is open, and such an action is
    // passed over.
    for (const QPointer<QAction>& action : std::exchange(trayItemsHeld_, {}))
      if (action) action->setEnabled(true);
  });
}

void TFormRaveloMain::ShowTrayMenu() { TrayMenu->popup(QCursor::pos()); }

void TFormRaveloMain::TrayIconClick() {
  // A menu open at once would take the second press of a double click away from the icon.
  trayClick_.start(QApplication::doubleClickInterval());
}

void TFormRaveloMain::TrayIconDblClick() {
  // The first press of the double click has started the timer, which has to be stopped before it
  // runs out and takes the press for a single click.
  trayClick_.stop();
  RestoreApplication();
}

// Returns true only when the window may really close. The other steps do their work here and
// refuse the event, even when they lead to an exit that happens later.
bool TFormRaveloMain::FormCloseQuery() {
  // Without the icon a window closed into its minimised state could be found again by no one,
  // and the program would run on unseen: the close asks to exit instead.
  const TCloseStep step = DecideClose(FindActiveModalForm() != nullptr, JobWindowOnly(),
                                      ProgramSettings.MinimizeOnClose && IconShown(), ExitRequested);
  // A request to exit is used up by this query even when the user then says no. If it were left
  // set, the next ordinary close would be taken for an exit too.
  if (step != TCloseStep::Minimise) ExitRequested = false;
  switch (step) {
    case TCloseStep::RestoreApplication:
      RestoreApplication();
      return false;
    case TCloseStep::Minimise:
      showMinimized();
      return false;
    case TCloseStep::AskToStopJob:
      // Nothing is stopped until the user agrees. The job goes on running while the question is
      // open.
      if (AskYesNo(Translate("Messages.ConfermaInterrompiEsci",
                             "\xC3\x88 in corso un'operazione. Interromperla e uscire dal programma?"),
                   Translate("Messages.TtlConferma", "Conferma operazione")) == kIdYes)
        StopJobAndExit();
      return false;
    case TCloseStep::AskAndCloseJob:
      // The window of an ended job goes first; the program closes once its starter is done.
      if (AskExit()) StopJobAndExit();
      return false;
    case TCloseStep::Ask:
      break;
  }
  // An exit already confirmed in ExitAfterJob skips the first question, and the exchange clears
  // the flag so that it counts once. The question about queued mails is asked on both routes.
  return (std::exchange(exitConfirmed_, false) || AskExit()) && mail_->ConfirmCloseWithQueuedMails();
}

bool TFormRaveloMain::AskExit() const {
  return AskYesNo(Translate("Messages.ConfermaEsci", "Uscire dall'applicazione?"),
                  Translate("Messages.TtlConferma", "Conferma operazione")) == kIdYes;
}

// Answers None unless the job's window is the active modal window, so another dialog open above it
// is not mistaken for it. A window without a job, or with one that is done, counts as Ended.
TJobWindow TFormRaveloMain::JobWindowOnly() const {
  if (!FormVisualProgress || QApplication::activeModalWidget() != FormVisualProgress) return TJobWindow::None;
  const TProgressThread* job = FormVisualProgress->Job();
  return job && !job->IsDone() ? TJobWindow::Running : TJobWindow::Ended;
}

// Does not close anything itself. It sets the flag and stops the job, and ExitAfterJob closes the
// window once the loops opened meanwhile have returned.
void TFormRaveloMain::StopJobAndExit() {
  exitAfterJob_ = true;
  StopRunningJob();
}

// Can be called again while the window is closing, and does nothing once the window is gone.
void TFormRaveloMain::StopRunningJob() {
  if (!FormVisualProgress) return;
  // The window goes by itself once the stopped job has ended, or now when it has.
  FormVisualProgress->AutoClose = true;
  // A running job is asked to cancel, and its end then closes the window. Without a job no such
  // end will come, so the closing step is called directly.
  if (TProgressThread* job = FormVisualProgress->Job())
    job->Cancel();
  else
    FormVisualProgress->JobTerminated();
}

void TFormRaveloMain::ExitAfterJob() {
  if (!exitAfterJob_) return;
  // A job that the starter began after the stopped one (a restore reloads the thumbnails) goes
  // the same way, and so does a window whose job had ended already.
  if (FormVisualProgress && !(FormVisualProgress->Job() && FormVisualProgress->Job()->IsCancelled())) {
    // Queued because this method runs inside the dispatcher's signal just before it waits, which
    // is no place to close windows. The queued call also keeps the loop from going to sleep with
    // the work undone.
    QMetaObject::invokeMethod(this, &TFormRaveloMain::StopRunningJob, Qt::QueuedConnection);
    return;
  }
  // Closing from a loop above the program's own would pull the window from under the starter
  // or the dialog that runs that loop.
  if (QThread::currentThread()->loopLevel() > 1) return;
  // Cleared before the exit is queued, as this method runs again before the next wait and would
  // otherwise queue a second one.
  exitAfterJob_ = false;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The flag lives just around this call, because close() runs closeEvent before it returns.
        // Resetting it afterwards matters when the close was refused before the query could use
        // the flag up.
        exitConfirmed_ = true;
        RequestExit();
        exitConfirmed_ = false;
      },
      Qt::QueuedConnection);
}

// A hot key can arrive while the start is still reading the catalog, and a capture would then
// write to tables being loaded. The ids are kept in the order of the presses and sent on by
// ShowCatalogOnceRead.
void TFormRaveloMain::HotKeyReceived(int id) {
  if (DC->CatalogLoading())
    heldHotKeys_.push_back(id);
  else
    emit HotKeyPressed(id);
}

// The decisions come first and the taking down second: FormClose runs only after FormCloseQuery
// has agreed, and either of them can still keep the window open.
void TFormRaveloMain::closeEvent(QCloseEvent* event) {
  if (DC->CatalogLoading()) {
    // The wish to close is noted and carried out by ShowCatalogOnceRead when the catalog is in.
    closeWaiting_ = true;
    event->ignore();
    return;
  }
  // The first test refuses a second close event that arrives after the first was accepted, so
  // FormClose cannot run twice.
  if (closing_ || !FormCloseQuery() || !FormClose()) {
    event->ignore();
    return;
  }
  closing_ = true;
  event->accept();
  // Asked for explicitly, since the start has turned off Qt's own quitting when the last window
  // closes.
  QCoreApplication::quit();
}

bool TFormRaveloMain::FormClose() {
  // Comes before the catalog is saved, so that text still in the metadata fields gets into the
  // saved file.
  catalogView_->StoreShownMetadataIfAuto();
  // Nothing has been released yet at this point, so the window stays fully usable when the user
  // decides not to leave.
  if (!SaveCatalogOnClose()) return false;
  // Hidden before the loop is told to end and the language goes: the window's place is saved
  // as it hides, and a refusal of that is told in the user's language, not dropped.
  hide();
  capture_->EndSeriesOnClose();
  mail_->CloseMail();
  DeleteTempAttachments();
  FreeBrushLists();
  FreeEffectLists();
  capture_->CaptureArea.reset();
  // The view goes before the paint engine that draws on it, in the same order as in the
  // destructor.
  catalogView_->FreeView();
  PaintEngine.reset();
  ExternalAppList.Clear();
  // The messages go last, since the steps above may still have something to tell the user.
  FreeMessages();
  return true;
}

void TFormRaveloMain::LoadCatalog() { DC->LoadCatalog(); }

void TFormRaveloMain::ShowCatalogOnceRead() {
  // Captures and the strip keep off the tables as they do while a job reads them, from before
  // the window is shown: showing it sizes the strip, which would read the tables being loaded.
  // The event loop below may answer hot keys, which HotKeyReceived keeps until the catalog is in.
  CaptureAllowed = false;
  // Shown before the catalog is in, so that the user sees the window while the reading goes on.
  show();
  // Each pass waits for an event instead of spinning. The loader wakes the dispatcher when it is
  // done, so the condition is tested again even if nothing else happens. User input is left out
  // and stays queued until the main loop.
  while (!DC->CatalogRead())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers | QEventLoop::WaitForMoreEvents);
  CaptureAllowed = true;
  // The reading is over but the tables are not in use yet; this call takes them over before the
  // strip is refreshed from them.
  LoadCatalog();
  RefreshCatalogView();
  // What was held runs from the main loop, as it would have once the catalog was in: a capture
  // waits in loops of its own, and an exit asked for in one of them ends the main loop only when
  // that loop is running (a quit before it starts is lost, and the program would stay on, hidden).
  QMetaObject::invokeMethod(
      this,
      [this, held = std::exchange(heldHotKeys_, {}), closeWaiting = std::exchange(closeWaiting_, false)] {
        // The keys come before the close, in the order in which they were pressed. With 2 and 5
        // held and a close waiting, both captures are asked for and the window closes after them.
        for (int id : held) emit HotKeyPressed(id);
        if (closeWaiting) close();
      },
      Qt::QueuedConnection);
}

// Tells the user about a failure itself and returns false, so that a caller such as
// ApplyEffectToSelected simply stops without a message of its own.
bool TFormRaveloMain::SaveCatalog() {
  try {
    DC->SaveCatalog();
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what(), Translate("Messages.TtlErrore", "Errore"));
    return false;
  }
}

// Returns true when the program may end, which is not the same as having saved. The reasons for
// ending without a save are tried in turn, and the user is asked when none of them applies.
bool TFormRaveloMain::SaveCatalogOnClose() {
  try {
    DC->SaveCatalog();
    return true;
  } catch (const std::exception& e) {
    // A table whose file could not be read is not saved over on purpose: that was shown at start.
    if (!DC->TblScreens->FailedLoadFile().empty() || !DC->TblExtra->FailedLoadFile().empty()) return true;
    // The failed save loses nothing when the catalog has not changed, so there is no need to
    // trouble the user.
    if (DC->CatalogUnchanged()) return true;
    // Ended from outside, the program stays rather than let the catalog go, and says why.
    if (terminating_) {
      // The order to end is withdrawn before the message is shown, so that the box can wait for an
      // answer without the program being expected to end.
      GiveUpTermination("the catalog cannot be saved");
      ShowErrorMessage(e.what(), Translate("Messages.TtlErrore", "Errore"));
      return false;
    }
    // Yes means leaving without the save; any other answer keeps the window open with the catalog
    // still in memory.
    return AskYesNo(TranslateFormat("Messages.CatalogoNonSalvato",
                                    "Impossibile salvare il catalogo: {0}\n\nUscire comunque?", {e.what()}),
                    Translate("Messages.TtlErrore", "Errore")) == kIdYes;
  }
}

void TFormRaveloMain::OnAfterShow() {
  // The returned object is kept as a member, so the check lives as long as the window, and the
  // destructor can end it before the callback loses its target.
  versionCheck_ = StartVersionCheck(this, [this](int result) { ShowVersionCheckResult(result); });
}

void TFormRaveloMain::ShowVersionCheckResult(int result) {
  // Kept even when nothing is shown for it, so that a change of language can show the result again
  // without a new check.
  versionResult_ = result;
  TVersionIndicator indicator;
  // A result without an indicator leaves the button and the label as they were.
  if (!VersionIndicator(result, indicator)) return;
  const QString hint = QString::fromStdString(indicator.Hint);
  BtnAggiornamenti->setToolTip(hint);
  LblAggiornamenti->setToolTip(hint);
  BtnAggiornamenti->SetColors(indicator.Colour, LightenColor(indicator.Colour), DarkenColor(indicator.Colour));
  LblAggiornamenti->setText(QString::fromStdString(indicator.Label));
}

// Removes the files of the listed extensions and leaves anything else in the folder alone.
void TFormRaveloMain::DeleteTempAttachments() {
  const std::string folder = GetAttachmentsFolder();
  for (const char* extension : {"jpeg", "jpg", "bmp", "gif", "pdf", "png", "zip"}) {
    // The list is asked for with full paths, as each entry goes straight to the removal below. The
    // template manager asks for bare names and adds the folder itself.
    const TStringList files = ListFilesOnly(folder + "*." + extension, true);
    for (int i = 0; i < files.Count(); ++i) std::remove(files[i].c_str());
  }
}

// Stops at the first handler that takes the event. The catalog view is tested for null because
// events can still arrive after the destructor has released it.
bool TFormRaveloMain::eventFilter(QObject* watched, QEvent* event) {
  return (catalogView_ && catalogView_->CatalogViewEvent(watched, event)) || AttributesPanelEvent(watched, event) ||
         QMainWindow::eventFilter(watched, event);
}

bool TFormRaveloMain::AttributesPanelEvent(QObject* watched, QEvent* event) {
  // A double click on the attributes panel's title, its body or the pictures beside the sliders.
  if (event->type() != QEvent::MouseButtonDblClick || !imageEdit_) return false;
  // The parent test covers the direct children of the fields panel, so a double click on a picture
  // beside a slider counts like one on the panel itself. A widget nested deeper does not.
  if (watched != TtlAttributi && watched != PnlCampiAttributi && watched->parent() != PnlCampiAttributi) return false;
  imageEdit_->BtnMinimizzaAttributiClick();
  // The event is used up here, so the widget below does not also act on the double click that
  // folded the panel.
  return true;
}

}  // namespace ravelo
