// Composing a mail: defaults, field checks and the compose dialog.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "controls/PngButton.h"
#include "foundation/Sharedmodule.h"
#include "output/MailTo.h"
#include "output/Mailmanager.h"
#include "tests/foundation/ModalDriver.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::Child;
using test::TempDir;
using test::WhenModal;

TEST(MailAddress, OnlyAnAtSignBeforeTheEndOfTheTrimmedTextLooksLikeAnAddress) {
  const std::pair<const char*, bool> cases[] = {{"mario@prova.it", true}, {"mario", false},   {"mario@", false},
                                                {"@b", true},             {" a@", false},    {"", false},
                                                {"a@b ", true},           {"  a@b", false}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(LooksLikeMailAddress(text), expected) << "'" << text << "'";
  EXPECT_EQ(FileSizeText(0), "0 KB");
  EXPECT_EQ(FileSizeText(2047), "1 KB");
  EXPECT_EQ(FileSizeText(60'000'000'000), "58593750 KB");
}

class ComposeMail : public ::testing::Test {
 protected:
  void SetUp() override { SetUserDataDir(data.Path()); }
  // Runs the dialog on mail; fill acts on the open dialog before Conferma is pressed.
  bool Compose(TStrutturaMail& mail, const std::function<void(QWidget*)>& fill) {
    WhenModal([fill](QWidget* form) {
      fill(form);
      Child<TPNGButton>(form, "BtnConferma")->click();
      if (form->isVisible()) Child<TPNGButton>(form, "BtnAnnulla")->click();  // a check kept it open
    });
    TFormMailTo* form = CreateMailToForm();
    return form && form->ComponiMail(mail);
  }
  TempDir data;
};

TEST_F(ComposeMail, ConfirmedFieldsAndExistingAttachmentsGoBackIntoTheMail) {
  const std::unique_ptr<TStrutturaMail> mail = NewDefaultMail();
  EXPECT_EQ(mail->To, "");
  EXPECT_EQ(mail->StatusText, "Mail in attesa di invio");
  mail->Attachments = {data.Write("Vedar_Home_page_1.JPEG", "x"), data.Path() + "manca.png", data.Write(".nascosto", "y"),
                       data.Write("Vedar_2.ZIP", std::string(3000, 'z'))};
  ASSERT_TRUE(Compose(*mail, [](QWidget* form) {
    Child<QLineEdit>(form, "EditS_Mittente")->setText("mario@prova.it");
    Child<QLineEdit>(form, "EditS_Destinatario")->setText("anna@prova.it");
    Child<QLineEdit>(form, "EditS_CC")->setText("carla@prova.it");
    Child<QLineEdit>(form, "EditS_BCC")->setText("nascosto@prova.it");
    Child<QLineEdit>(form, "EditS_Oggetto")->setText("Catture");
    Child<QPlainTextEdit>(form, "EditS_Mail")->setPlainText("riga 1\nriga 2");
  }));
  EXPECT_EQ(mail->From, "mario@prova.it");
  EXPECT_EQ(mail->Cc, "carla@prova.it");
  EXPECT_EQ(mail->Bcc, "nascosto@prova.it");
  EXPECT_EQ(mail->Subject, "Catture");
  EXPECT_EQ(mail->Body, (std::vector<std::string>{"riga 1", "riga 2"}));
  EXPECT_EQ(mail->Attachments, (std::vector<std::string>{data.Path() + "Vedar_Home_page_1.JPEG", data.Path() + "Vedar_2.ZIP"}));
}

TEST_F(ComposeMail, ADoubtfulSenderAsksAndABadRecipientKeepsTheDialogOpen) {
  TStrutturaMail mail;
  bool asked = false;
  EXPECT_TRUE(Compose(mail, [&](QWidget* form) {
    Child<QLineEdit>(form, "EditS_Mittente")->setText("mario");
    Child<QLineEdit>(form, "EditS_Destinatario")->setText("anna@prova.it");
    WhenModal([&](QWidget* box) {
      asked = true;
      static_cast<QMessageBox*>(box)->done(QMessageBox::Yes);
    });
  }));
  EXPECT_TRUE(asked);
  EXPECT_EQ(mail.From, "mario");

  TStrutturaMail refused;
  EXPECT_FALSE(Compose(refused, [](QWidget* form) {
    Child<QLineEdit>(form, "EditS_Mittente")->setText("mario@prova.it");
    Child<QLineEdit>(form, "EditS_Destinatario")->setText("anna@");
    WhenModal([](QWidget* box) { box->close(); });  // the error box
  }));
  EXPECT_EQ(refused.To, "");
}

TEST_F(ComposeMail, ASavedModelGivesTheNextMailItsBody) {
  TStrutturaMail mail;
  ASSERT_TRUE(Compose(mail, [](QWidget* form) {
    Child<QLineEdit>(form, "EditS_Mittente")->setText("mario@prova.it");
    Child<QLineEdit>(form, "EditS_Destinatario")->setText("anna@prova.it");
    Child<QPlainTextEdit>(form, "EditS_Mail")->setPlainText("Saluti,\nMario");
    Child<QCheckBox>(form, "CheckSalvaMail")->setChecked(true);
  }));
  EXPECT_EQ(NewDefaultMail()->Body, (std::vector<std::string>{"Saluti,", "Mario"}));
}

}  // namespace
}  // namespace ravelo
