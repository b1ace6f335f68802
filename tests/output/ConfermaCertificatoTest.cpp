// The server-certificate question.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <cstdlib>
#include <functional>

#include "controls/HintBox.h"
#include "controls/PngButton.h"
#include "foundation/Sharedmodule.h"
#include "output/ConfermaCertificato.h"
#include "output/Mailmanager.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

// The result points into serial and subject instead of copying them, so both must outlive it.
// Callers keep the serial in a named vector for this reason.
StructCertificate Certificate(const QDateTime& expiry, const std::vector<unsigned char>& serial, const char* subject) {
  StructCertificate c{};
  c.IssueYear = 2026, c.IssueMonth = 1, c.IssueDay = 2, c.IssueHour = 3, c.IssueMinute = 4, c.IssueSecond = 5;
  // The expiry fields are filled in UTC, whatever time zone the given moment is in.
  const QDateTime utc = expiry.toUTC();
  c.ExpiryYear = utc.date().year(), c.ExpiryMonth = utc.date().month(), c.ExpiryDay = utc.date().day();
  c.ExpiryHour = utc.time().hour(), c.ExpiryMinute = utc.time().minute(), c.ExpirySecond = utc.time().second();
  c.Serial = serial.data();
  c.SerialLength = static_cast<int32_t>(serial.size());
  c.Subject = subject;
  return c;
}

TEST(CertificateText, SerialBytesAreUpperCaseHexPairs) {
  const unsigned char bytes[] = {0x0A, 0xFF, 0x01};
  EXPECT_EQ(CertificateSerialText(bytes, 3), "0A - FF - 01");
  // The separator stands only between bytes, so a single byte has none.
  EXPECT_EQ(CertificateSerialText(bytes, 1), "0A");
  EXPECT_EQ(CertificateSerialText(nullptr, 0), "");
}

TEST(CertificateText, TheSubjectIsShownAsTypedAndBounded) {
  // The subject comes from the server, so its markup must appear as text. Even an "&amp;" already
  // in it is escaped again, to "&amp;amp;", and so reads as it was typed.
  const QString html = HintBoxHtml({DefusedSubject("CN=x<b>grassetto</b><BR>&amp;")});
  EXPECT_FALSE(html.contains("<b>"));
  EXPECT_FALSE(html.contains("<br>"));
  EXPECT_TRUE(html.contains("&lt;"));
  EXPECT_TRUE(html.contains("&amp;amp;"));
  // Line breaks, tabs and other control characters are dropped, not replaced by spaces.
  EXPECT_EQ(DefusedSubject("a\nb\tc\x01"), "abc");
  // A subject of 5000 letters is cut to 201 characters in all.
  EXPECT_EQ(DefusedSubject(std::string(5000, 'x').c_str()).size(), 201);
  EXPECT_EQ(DefusedSubject(nullptr), "");
}

TEST(CertificateText, AnExpiredCertificateWarnsBeforeTheClosingInstruction) {
  // One moment serves both for the expiry dates and for the comparison, so the result does not
  // depend on how long the test takes.
  const QDateTime now = QDateTime::currentDateTime();
  const std::vector<unsigned char> serial{0x0A, 0xFF, 0x01};
  const QStringList expired = CertificateHintLines(Certificate(now.addDays(-1), serial, "CN=posta"), now);
  // An expired certificate has two lines more than a valid one, 9 against 7. The warning starts at
  // index 6, and the closing instruction moves from there to 8.
  ASSERT_EQ(expired.size(), 9);
  EXPECT_EQ(expired[0], "Il server ha risposto con un certificato <b>CN=posta</b>.");
  EXPECT_EQ(expired[4], "<b>Seriale:</b> 0A - FF - 01");
  EXPECT_TRUE(expired[6].startsWith("<b>ATTENZIONE!</b>"));
  EXPECT_TRUE(expired[8].startsWith("Premere <b>Conferma</b>"));
  const QStringList valid = CertificateHintLines(Certificate(now.addDays(30), serial, "CN=posta"), now);
  EXPECT_EQ(valid.size(), 7);
  EXPECT_FALSE(valid.join("").contains("ATTENZIONE"));
}

TEST(CertificateDialog, TheAnswersFollowTheButtonsAndTheRememberBox) {
  const std::vector<unsigned char> serial{1};
  const StructCertificate certificate = Certificate(QDateTime::currentDateTime().addDays(5), serial, "CN=posta");
  // The remember box counts only together with Conferma: ticked and then cancelled is still a
  // rejection, and so is closing the window.
  const std::pair<std::function<void(QWidget*)>, TVerifyChoice> cases[] = {
      {[](QWidget* form) {
         test::Child<QCheckBox>(form, "CheckRicorda")->setChecked(true);
         test::Child<TPNGButton>(form, "BtnConferma")->click();
       },
       vcAcceptAndRemember},
      {[](QWidget* form) { test::Child<TPNGButton>(form, "BtnConferma")->click(); }, vcAcceptOnce},
      {[](QWidget* form) {
         test::Child<QCheckBox>(form, "CheckRicorda")->setChecked(true);
         test::Child<TPNGButton>(form, "BtnAnnulla")->click();
       },
       vcReject},
      {[](QWidget* form) { form->close(); }, vcReject}};
  for (const auto& [action, expected] : cases) {
    // Set up before the question is asked, because VerifyCertificateSync returns only once the
    // dialog has been answered.
    test::WhenModal(action);
    EXPECT_EQ(VerifyCertificateSync(certificate), expected);
  }
}

TEST(CertificateDialog, TheLinkTellsAMissingFileFromNoApplicationToShowIt) {
  test::TempDir data;
  SetUserDataDir(data.Path());
  test::BoxRecorder boxes;
  // Asked for after the data folder is set, so that it names the Cert/Temp.cer written below.
  const std::string path = TMailManager::TempCertificatePath();
  TFormConfermaCertificato* form = CreateForm<TFormConfermaCertificato>();
  ASSERT_NE(form, nullptr);
  // The file does not exist yet, so this click must give the first message, about loading it.
  form->LblVisualizzaCertificatoClick();
  // A desktop without any program that opens files.
  const std::string searchPath = std::getenv("PATH");
  ::setenv("PATH", data.Path().c_str(), 1);
  // Now the file exists, and PATH names a folder without programs. The second click therefore gets
  // past the missing file and fails at opening it.
  data.Write("Cert/Temp.cer", "-----BEGIN CERTIFICATE-----\n");
  form->LblVisualizzaCertificatoClick();
  ::setenv("PATH", searchPath.c_str(), 1);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, "Errore durante il caricamento del file '" + path + "'.");
  EXPECT_EQ(boxes.boxes[1].text, "Nessuna applicazione pu\xC3\xB2 mostrare il certificato " + path + ".");
  delete form;
  // Ends the use of the temporary folder, which is removed with the test, so that later tests do
  // not inherit it.
  SetUserDataDir("");
}

}  // namespace
}  // namespace ravelo
