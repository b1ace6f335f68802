// The main window's shell: construction order, showing, activation, minimising to the
// notification area, closing, the language and settings commands.

#include "app/Ravelomain.h"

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
#include <QTimer>
#include <QToolButton>
#include <QWindowStateChangeEvent>
#include <array>
#include <cstdio>

#include "capture/CaptureController.h"
#include "capture/Screengrabber.h"
#include "catalog/Aboutbox.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Closequery.h"
#include "catalog/Datamodule.h"
#include "catalog/ImageEditController.h"
#include "catalog/VersionCheckerThread.h"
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
#include "ui/Impostazioni.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

TFormRaveloMain* FormRaveloMain = nullptr;

namespace {

// Takes every tool tip of the application while the setting MostraHint is off.
class TToolTipSwitch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::ToolTip && !ProgramSettings.MostraHint;
  }
};

}  // namespace

TFormRaveloMain::TFormRaveloMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("FormRaveloMain");
  setWindowTitle(QString::fromStdString(ApplicationTitle()));
  CreateComponents();
  capture_ = std::make_unique<TCaptureController>(
      *this, TCaptureParts{BtnCatturaDesktop, BtnCatturaFinestra, BtnCatturaSelezione, BtnCatturaOggetto,
                           BtnIniziaCattura, BtnAggiungiImmagine, LblDisplay, LblSched, PnlScheds, MonitorMenu,
                           PopCattura, PopCatturaScroll, TrayMenu, TrayIcon});
  designer_ = std::make_unique<TDesignerController>(*this, BtnModifica, PopModificaReport);
  avi_ = std::make_unique<TAviController>(*this, BtnEsporta, PopEsportaImmagini);
  export_ = std::make_unique<TExportController>(
      *this, TExportParts{BtnEsporta, BtnSalva, BtnClipboard, BtnStampa, BtnStampaCatture, BtnApri, PopEsportaImmagini,
                          PopupEsporta, PopupExternalApps, PopApriCon});
  mail_ = std::make_unique<TMailController>(*this, *export_, StatusMessage, LedRed, LedGreen, LedYellow, BtnCondividi);
  imageEdit_ = std::make_unique<TImageEditController>(
      *this, TImageEditParts{ScrollRed, ScrollGreen, ScrollBlue, ScrollBrightness, ScrollContrast, ScrollSaturation,
                             PnlAttributi, PnlCampiAttributi, Sep1, Sep2, TtlAttributi, BtnUndoAttributi, BtnMinPen,
                             BtnPen, BtnDraw, BtnPenColor, BtnMostraDesign, LblCoords, PenMenu, DrawMenu,
                             PopCustomBrushes, PopImgSelezione, PopLens, PopChains, PopEffetti, PopupEffetti,
                             PopEffettiBatch, PopModelli, PopModelliBatch, PopupModelli});
  ConnectCommands();

  ApplySettingsToComponents();
  PaintEngine =
      std::make_unique<TDrawer>([this](std::unique_ptr<TRawBMP> picture) { SetViewerBitmap(std::move(picture)); });
  if (!DC->CatalogLoading()) LoadCatalog();
  // The messages caption the menus made below; the form is translated once they all exist.
  if (const std::string language = ResolveLanguageFile(ProgramSettings.Lingua); !language.empty())
    LoadMessages(language);
  HotKeys = platform::CurrentServices().CreateHotKeys([this](int id) { HotKeyReceived(id); });
  imageEdit_->BuildPenMenus(false);
  imageEdit_->BuildLensMenu();
  imageEdit_->BuildChainMenu();
  FormPlacement = new TFormPlacement(this);
  BindFormPlacement(UserConfig(), FormPlacement, this);
  CopyMenuItems(this, PopEsportaImmagini, PopupEsporta, false, 0);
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
  BuildLanguageMenus();

  const auto pens = PenMenu->actions();
  if (!pens.isEmpty() && !pens.front()->menu() && !pens.front()->isSeparator()) imageEdit_->PopPenClick(pens.front());
  imageEdit_->PopDrawClick(PopDisegnoLibero);
  PopItemZoomIn->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
  mail_->CreateMailManager();
  StatusMessage->setText(NoMailText());
  PopItemZoomOut->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)));

  // The notification-area icon: the application title as its hint, shown from the start.
  if (TrayIcon) {
    TrayIcon->setToolTip(QString::fromStdString(ApplicationTitle()));
    TrayIcon->show();
  }
  SetProgressTray({[this](const std::string& hint) {
                     if (TrayIcon) TrayIcon->setToolTip(QString::fromStdString(hint));
                   },
                   [this](const std::string& title, const std::string& text) {
                     if (TrayIcon && TrayIcon->isVisible())
                       TrayIcon->showMessage(QString::fromStdString(title), QString::fromStdString(text),
                                             QSystemTrayIcon::Information, 5000);
                   }});
  qApp->installEventFilter(new TToolTipSwitch(this));
}

TFormRaveloMain::~TFormRaveloMain() {
  versionCheck_.reset();
  // The capture controller's magnifier borrows the hot keys.
  capture_.reset();
  SetProgressTray({});
  FreeStripControls();
  delete Immagine;
  Immagine = nullptr;
}

void TFormRaveloMain::ConnectCommands() {
  const auto click = [this](QToolButton* button, void (TFormRaveloMain::*handler)()) {
    connect(button, &QToolButton::clicked, this, handler);
  };
  click(BtnImpostazioni, &TFormRaveloMain::BtnImpostazioniClick);
  click(BtnCheckAll, &TFormRaveloMain::BtnCheckAllClick);
  click(BtnPrimo, &TFormRaveloMain::BtnPrimoClick);
  click(BtnUltimo, &TFormRaveloMain::BtnUltimoClick);
  click(BtnElimina, &TFormRaveloMain::BtnEliminaClick);
  click(BtnAggiorna, &TFormRaveloMain::BtnAggiornaClick);
  click(BtnZoomIn, &TFormRaveloMain::BtnZoomInClick);
  click(BtnZoomOut, &TFormRaveloMain::BtnZoomOutClick);
  click(BtnZoomMargini, &TFormRaveloMain::BtnZoomMarginiClick);
  click(BtnZoomAdatta, &TFormRaveloMain::BtnZoomAdattaClick);
  const auto edit = [this](QToolButton* button, void (TImageEditController::*handler)()) {
    connect(button, &QToolButton::clicked, imageEdit_.get(), handler);
  };
  edit(BtnMostraDesign, &TImageEditController::BtnMostraDesignClick);
  edit(BtnUndo, &TImageEditController::BtnUndoClick);
  edit(BtnRedo, &TImageEditController::BtnRedoClick);
  edit(BtnReset, &TImageEditController::BtnResetClick);
  click(BtnBgColor, &TFormRaveloMain::BtnBgColorClick);
  edit(BtnMinimizzaAttributi, &TImageEditController::BtnMinimizzaAttributiClick);
  edit(BtnUndoAttributi, &TImageEditController::BtnUndoAttributiClick);
  edit(BtnPenColor, &TImageEditController::BtnPenColorClick);
  click(BtnMinimizzaAltriDati, &TFormRaveloMain::BtnMinimizzaAltriDatiClick);
  click(BtnAggiornaDati, &TFormRaveloMain::BtnAggiornaDatiClick);
  click(BtnCerca, &TFormRaveloMain::BtnCercaClick);
  click(BtnSalvaCatture, &TFormRaveloMain::BtnSalvaCattureClick);
  click(BtnCaricaCatture, &TFormRaveloMain::BtnCaricaCattureClick);
  connect(BtnEffetti, &QToolButton::clicked, this, [this] { PopupBelow(BtnEffetti, PopupEffetti); });
  connect(BtnMinPen, &QToolButton::clicked, this, [this] { PopupBelow(BtnMinPen, PenMenu); });
  connect(ScrollAnteprime, &QScrollBar::valueChanged, this, &TFormRaveloMain::ScrollAnteprimeChange);
  for (QSlider* slider : {ScrollRed, ScrollGreen, ScrollBlue, ScrollBrightness, ScrollContrast, ScrollSaturation})
    connect(slider, &QSlider::valueChanged, imageEdit_.get(),
            [edit = imageEdit_.get(), slider] { edit->ScrollRedChange(slider); });
  // At most one of the two fit toggles and the layer toggle is down; all may be up.
  const std::array<QToolButton*, 3> group{BtnZoomMargini, BtnZoomAdatta, BtnMostraDesign};
  for (QToolButton* toggle : group)
    connect(toggle, &QToolButton::toggled, this, [group, toggle](bool down) {
      if (!down) return;
      for (QToolButton* other : group)
        if (other != toggle) {
          const QSignalBlocker quiet(other);
          other->setChecked(false);
        }
    });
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
  PopEsportaImmagini->menuAction()->setEnabled(false);
}

void TFormRaveloMain::ApplySettingsToComponents() {
  ChkAutoUpdate->setChecked(ProgramSettings.MetaAutoUpdate);
  QPalette palette = EditI_BgColor->palette();
  palette.setColor(QPalette::Window, ToQColor(ProgramSettings.ColoreSfondo));
  EditI_BgColor->setPalette(palette);
}

void TFormRaveloMain::BuildLanguageMenus() {
  for (QMenu* menu : {PopupLingue, PopLingue}) {
    ClearMenu(menu);
    BuildLanguageMenu(menu, [this](QAction* item) { PopLinguaClick(item); });
    for (QAction* item : menu->actions()) item->setData(item->text());
  }
  TranslateForm(this, ProgramSettings.Lingua);
  capture_->CaptionCaptureItems();
  UpdateStripTitle();
}

void TFormRaveloMain::PopLinguaClick(QAction* item) {
  const QString noMail = NoMailText();
  ProgramSettings.Lingua = item->data().toString().toStdString();
  TranslateForm(this, ProgramSettings.Lingua);
  capture_->CaptionCaptureItems();
  TranslateRunTimeTexts(noMail);
  RefreshCatalogView();
}

void TFormRaveloMain::BtnImpostazioniClick() {
  TFormImpostazioni* dialog = CreateSettingsDialog();
  if (!dialog || dialog->ShowSettings(UserConfig(), "") != 1) return;
  const QString noMail = NoMailText();
  LoadProgramSettings(false);
  if (mail_->MailManager) mail_->MailManager->ReadSettings();
  ApplySettingsToComponents();
  capture_->ApplyCaptureSettings();
  BuildLanguageMenus();
  TranslateRunTimeTexts(noMail);
  RefreshCatalogView();
}

QString TFormRaveloMain::NoMailText() {
  return QString::fromStdString(Translate("Messages.NoMailSended", "Nessuna mail inviata"));
}

void TFormRaveloMain::TranslateRunTimeTexts(const QString& noMailBefore) {
  if (StatusMessage->text() == noMailBefore) StatusMessage->setText(NoMailText());
  if (versionResult_) ShowVersionCheckResult(*versionResult_);

  // The menus of brushes, lenses and chains are captioned from the messages when they are made.
  QString checkedPen;
  for (QMenu* menu : {PenMenu, PopCustomBrushes})
    for (QAction* pen : menu->actions()) {
      if (pen->isChecked()) checkedPen = pen->objectName();
      if (pen->objectName().startsWith(QLatin1String("PopPen_"))) delete pen;
    }
  imageEdit_->BuildPenMenus(false);
  if (auto* pen = findChild<QAction*>(checkedPen, Qt::FindDirectChildrenOnly); pen && !checkedPen.isEmpty())
    pen->setChecked(true);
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

void TFormRaveloMain::RequestExit() {
  ExitRequested = true;
  close();
}

void TFormRaveloMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!firstShow_) return;
  firstShow_ = false;
  FormShow();
}

void TFormRaveloMain::FormShow() {
  setWindowTitle(QString::fromStdString(ApplicationTitle()));
  SetButtonGlyph(BtnCheckAll, "BtnCheck", 1);
  SetButtonGlyph(BtnAggiornaDati, "BtnAggiorna", 1);
  imageEdit_->BuildTemplateMenus();
  if (ProgramSettings.MetaMinimizzati) BtnMinimizzaAltriDatiClick();
  if (ProgramSettings.AttributiMinimizzati) imageEdit_->BtnMinimizzaAttributiClick();
  EnableControls(PnlCampiMeta, false);
  QMetaObject::invokeMethod(this, &TFormRaveloMain::OnAfterShow, Qt::QueuedConnection);
}

void TFormRaveloMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    FormActivate();
  } else if (event->type() == QEvent::WindowStateChange) {
    const bool wasMinimised = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimised)
      AppEventsMinimize();
    else if (!isMinimized() && wasMinimised)
      AppEventsRestore();
  }
}

void TFormRaveloMain::FormActivate() {
  RefreshCatalogView();
  if (FormVisualProgress && FormVisualProgress->isVisible()) FormVisualProgress->activateWindow();
}

void TFormRaveloMain::AppEventsMinimize() {
  // Only the notification-area icon remains; without a tray the taskbar entry has to stay.
  if (ProgramSettings.OnlyTray && TrayIcon && TrayIcon->isVisible())
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) hide();
    });
}

void TFormRaveloMain::AppEventsRestore() {
  if (FormVisualProgress && FormVisualProgress->isVisible()) FormVisualProgress->raise();
  RefreshCatalogView();
}

void TFormRaveloMain::RestoreApplication() {
  if (isHidden()) show();
  setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

void TFormRaveloMain::ShowTrayMenu() { TrayMenu->popup(QCursor::pos()); }

bool TFormRaveloMain::FormCloseQuery() {
  switch (DecideClose(FindActiveModalForm() != nullptr, ProgramSettings.MinimizeOnClose, ExitRequested)) {
    case TCloseStep::RestoreApplication:
      RestoreApplication();
      return false;
    case TCloseStep::Minimise:
      showMinimized();
      return false;
    case TCloseStep::Ask:
      break;
  }
  ExitRequested = false;
  return AskYesNo(Translate("Messages.ConfermaEsci", "Uscire dall'applicazione?"),
                  Translate("Messages.TtlConferma", "Conferma operazione")) == kIdYes &&
         mail_->ConfirmCloseWithQueuedMails();
}

void TFormRaveloMain::HotKeyReceived(int id) {
  if (DC->CatalogLoading())
    heldHotKeys_.push_back(id);
  else
    emit HotKeyPressed(id);
}

void TFormRaveloMain::closeEvent(QCloseEvent* event) {
  if (DC->CatalogLoading()) {
    closeWaiting_ = true;
    event->ignore();
    return;
  }
  if (closing_ || !FormCloseQuery() || !FormClose()) {
    event->ignore();
    return;
  }
  closing_ = true;
  event->accept();
  QCoreApplication::quit();
}

bool TFormRaveloMain::FormClose() {
  if (PnlMetaTag >= 0 && LocateScreensRow(*DC->TblScreens, *DC->TblExtra, PnlMetaTag)) StoreMetadataIfAuto();
  if (!SaveCatalogOnClose()) return false;
  capture_->EndSeriesOnClose();
  mail_->CloseMail();
  DeleteTempAttachments();
  FreeStripControls();
  StripEntries.clear();
  FreeBrushLists();
  FreeEffectLists();
  capture_->CaptureArea.reset();
  if (Immagine) Immagine->SetBitmap(nullptr);
  ViewerBitmap.reset();
  PaintEngine.reset();
  ExternalAppList.Clear();
  FreeMessages();
  return true;
}

void TFormRaveloMain::DeleteTempAttachments() {
  const std::string folder = GetAttachmentsFolder();
  for (const char* extension : {"jpeg", "jpg", "bmp", "gif", "pdf", "png", "zip"}) {
    const TStringList files = ListFilesEx(folder + "*." + extension, false, true);
    for (int i = 0; i < files.Count(); ++i) std::remove(files[i].c_str());
  }
}

bool TFormRaveloMain::eventFilter(QObject* watched, QEvent* event) {
  return CatalogViewEvent(watched, event) || QMainWindow::eventFilter(watched, event);
}

}  // namespace ravelo
