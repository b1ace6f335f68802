// Composing a mail: defaults, field checks and the compose dialog.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "controls/PngButton.h"
#include "foundation/Sharedmodule.h"
#include "output/MailTo.h"
#include "output/Mailmanager.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

using test::Child;
using test::TempDir;
using test::WhenModal;

// The table fits a check that compares the at sign's place in the raw text with the length of the
// trimmed text. In "a@b " the sign is the 2nd character and the trimmed length is 3, so it passes;
// in "  a@b" it is the 4th against the same length of 3, so leading blanks make it fail.
TEST(MailAddress, OnlyAnAtSignBeforeTheEndOfTheTrimmedTextLooksLikeAnAddress) {
  const std::pair<const char*, bool> cases[] = {{"mario@prova.it", true}, {"mario", false},   {"mario@", false},
                                                {"@b", true},             {" a@", false},    {"", false},
                                                {"a@b ", true},           {"  a@b", false}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(LooksLikeMailAddress(text), expected) << "'" << text << "'";
  // Sizes are whole units of 1024 bytes with the remainder dropped, so 2047 gives 1. The last
  // case, 60,000,000,000 / 1024 = 58593750, needs a byte count wider than 32 bits.
  EXPECT_EQ(FileSizeText(0), "0 KB");
  EXPECT_EQ(FileSizeText(2047), "1 KB");
  EXPECT_EQ(FileSizeText(60'000'000'000), "58593750 KB");
}

// Each test gets a new fixture object and so a new folder, set as the user data folder before the
// dialog is made. A model or help page saved by one test therefore can't show up in the next.
class ComposeMail : public ::testing::Test {
 protected:
  void SetUp() override { SetUserDataDir(data.Path()); }
  // Runs the dialog on mail; fill acts on the open dialog before Conferma is pressed.
  bool Compose(TStrutturaMail& mail, const std::function<void(QWidget*)>& fill) {
    // The handler has to be registered before ComponiMail is called, because that call returns
    // only once the dialog has closed. If Conferma leaves the form visible, Annulla closes it;
    // otherwise the test would hang there.
    WhenModal([fill](QWidget* form) {
      fill(form);
      Child<TPNGButton>(form, "BtnConferma")->click();
      if (form->isVisible()) Child<TPNGButton>(form, "BtnAnnulla")->click();  // a check kept it open
    });
    TFormMailTo* form = CreateMailToForm();
    // A form that could not be created counts as a mail not composed, so both cases return false.
    return form && form->ComponiMail(mail);
  }
  TempDir data;
};

TEST_F(ComposeMail, ConfirmedFieldsAndExistingAttachmentsGoBackIntoTheMail) {
  const std::unique_ptr<TStrutturaMail> mail = NewDefaultMail();
  EXPECT_EQ(mail->To, "");
  EXPECT_EQ(mail->StatusText, "Mail in attesa di invio");
  // Only two of these four paths survive. "manca.png" is named but never written, and ".nascosto"
  // exists but has a name starting with a dot; the expected list at the end keeps the other two in
  // their order.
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
  // The plain text of the editor is split at its line feed, giving one entry of Body per line.
  EXPECT_EQ(mail->Body, (std::vector<std::string>{"riga 1", "riga 2"}));
  EXPECT_EQ(mail->Attachments, (std::vector<std::string>{data.Path() + "Vedar_Home_page_1.JPEG", data.Path() + "Vedar_2.ZIP"}));
}

TEST_F(ComposeMail, TheAttachmentListShowsEachFilesDetailsInEveryViewAndF1OpensHelp) {
  TStrutturaMail mail;
  const std::string readOnly = data.Write("sola_lettura.png", std::string(5000, 'p'));
  ::chmod(readOnly.c_str(), 0444);
  // The sizes are picked to show rounding down in the list: 3000 bytes give 2 KB, 5000 give 4 KB
  // and the 5 bytes of "testo" give 0 KB. The write-protected file differs from the others in its
  // attribute value, 33 against 32.
  mail.Attachments = {data.Write("Vedar_2.ZIP", std::string(3000, 'z')), readOnly, data.Write("nota.txt", "testo")};
  const std::string help = UserSubFolder("Help") + "FormMailTo.htm";
  // The page must be absent beforehand, or finding it at the end would not prove that F1 created
  // it.
  ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(help)));
  // A failing ASSERT in this lambda leaves only the lambda. Compose then still presses Conferma,
  // so the dialog closes and the test does not hang.
  ASSERT_TRUE(Compose(mail, [&](QWidget* form) {
    Child<QLineEdit>(form, "EditS_Mittente")->setText("mario@prova.it");
    Child<QLineEdit>(form, "EditS_Destinatario")->setText("anna@prova.it");
    auto* details = Child<QTreeWidget>(form, "ListaAllegati");
    ASSERT_TRUE(details->isVisible());
    QStringList header;
    for (int i = 0; i < details->columnCount(); ++i) header << details->headerItem()->text(i);
    EXPECT_EQ(header, QStringList({"Nome", "Percorso", "Dimensione", "Tipo", "Attributi"}));
    const std::pair<QStringList, QString> rows[] = {
        {{"Vedar_2.ZIP", QString::fromStdString(data.Path() + "Vedar_2.ZIP"), "2 KB"}, "32"},
        {{"sola_lettura.png", QString::fromStdString(readOnly), "4 KB"}, "33"},
        {{"nota.txt", QString::fromStdString(data.Path() + "nota.txt"), "0 KB"}, "32"}};
    ASSERT_EQ(details->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
      const QTreeWidgetItem* item = details->topLevelItem(i);
      EXPECT_EQ(QStringList({item->text(0), item->text(1), item->text(2)}), rows[i].first) << i;
      // The type's wording isn't fixed here, only that there is some text.
      EXPECT_FALSE(item->text(3).isEmpty()) << i;
      EXPECT_EQ(item->text(4), rows[i].second) << i;
      EXPECT_FALSE(item->icon(0).isNull()) << i;
    }
    // The icon view shows the same items; removing the chosen one there removes it from the mail.
    form->findChild<QAction*>("PopVisIcone")->trigger();
    auto* icons = Child<QListView>(form, "ListaIcone");
    EXPECT_FALSE(details->isVisible());
    EXPECT_EQ(icons->viewMode(), QListView::IconMode);
    EXPECT_EQ(icons->model()->rowCount(), 3);
    // Row 1 is the read-only picture, so the mail must come back with the first and third
    // attachments. The deletion is made in the icon view, which shows that it acts on the list
    // that view displays and not on a selection in the hidden detail view.
    icons->setCurrentIndex(icons->model()->index(1, 0));
    Child<TPNGButton>(form, "BtnEliminaAllegato")->click();
    QKeyEvent f1(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(form, &f1);
  }));
  EXPECT_EQ(mail.Attachments, (std::vector<std::string>{data.Path() + "Vedar_2.ZIP", data.Path() + "nota.txt"}));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(help)));  // the placeholder page of a form without one
}

// F1 opens the dialog's help from whichever control has the focus, the header fields (which
// keep the key's release for themselves) as much as the dialog itself.
using ShowHelp = ComposeMail;
// ShowHelp is an alias of ComposeMail, so the same SetUp runs, while the test is listed under its
// own suite name.
TEST_F(ShowHelp, F1FromAnyControlOfTheForm) {
  const QString help = QString::fromStdString(UserSubFolder("Help") + "FormMailTo.htm");
  int controls = 0;
  std::string missed;
  // The dialog is driven directly and not through Compose, since it is to be cancelled. The
  // variables captured by reference stay alive because ComponiMail returns before they go out of
  // scope.
  WhenModal([&](QWidget* form) {
    for (QWidget* control : form->findChildren<QWidget*>()) {
      // Only visible controls that the Tab key can reach are tried; hidden ones cannot hold the
      // focus.
      if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisible()) continue;
      ++controls;
      control->setFocus();
      for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent f1(type, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(control, &f1);
      }
      // Removing the page is both the check and the reset: it fails when F1 created no file, and
      // when it succeeds the next control has to produce the page anew.
      if (!QFile::remove(help)) missed += " " + control->objectName().toStdString();
    }
    Child<TPNGButton>(form, "BtnAnnulla")->click();
  });
  TStrutturaMail mail;
  TFormMailTo* form = CreateMailToForm();
  ASSERT_NE(form, nullptr);
  form->ComponiMail(mail);
  // Without a lower bound the test would also pass if the loop had skipped every control.
  EXPECT_GE(controls, 8);
  EXPECT_EQ(missed, "") << "F1 did nothing from these controls";
}

TEST_F(ComposeMail, ADoubtfulSenderAsksAndABadRecipientKeepsTheDialogOpen) {
  TStrutturaMail mail;
  bool asked = false;
  EXPECT_TRUE(Compose(mail, [&](QWidget* form) {
    Child<QLineEdit>(form, "EditS_Mittente")->setText("mario");
    Child<QLineEdit>(form, "EditS_Destinatario")->setText("anna@prova.it");
    // This second handler must be in place before Compose presses Conferma, because the question
    // box opens during that click and holds it until answered.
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
    // An at sign at the very end is not enough for a recipient. After the error box closes, the
    // form is still visible, so Compose cancels it and the mail keeps its empty To.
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
  // NewDefaultMail builds a fresh mail that knows nothing of the one above, so the two lines can
  // only come from what the ticked box saved.
  EXPECT_EQ(NewDefaultMail()->Body, (std::vector<std::string>{"Saluti,", "Mario"}));
}

}  // namespace
}  // namespace ravelo
