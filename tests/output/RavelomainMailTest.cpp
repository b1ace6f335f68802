// The main window's mail status line, its mail menus and closing with mails in the queue.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <memory>

#include "catalog/Ravelomain.h"
#include "output/Mailmanager.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/foundation/BoxRecorder.h"
#include "tests/output/MailTestSupport.h"

namespace ravelo {
namespace {

class MainWindowMail : public test::CatalogFixture {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TFormRaveloMain>();
    FormRaveloMain = window_.get();
  }
  // The window goes first, while boxes_ can still take a message from its destructor.
  ~MainWindowMail() override {
    window_.reset();
    FormRaveloMain = nullptr;
  }
  // Joins the names of the lit LEDs, so a result of "green" also proves that the other two are
  // off. It asks isHidden because isVisible is false for a child of a window that is not shown,
  // and this fixture never calls show().
  std::string Lit() const {
    std::string lit;
    // The first pair is spelled out so that the type of the list can be deduced; the other two
    // follow it.
    for (auto [led, name] : {std::pair{window_->LedRed, "red"}, {window_->LedGreen, "green"}, {window_->LedYellow, "yellow"}})
      if (!led->isHidden()) lit += name;
    return lit;
  }
  test::BoxRecorder boxes_{kIdNo};
  std::unique_ptr<TFormRaveloMain> window_;
};

TEST_F(MainWindowMail, TheStatusLineStartsGreenAndEachColourLightsItsLed) {
  EXPECT_EQ(window_->StatusMessage->text(), "Nessuna mail inviata");
  EXPECT_EQ(Lit(), "green");
  const std::pair<int, const char*> cases[] = {
      {kMailLedRed, "red"}, {kMailLedGreen, "green"}, {kMailLedYellow, "yellow"}, {0, ""}, {0x8001, ""}};
  // The cases share one window, so each colour must also put out the LED of the one before. The
  // last two values match no LED and leave all of them dark.
  for (const auto& [colour, expected] : cases) {
    window_->ShowMailStatus("stato", colour);
    EXPECT_EQ(Lit(), expected) << colour;
  }
}

TEST_F(MainWindowMail, TheMailItemsAreReadyAndTheAttachSubmenuOffersThreeFormats) {
  for (const char* name : {"PopMailJPEG", "PopMailBMP", "PopMailPNG", "PopMailPdfDefault"}) {
    auto* item = window_->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_TRUE(item->isEnabled()) << name;
  }
  for (const char* name : {"PopComprimiMail", "PopTitoloMail", "PopTitoloMailImg"}) {
    auto* item = window_->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_TRUE(item->isCheckable()) << name;
    // One trigger flips a checkable action, so ending up checked means it started unchecked.
    item->trigger();
    EXPECT_TRUE(item->isChecked()) << name;
  }
  auto* attach = window_->findChild<QAction*>("PopMailImg");
  ASSERT_NE(attach, nullptr);
  ASSERT_NE(attach->menu(), nullptr);
  EXPECT_EQ(attach->text(), "Allega a mail");
  QStringList names;
  // The comparison below covers the order of the submenu as well as its items.
  for (QAction* item : attach->menu()->actions())
    if (!item->isSeparator()) names << item->objectName();
  EXPECT_EQ(names, QStringList({"PopMailImgJPEG", "PopMailImgPNG", "PopMailImgBMP", "PopTitoloMailImg"}));
}

TEST_F(MainWindowMail, ClosingWithAMailInTheQueueAsksFirst) {
  boxes_.boxes.clear();
  EXPECT_TRUE(window_->ConfirmCloseWithQueuedMails());
  // The text is read only when the check fails, so the empty list is not indexed on success.
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes[0].text;
  const test::SilentServer silent;
  window_->MailManager->Password = "segreto";
  window_->MailManager->ServerSMTP = "127.0.0.1";
  window_->MailManager->PortaSMTP = std::to_string(silent.Port());
  window_->MailManager->UseTLS = false;
  auto mail = std::make_unique<TStrutturaMail>();
  mail->From = "mario@prova.it";
  mail->To = "anna@prova.it";
  window_->MailManager->Enqueue(std::move(mail));
  // The recorder was set up with kIdNo, and that answer to the question keeps the window open.
  EXPECT_FALSE(window_->ConfirmCloseWithQueuedMails());
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "Restano 1 mail da inviare: chiudendo il programma andranno perse. Uscire comunque?");
  // Done while silent still exists: the server goes at the end of this test body, the window later
  // in the fixture's destructor.
  window_->CloseMail();  // cancels the sender
  EXPECT_EQ(window_->MailManager, nullptr);
}

}  // namespace
}  // namespace ravelo
