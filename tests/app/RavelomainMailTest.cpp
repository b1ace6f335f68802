// The main window's mail status line, its mail menus and closing with mails in the queue.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/Ravelomain.h"
#include "catalog/Visualprogress.h"
#include "controls/PngButton.h"
#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "output/MailController.h"
#include "output/Mailmanager.h"
#include "tables/Fields.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/output/MailTestSupport.h"
#include "tests/output/PdfTestSupport.h"
#include "tests/support/Component.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"
#include "ui/Support/Supportform.h"

namespace ravelo {
namespace {

class MainWindowMail : public test::CatalogFixture {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TFormRaveloMain>();
    FormRaveloMain = window_.get();
  }
  ~MainWindowMail() override {
    window_.reset();
    FormRaveloMain = nullptr;
  }
  std::string Lit() const {
    std::string lit;
    for (auto [led, name] : {std::pair{test::Component<QLabel>(*window_, "LedRed"), "red"},
                             {test::Component<QLabel>(*window_, "LedGreen"), "green"},
                             {test::Component<QLabel>(*window_, "LedYellow"), "yellow"}})
      if (!led->isHidden()) lit += name;
    return lit;
  }
  test::BoxRecorder boxes_{kIdNo};
  std::unique_ptr<TFormRaveloMain> window_;
};

TEST_F(MainWindowMail, TheStatusLineStartsGreenAndEachColourLightsItsLed) {
  EXPECT_EQ(test::Component<QLabel>(*window_, "StatusMessage")->text(), "Nessuna mail inviata");
  EXPECT_EQ(Lit(), "green");
  const std::pair<int, const char*> cases[] = {
      {kMailLedRed, "red"}, {kMailLedGreen, "green"}, {kMailLedYellow, "yellow"}, {0, ""}, {0x8001, ""}};
  for (const auto& [colour, expected] : cases) {
    window_->Mail().ShowMailStatus("stato", colour);
    EXPECT_EQ(Lit(), expected) << colour;
  }
}

// The names of a menu's items, separators left out.
QStringList ItemNames(const QMenu* menu) {
  QStringList names;
  for (QAction* item : menu->actions())
    if (!item->isSeparator()) names << item->objectName();
  return names;
}

TEST_F(MainWindowMail, MailMenusSitUnderTheExportAndShareMenusWithTheirItemsOn) {
  // "Invia mail" in the export menu and its copy in the main menu open one submenu.
  QMenu* send = nullptr;
  for (const char* name : {"PopInviaMail", "PopEsportaImmaginiPopInviaMail"}) {
    auto* item = window_->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->text(), "Invia mail") << name;
    EXPECT_TRUE(item->isEnabled()) << name;
    ASSERT_NE(item->menu(), nullptr) << name;
    if (send) {
      EXPECT_EQ(item->menu(), send);
    }
    send = item->menu();
  }
  EXPECT_TRUE(test::Component<QMenu>(*window_, "PopupEsporta")
                  ->actions()
                  .contains(window_->findChild<QAction*>("PopInviaMail")));
  EXPECT_EQ(ItemNames(send), QStringList({"PopMailBMP", "PopMailJPEG", "PopMailPNG", "PopMailPdf", "PopComprimiMail",
                                          "PopTitoloMail"}));
  auto* pdf = window_->findChild<QMenu*>("PopMailPdf");
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(ItemNames(pdf), QStringList({"PopMailPdfDefault", "PopMailPdfOther"}));
  // "Allega a mail" is the viewer's share menu.
  EXPECT_EQ(ItemNames(test::Component<QMenu>(*window_, "PopupCondividi")), QStringList({"PopMailImg"}));
  auto* attach = window_->findChild<QAction*>("PopMailImg");
  EXPECT_EQ(attach->text(), "Allega a mail");
  ASSERT_NE(attach->menu(), nullptr);
  EXPECT_EQ(ItemNames(attach->menu()), QStringList({"PopMailImgJPEG", "PopMailImgPNG", "PopMailImgBMP", "PopTitoloMailImg"}));

  const std::pair<const char*, const char*> captions[] = {
      {"PopMailBMP", "Invia come BMP"},    {"PopMailPdf", "Invia come PDF"},
      {"PopMailPdfDefault", "Default"},    {"PopMailPdfOther", "Altri formati"},
      {"PopComprimiMail", "Comprimi prima di inviare"}, {"PopTitoloMail", "Includi titolo nel nome file"},
      {"PopMailImgJPEG", "Invia come JPEG"}, {"PopTitoloMailImg", "Includi titolo nel nome file"}};
  for (const auto& [name, caption] : captions) {
    auto* item = window_->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->text().toStdString(), caption) << name;
    // The user has no report templates: their menu is greyed, as it would open nothing.
    EXPECT_EQ(item->isEnabled(), std::string(name) != "PopMailPdfOther") << name;
  }
  for (const char* name : {"PopComprimiMail", "PopTitoloMail", "PopTitoloMailImg"}) {
    auto* item = window_->findChild<QAction*>(name);
    EXPECT_TRUE(item->isCheckable()) << name;
    const bool was = item->isChecked();
    item->trigger();
    EXPECT_NE(item->isChecked(), was) << name;
  }
}

TEST_F(MainWindowMail, OtherFormatsListTheUsersReportTemplates) {
  const std::string folder = UserSubFolder("Report");
  for (const char* name : {"Uno", "Due"}) ASSERT_TRUE(WriteFileAtomically(folder + name + ".scm", "[*Generale*]\r\n"));
  window_->RebuildReportMenus();
  QStringList captions;
  for (QAction* item : window_->findChild<QMenu*>("PopMailPdfOther")->actions()) captions << item->text();
  captions.sort();
  EXPECT_EQ(captions, (QStringList{"Due", "Uno"}));
}

// The window over two selected captures.
class MailingCaptures : public MainWindowMail {
 protected:
  void SetUp() override {
    test::MakeCaptureCatalog(2);
    for (int n : {0, 1}) {
      DC->TblScreens->Locate("ImgIndex", TVariant(n), 0);
      DC->TblScreens->Edit();
      CatalogStore(*DC->TblScreens).SetSelected(true);
      DC->TblScreens->Post();
    }
    DC->SaveCatalog();
    MainWindowMail::SetUp();
  }
  // The window's mails go to server with the tests' login.
  TMailManager& UseLocalServer(const test::SmtpServer& server) {
    TMailManager& mails = *window_->Mail().MailManager;
    mails.Username = "mario";
    mails.Password = "segreto";
    mails.ServerSMTP = "127.0.0.1";
    mails.PortaSMTP = std::to_string(server.Port());
    mails.UseTLS = false;
    return mails;
  }
};

// Runs fill on the compose dialog once it is open; the progress windows before it are left alone.
void WhenComposing(std::function<void(QWidget*)> fill) {
  test::WhenModal([fill](QWidget* modal) {
    if (modal->objectName() == "FormMailTo")
      fill(modal);
    else
      QTimer::singleShot(20, [fill] { WhenComposing(fill); });
  });
}

// The selected captures mailed through the local server as one PDF laid out by a template the
// user made.
TEST_F(MailingCaptures, APdfByANamedTemplateReachesTheServerWhole) {
  ASSERT_TRUE(WriteFileAtomically(UserSubFolder("Report") + "Mio.scm",
                                  "[*Generale*]\r\n[A]\r\nType=SCREENSHOT\r\nX=32\r\nY=100\r\nW=400\r\nH=300\r\n"
                                  "[B]\r\nType=TEXT\r\nX=32\r\nY=32\r\nW=500\r\nH=30\r\nText=Modello Mio\r\n"
                                  "Font=Arial,12,0,\r\n"));
  window_->RebuildReportMenus();
  test::InstallMailLibrary();
  const test::SmtpServer server;
  UseLocalServer(server);
  WhenComposing([](QWidget* form) {
    test::Child<QLineEdit>(form, "EditS_Mittente")->setText("mario@prova.it");
    test::Child<QLineEdit>(form, "EditS_Destinatario")->setText("anna@prova.it");
    test::Child<TPNGButton>(form, "BtnConferma")->click();
  });
  QAction* mio = nullptr;
  for (QAction* item : window_->findChild<QMenu*>("PopMailPdfOther")->actions())
    if (item->text() == "Mio") mio = item;
  ASSERT_NE(mio, nullptr);
  mio->trigger();
  ASSERT_TRUE(test::PumpUntil([&] { return !server.Message(1).isEmpty(); }));
  const QJsonArray attachments = server.Message(1)["attachments"].toArray();
  ASSERT_EQ(attachments.size(), 1);
  const QString name = attachments[0]["name"].toString();
  EXPECT_TRUE(name.startsWith("Vedar_") && name.endsWith(".pdf")) << name.toStdString();
  test::TempDir received;
  const std::string pdf = received.Path() + "received.pdf";
  ASSERT_TRUE(WriteFileAtomically(pdf, QByteArray::fromBase64(attachments[0]["data"].toString().toLatin1()).toStdString()));
  EXPECT_EQ(test::QpdfProblems(pdf), "");
  const std::string text = test::RunTool("pdftotext", {pdf, "-"}).out;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << text;
  EXPECT_NE(text.find("Modello Mio"), std::string::npos) << text;
}

// On a fresh profile the user types the account in the settings and sends at once.
TEST_F(MailingCaptures, TheAccountConfirmedInTheSettingsIsUsedByTheNextMail) {
  test::InstallMailLibrary();
  const test::SmtpServer server;
  test::WhenModal([port = server.Port()](QWidget* form) {
    // What the dialog's e-mail page writes when it is confirmed.
    TConfigurazione& config = *UserConfig();
    config.WriteString("EMail", "ServerSMTP", "127.0.0.1");
    config.WriteString("EMail", "PortaSMTP", std::to_string(port));
    config.WriteString("EMail", "Username", "mario");
    config.WriteCrypted("EMail", "Password", "segreto");
    config.WriteBool("EMail", "UseTLS", false);
    test::Child<QPushButton>(form, "BtnConferma")->click();
  });
  window_->BtnImpostazioniClick();
  const TMailManager& mails = *window_->Mail().MailManager;
  ASSERT_EQ(mails.ServerSMTP, "127.0.0.1");
  ASSERT_EQ(mails.PortaSMTP, std::to_string(server.Port()));
  ASSERT_EQ(mails.Username, "mario");
  ASSERT_EQ(mails.Password, "segreto");  // no password prompt
  ASSERT_FALSE(mails.UseTLS);
  WhenComposing([](QWidget* form) {
    test::Child<QLineEdit>(form, "EditS_Mittente")->setText("mario@prova.it");
    test::Child<QLineEdit>(form, "EditS_Destinatario")->setText("anna@prova.it");
    test::Child<TPNGButton>(form, "BtnConferma")->click();
  });
  window_->findChild<QAction*>("PopMailJPEG")->trigger();
  ASSERT_TRUE(test::PumpUntil([&] { return !server.Message(1).isEmpty(); }))
      << "no mail reached the server: " << test::Component<QLabel>(*window_, "StatusMessage")->text().toStdString();
  EXPECT_TRUE(server.Message(1)["authenticated"].toBool());
  EXPECT_EQ(server.Message(1)["attachments"].toArray().size(), 2);
}

// The attachments of mailed captures carry their titles while "Includi titolo nel nome file"
// is checked, as it is at start.
TEST_F(MailingCaptures, TheTitleItemDecidesWhetherAttachmentNamesCarryTheTitle) {
  test::InstallMailLibrary();
  const QRegularExpression stamp(QStringLiteral("\\d{17}"));
  for (const bool withTitle : {true, false}) {
    ASSERT_EQ(window_->Mail().PopTitoloMail->isChecked(), withTitle);
    QStringList names;
    WhenComposing([&names](QWidget* form) {
      auto* list = test::Child<QTreeWidget>(form, "ListaAllegati");
      for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
      test::Child<TPNGButton>(form, "BtnAnnulla")->click();
    });
    window_->findChild<QAction*>("PopMailJPEG")->trigger();
    for (QString& name : names) name.replace(stamp, QStringLiteral("<stamp>"));
    names.sort();
    const QStringList expected = withTitle ? QStringList{"Vedar_Capture_0_<stamp>.JPEG", "Vedar__<stamp>.JPEG"}
                                           : QStringList{"Vedar_<stamp>.JPEG", "Vedar_<stamp>.JPEG"};
    EXPECT_EQ(names, expected) << names.join(',').toStdString();
    window_->Mail().PopTitoloMail->trigger();
  }
}

// Annulla while the attachments are exported ends the mail: no compose dialog, nothing zipped
// or sent, and a box says the mail was not sent. The export is stopped while its second
// capture's missing file is reported, after the first capture was written: that one goes, and
// the attachments folder is left as it was, with the files of earlier mails.
TEST_F(MailingCaptures, AnnullaDuringTheAttachmentsExportSendsNoMail) {
  // The folder's files: those of earlier mails, one named as this mail's export names its files.
  const auto folderFiles = [] {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(GetAttachmentsFolder())) {
      std::string bytes;
      ReadWholeFile(entry.path().string(), bytes);
      files[entry.path().filename().string()] = bytes;
    }
    return files;
  };
  ASSERT_TRUE(WriteFileAtomically(GetAttachmentsFolder() + "Vedar_20260101120000000.PNG", "an earlier mail's"));
  ASSERT_TRUE(WriteFileAtomically(GetAttachmentsFolder() + "Vedar_20260101120000000.ZIP", "an earlier zip"));
  const std::map<std::string, std::string> before = folderFiles();
  test::InstallMailLibrary();
  const test::SmtpServer server;
  TMailManager& mails = UseLocalServer(server);
  ASSERT_TRUE(std::filesystem::remove(ScreensFolder() + CaptureFileName(1) + ".bmp"));
  window_->Mail().PopComprimiMail->setChecked(true);
  std::vector<std::string> texts;
  SetMessageBoxHook([&](QWidget*, const std::string& text, const std::string&, int) {
    texts.push_back(text);
    if (text.find("non esiste") != std::string::npos && FormVisualProgress && FormVisualProgress->Job())
      FormVisualProgress->BtnAnnulla()->click();
    return kIdNo;
  });
  // A compose dialog, should one open, is confirmed as the user would.
  bool composed = false;
  QTimer confirm;
  QObject::connect(&confirm, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "FormMailTo" && top->isVisible()) {
        composed = true;
        test::Child<QLineEdit>(top, "EditS_Mittente")->setText("mario@prova.it");
        test::Child<QLineEdit>(top, "EditS_Destinatario")->setText("anna@prova.it");
        test::Child<TPNGButton>(top, "BtnConferma")->click();
      }
  });
  confirm.start(20);
  window_->findChild<QAction*>("PopMailPNG")->trigger();
  confirm.stop();
  SetMessageBoxHook(nullptr);

  EXPECT_FALSE(composed) << "the mail was composed after its export was stopped";
  EXPECT_EQ(mails.PendingCount(), 0);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Preparazione degli allegati interrotta: la mail non \xC3\xA8 stata inviata.");
  EXPECT_TRUE(server.Message(1).isEmpty()) << "a mail reached the server";
  EXPECT_EQ(folderFiles(), before) << "the stopped mail's attachments stay, or earlier ones went";
}

// Closing with a mail in the queue asks first; ended from outside, with nobody to answer, the
// program ends and gives the mail up as a yes would.
TEST_F(MainWindowMail, ClosingWithAMailInTheQueueAsksFirstUnlessEndedFromOutside) {
  boxes_.boxes.clear();
  EXPECT_TRUE(window_->Mail().ConfirmCloseWithQueuedMails());
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes[0].text;
  const test::SilentServer silent;
  window_->Mail().MailManager->Password = "segreto";
  window_->Mail().MailManager->ServerSMTP = "127.0.0.1";
  window_->Mail().MailManager->PortaSMTP = std::to_string(silent.Port());
  window_->Mail().MailManager->UseTLS = false;
  auto mail = std::make_unique<TStrutturaMail>();
  mail->From = "mario@prova.it";
  mail->To = "anna@prova.it";
  window_->Mail().MailManager->Enqueue(std::move(mail));
  EXPECT_FALSE(window_->Mail().ConfirmCloseWithQueuedMails());
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "Restano 1 mail da inviare: chiudendo il programma andranno perse. Uscire comunque?");
  window_->Terminate();
  EXPECT_EQ(window_->Mail().MailManager, nullptr) << "the end stopped at the queued mail";
  SetUnattended(false);
}

}  // namespace
}  // namespace ravelo
