// The main window's mail queue and its status line.
#include "output/MailController.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "capture/Screengrabber.h"
#include "catalog/Visualprogress.h"
#include "catalog/Zipperthread.h"
#include "foundation/Clock.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supporto.h"
#include "foundation/Support/Supportstring.h"
#include "output/ConfermaCertificato.h"
#include "output/ExportService.h"
#include "output/MailTo.h"
#include "output/Mailmanager.h"
#include "output/Mailthread.h"
#include "output/Pdfcanvas.h"
#include "ui/Support/LogViewer.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

namespace {

// The files in the attachments folder, to tell those a mail makes from those already there.
std::set<std::string> AttachmentsFolderFiles() {
  std::set<std::string> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(GetAttachmentsFolder(), ec), end; !ec && it != end; it.increment(ec))
    files.insert(it->path().string());
  return files;
}

// Those of files that were not among earlier: the ones made now.
std::vector<std::string> MadeSince(const std::vector<std::string>& files, const std::set<std::string>& earlier) {
  std::vector<std::string> made;
  for (const std::string& file : files)
    if (!earlier.contains(file) && FileExists(file)) made.push_back(file);
  return made;
}

}  // namespace

TMailController::TMailController(TWindowHost& host, TExportService& exports, const TMailParts& parts)
    : TWindowController(host),
      exports_(exports),
      StatusMessage(parts.StatusMessage),
      LedRed(parts.LedRed),
      LedGreen(parts.LedGreen),
      LedYellow(parts.LedYellow),
      BtnCondividi(parts.BtnCondividi),
      PopInviaMail(parts.PopInviaMail),
      PopMailImg(parts.PopMailImg) {}

TMailController::~TMailController() = default;

bool TMailController::eventFilter(QObject* watched, QEvent* event) {
  return MailLedEvent(watched, event) || TWindowController::eventFilter(watched, event);
}

void TMailController::CreateMailManager() {
  MailManager = std::make_unique<TMailManager>(
      TMailStatusView{[this](const std::string& text, int colour) { ShowMailStatus(text, colour); },
                      [this] { FitStatusPanel(); }, [](const std::string& text) { ShowAppError(text); }});
  MailManager->VerifyCertificate = VerifyCertificateSync;
  for (QLabel* led : {LedRed, LedGreen, LedYellow}) led->installEventFilter(this);
  ShowMailStatus(Translate("Messages.NoMailSended", "Nessuna mail inviata"), kMailLedGreen);
}

void TMailController::ShowMailStatus(const std::string& text, int colour) {
  SetMailLed(colour);
  StatusMessage->setText(QString::fromStdString(text));
  FitStatusPanel();
}

void TMailController::SetMailLed(int colour) {
  LedRed->setVisible(colour == kMailLedRed);
  LedGreen->setVisible(colour == kMailLedGreen);
  LedYellow->setVisible(colour == kMailLedYellow);
}

void TMailController::FitStatusPanel() { StatusMessage->adjustSize(); }

void TMailController::LedDblClick() {
  if (TFormLogViewer* viewer = CreateLogViewer())
    viewer->ShowLog(Translate("Messages.ErroriInvioMail", "Errori invio mail"), MailManager->ErrorLogLines(), 620, 410);
}

bool TMailController::MailLedEvent(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonDblClick || !MailManager) return false;
  if (watched != LedRed && watched != LedGreen && watched != LedYellow) return false;
  LedDblClick();
  return true;
}

bool TMailController::ConfirmCloseWithQueuedMails() {
  if (!MailManager || MailManager->PendingCount() == 0) return true;
  // Ended from outside: the end goes on as it was ordered, and the mails are given up as a yes
  // would give them up. A wait for the server has no bound, and a session that ends kills what
  // outlasts it, unsaved catalog and all.
  if (Unattended()) {
    std::fprintf(stderr, "%d mails left unsent: the program was ended from outside\n",
                 MailManager->PendingCount());
    return true;
  }
  return AskYesNo(TranslateFormat("Messages.MailInCoda",
                                  "Restano {0} mail da inviare: chiudendo il programma andranno perse. Uscire comunque?",
                                  {std::to_string(MailManager->PendingCount())}),
                  Translate("Messages.TtlConferma", "Conferma operazione")) == kIdYes;
}

void TMailController::CloseMail() {
  MailManager.reset();
  UnloadMailLibrary();
}

namespace {

std::vector<std::string> ListItems(const TStringList* list) {
  std::vector<std::string> items;
  for (int i = 0; list && i < list->Count(); ++i) items.push_back((*list)[i]);
  return items;
}

bool MailAvailable() {
  if (LoadMailLibrary()) return true;
  ShowAppError(MailLibraryError());
  return false;
}

}  // namespace

namespace {

// A submenu named as the item that opens it, so that one language line serves both.
QMenu* NamedSubMenu(QWidget* owner, QMenu* parent, const char* name, const char* caption) {
  auto* menu = new QMenu(QString::fromUtf8(caption), owner);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(name);
  parent->addMenu(menu);
  return menu;
}

}  // namespace

void TMailController::CreateMailCommands() {
  // The menus and items belong to the window, whose language lines name them.
  QWidget* window = host_.HostWidget();
  const auto onOff = [window](QMenu* menu, const char* name, const char* caption) {
    TMenuItem* item = CreateMenuItem(window, menu, name, caption, nullptr, 0, -1);
    item->setCheckable(true);
    return item;
  };
  // The selected captures: the item of the export menu and its copy in the main menu share it.
  auto* send = new QMenu(window);
  send->setObjectName("PopInviaMailMenu");
  for (const char* ext : {"BMP", "JPEG", "PNG"})
    CreateMenuItem(window, send, std::string("PopMail") + ext, std::string("Invia come ") + ext,
                   [this, ext = std::string(ext)](QAction*) { MailSelectedImages(ext, ""); }, 0, -1);
  QMenu* pdf = NamedSubMenu(window, send, "PopMailPdf", "Invia come PDF");
  CreateMenuItem(window, pdf, "PopMailPdfDefault", "Default",
                 [this](QAction*) { MailSelectedImages("PDF", ProgramSettings.ReportPdf); }, 0, -1);
  PopMailPdfOther = NamedSubMenu(window, pdf, "PopMailPdfOther", "Altri formati");
  FillMailReportMenu();
  AddMenuSeparator(send, window, true);
  PopComprimiMail = onOff(send, "PopComprimiMail", "Comprimi prima di inviare");
  PopTitoloMail = onOff(send, "PopTitoloMail", "Includi titolo nel nome file");
  PopTitoloMail->setChecked(true);
  for (TMenuItem* item : {PopInviaMail.Item, PopInviaMail.Copy})
    if (item) {
      item->setMenu(send);
      item->setEnabled(true);
    }

  // The image on display.
  auto* attach = new QMenu(window);
  attach->setObjectName("PopMailImgMenu");
  for (const char* ext : {"JPEG", "PNG", "BMP"})
    CreateMenuItem(window, attach, std::string("PopMailImg") + ext, std::string("Invia come ") + ext,
                   [this, ext = std::string(ext)](QAction*) { MailCurrentImage(ext); }, 0, -1);
  AddMenuSeparator(attach, window, true);
  PopTitoloMailImg = onOff(attach, "PopTitoloMailImg", "Includi titolo nel nome file");
  if (PopMailImg) {
    PopMailImg->setMenu(attach);
    PopMailImg->setEnabled(true);
  }
  BtnCondividi->setEnabled(true);
}

void TMailController::FillMailReportMenu() {
  if (!PopMailPdfOther) return;
  FillMenuFromFiles(PopMailPdfOther, ReportTemplatePath("*"), 0,
                    [this](QAction* item) { MailSelectedImages("PDF", item->data().toString().toStdString()); });
  for (QAction* item : PopMailPdfOther->actions()) item->setData(item->text());
}

void TMailController::MailSelectedImages(const std::string& ext, const std::string& reportName) {
  if (!MailAvailable()) return;
  const std::set<std::string> earlier = AttachmentsFolderFiles();
  TExportResult exported =
      UpperCase(ext) == "PDF"
          ? exports_.StartSingleFileExport(MakeAttachmentName("pdf"), "PDF", true, ReportTemplatePath(reportName))
          : exports_.StartImageExport(GetAttachmentsFolder(),
                             PopTitoloMail->isChecked() ? "Vedar_[Title]_[ExportTimeStamp]" : "Vedar_[ExportTimeStamp]", ext,
                             host_.LayersShown(), true);
  std::vector<std::string> files = ListItems(exported.Files.get());
  bool stopped = exported.Interrupted;
  WaitDelay(500, TDelayStyle::wsDelay);
  std::vector<std::string> made = MadeSince(files, earlier);
  if (!stopped && PopComprimiMail->isChecked() && !files.empty()) {
    files = ZipAttachments(files, stopped);
    for (const std::string& file : MadeSince(files, earlier))
      if (std::find(made.begin(), made.end(), file) == made.end()) made.push_back(file);
  }
  // Attachments the user stopped half-way are no mail to send.
  if (stopped) {
    RemoveMailFiles(made);
    ShowInfoMessage(Translate("Messages.MailAnnullata",
                              "Preparazione degli allegati interrotta: la mail non è stata inviata."),
                    Translate("Messages.TtlMailAnnullata", "Mail annullata"));
    return;
  }
  WaitDelay(500, TDelayStyle::wsDelay);
  ComposeAndQueueMail(files, made);
}

std::vector<std::string> TMailController::ZipAttachments(const std::vector<std::string>& files, bool& stopped) {
  const std::string archive = MakeAttachmentName("ZIP");
  try {
    auto job = std::make_unique<TZipperThread>(true);
    job->RootFolder = GetAttachmentsFolder();
    for (const std::string& file : files) job->FileSpecs.Add(ExtractFileName(file));
    job->ArchiveFile = archive;
    job->ZipMode = true;
    job->StoppedByUser = &stopped;
    RunJob(std::move(job), true);
  } catch (const std::exception& error) {
    ShowAppError(error.what());
    return files;
  }
  return FileExists(archive) ? std::vector<std::string>{archive} : files;
}

void TMailController::MailCurrentImage(const std::string& ext) {
  if (!host_.Picture() || !MailAvailable()) return;
  const std::string file =
      PopTitoloMailImg->isChecked()
          ? GetAttachmentsFolder() + "Vedar_" + MakeValidFileName(host_.CaptureTitle()) + "_" +
                MakeTimestamp(Now()) + "." + ext
          : MakeAttachmentName(ext);
  const std::set<std::string> earlier = AttachmentsFolderFiles();
  if (exports_.SaveImageByExtension(file)) ComposeAndQueueMail({file}, MadeSince({file}, earlier));
}

void TMailController::ComposeAndQueueMail(const std::vector<std::string>& files, std::vector<std::string> made) {
  std::unique_ptr<TStrutturaMail> mail = NewDefaultMail();
  mail->Attachments.insert(mail->Attachments.end(), files.begin(), files.end());
  mail->MadeFiles = std::move(made);
  TFormMailTo* form = CreateMailToForm();
  if (!form || !form->ComponiMail(*mail)) {
    RemoveMailFiles(mail->MadeFiles);
    return;
  }
  WaitDelay(100, TDelayStyle::wsDelay);
  MailManager->Enqueue(std::move(mail));
}

}  // namespace ravelo
