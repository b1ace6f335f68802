/*
 * Raises message boxes and labels box buttons against small language files written to a temporary
 * folder, then compares captions, texts and flags. A BoxRecorder made before the calls collects
 * the boxes in the order they were raised. Loaded messages are shared state, so the tests free
 * them before the checks that can end a test early.
 */
#include "ui/Support/Supportmsg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QMessageBox>

#include "foundation/Support/Supportlanguage.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

TEST(KeyedErrors, TitleAndMessageFromTheLanguageFile) {
  test::TempDir dir;
  test::BoxRecorder boxes;
  SetApplicationTitle("Ravelo 1.5.8");
  // The byte A7 parts title from message: "Mittente" joins the caption and the rest becomes the
  // text, with {0} filled by "!". The second entry has no such byte and gets the general error
  // title.
  LoadMessages(dir.Write("T.lng",
                         "*MsgErr.Titolato=Mittente\xA7Manca il mittente {0}\r\n"
                         "*MsgErr.Semplice=Solo messaggio\r\n"));
  ShowKeyedErrorArgs("MsgErr.Titolato", "x", {"!"});
  ShowKeyedError("MsgErr.Semplice", "x");
  // With the key absent, the given text and title are used, and {0} stays as it is because no
  // arguments come with it.
  ShowKeyedErrorTitled("MsgErr.Assente", "Messaggio {0}", "Attenzione");
  ShowKeyedError("MsgErr.Assente", "Predefinito");
  FreeMessages();
  // The loop below indexes four boxes, so a wrong count has to stop the test here.
  ASSERT_EQ(boxes.boxes.size(), 4u);
  const std::pair<std::string, std::string> expected[] = {
      {"Manca il mittente !", "Ravelo 1.5.8 - Mittente"},
      {"Solo messaggio", "Ravelo 1.5.8 - Errore"},
      {"Messaggio {0}", "Ravelo 1.5.8 - Attenzione"},
      {"Predefinito", "Ravelo 1.5.8 - Errore"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(boxes.boxes[i].text, expected[i].first);
    EXPECT_EQ(boxes.boxes[i].caption, expected[i].second);
    EXPECT_EQ(boxes.boxes[i].flags, kMbError);
  }
}

// Error boxes are titled in the program's language, also those without a title of their own.
TEST(KeyedErrors, TitlesInTheLanguageOfTheProgram) {
  test::TempDir dir;
  test::BoxRecorder boxes;
  SetApplicationTitle("Ravelo 1.5.8");
  // Two keys supply the general title: Messages.TtlErrore for a plain error or a found message
  // without a title, Message.Error when the message key itself is absent.
  LoadMessages(dir.Write("T.lng", "*Messages.TtlErrore=Error\r\n*Message.Error=Failure\r\n*MsgErr.Semplice=Only\r\n"));
  ShowAppError("x");
  ShowKeyedError("MsgErr.Semplice", "x");
  ShowKeyedError("MsgErr.Assente", "y");
  FreeMessages();
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[0].caption, "Ravelo 1.5.8 - Error");
  EXPECT_EQ(boxes.boxes[1].caption, "Ravelo 1.5.8 - Error");
  EXPECT_EQ(boxes.boxes[2].caption, "Ravelo 1.5.8 - Failure");
}

TEST(BoxButtons, SpeakTheCurrentLanguage) {
  test::TempDir dir;
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  TranslateBoxButtons(box);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8("&S\xC3\xAC"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Annulla");
  // The file leaves out the No button, which must keep its built-in label while the other two
  // change.
  LoadMessages(dir.Write("T.lng", "*Messages.BoxSi=&Yes\r\n*Messages.BoxAnnulla=Cancel\r\n"));
  TranslateBoxButtons(box);
  FreeMessages();
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Yes");
  EXPECT_EQ(box.button(QMessageBox::No)->text(), "&No");
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Cancel");
}

TEST(BoxWidth, TheTitleFitsBesideTheTitleBarButtons) {
  QMessageBox box;
  box.setWindowTitle("Conferma operazione di eliminazione delle catture");
  // The text is far shorter than the title, so the width checked below has to come from the title.
  box.setText("No?");
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  QFont bold = box.font();
  bold.setBold(true);
  const int title = QFontMetrics(bold).horizontalAdvance(box.windowTitle());
  WidenBoxForTitle(box);
  box.show();
  EXPECT_GE(box.width(), title + 100) << "the box is narrower than its title";
}

}  // namespace
}  // namespace ravelo
