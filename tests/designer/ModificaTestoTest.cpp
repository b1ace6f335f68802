/*
 * Drives two modal text dialogs through their own widgets. A test first queues a callback, then
 * calls Execute, which blocks while the dialog is up; the callback runs inside that loop, works
 * the buttons and closes the dialog. Execute then returns the edited text, or nothing after a
 * cancel. The order matters: a callback queued after Execute would come too late, and one that
 * left the dialog open would keep the test waiting.
 */
#include "designer/ModificaTesto.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

#include "designer/Oggettoforma.h"

namespace ravelo {
namespace {

TOggettoForma AnyObject() {
  return TOggettoForma(TStringList{"X=0", "Y=0", "W=10", "H=10", "Shape=0", "PenColor=0", "PenStyle=0", "SurfaceType=1",
                                   "Pattern=1", "BackColor=0", "ForeColor=0", "Image=0"});
}

// Alignment 2 and automatic size on both differ from zero, so a test can tell a value handed
// through from one the dialog sets itself.
TEditedText Input() {
  TEditedText input{TStringList{"Uno due", "tre"}, {}, 2, true};
  input.Font.font = QFont("DejaVu Sans", 12);
  input.Font.color = 0x0000FF;
  return input;
}

// Runs act on the dialog once it is shown modally.
template <typename Dialog>
void WhenShown(const std::function<void(Dialog&)>& act) {
  // The lambda holds its own copy of act, since it runs after WhenShown has returned and the
  // caller's temporary is gone.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    act(*dialog);
  });
}

TEST(ModificaTestoTest, ConfirmWithoutChangesGivesTheInputBack) {
  const auto object = AnyObject();
  WhenShown<TFormModificaTesto>([](TFormModificaTesto& dialog) {
    EXPECT_TRUE(dialog.BtnCentro->isChecked());
    EXPECT_FALSE(dialog.ChkAutoSize->isChecked()) << "automatic size starts off on every edit";
    dialog.BtnConferma->click();
  });
  const auto result = (new TFormModificaTesto)->Execute(object, Input());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Lines.Texts(), Input().Lines.Texts());
  EXPECT_EQ(result->Font, Input().Font);
  EXPECT_EQ(result->Alignment, 2);
  EXPECT_FALSE(result->AutoSize);
}

TEST(ModificaTestoTest, EditsReachTheResultAndCancelDropsThem) {
  const auto object = AnyObject();
  const auto editEverything = [](TFormModificaTesto& dialog) {
    dialog.EditTesto->setPlainText("Nuovo");
    // No number can be read from this, and the result gets 10 points rather than the 12 of
    // Input().
    dialog.EditFontSize->setCurrentText("abc");
    dialog.BtnGrassetto->click();
    dialog.BtnDestra->click();
    dialog.ChkAutoSize->setChecked(true);
  };
  WhenShown<TFormModificaTesto>([&](TFormModificaTesto& dialog) {
    editEverything(dialog);
    dialog.BtnAnnulla->click();
  });
  EXPECT_FALSE((new TFormModificaTesto)->Execute(object, Input()));

  WhenShown<TFormModificaTesto>([&](TFormModificaTesto& dialog) {
    editEverything(dialog);
    EXPECT_TRUE(dialog.BtnDestra->isChecked());
    EXPECT_FALSE(dialog.BtnCentro->isChecked()) << "the alignment buttons are exclusive";
    dialog.BtnConferma->click();
  });
  const auto result = (new TFormModificaTesto)->Execute(object, Input());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Lines.Texts(), std::vector<std::string>{"Nuovo"});
  EXPECT_EQ(result->Font.font.pointSize(), 10) << "a size that is no number";
  EXPECT_TRUE(result->Font.font.bold());
  EXPECT_EQ(result->Alignment, 1);
  EXPECT_TRUE(result->AutoSize);
}

TEST(ModificaTestoTest, SwitchedOffButtonsLeaveTheAlignment) {
  const auto object = AnyObject();
  WhenShown<TFormModificaTesto>([](TFormModificaTesto& dialog) {
    dialog.BtnSinistra->click();
    dialog.BtnGrassetto->click();
    dialog.BtnConferma->click();
  });
  auto* dialog = new TFormModificaTesto;
  // Comes before Execute so that the buttons are off when the callback clicks them: click() on a
  // disabled Qt button does nothing, which leaves alignment 2 and the plain weight of Input().
  dialog->EnableStyleButtons(true, false, false);
  const auto result = dialog->Execute(object, Input());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Alignment, 2);
  EXPECT_FALSE(result->Font.font.bold());
}

TEST(ModificaTestoTest, ALongLineLeavesTheDialogItsSize) {
  const auto object = AnyObject();
  WhenShown<TFormModificaTesto>([](TFormModificaTesto& dialog) {
    const QSize size = dialog.size();
    dialog.EditFontSize->setCurrentText("20");
    // The phrase has 24 characters, so the texts are 40 long, 480 long with spaces to wrap at, and
    // 300 long with no space to break at.
    const QString words = QStringLiteral("Una riga lunga di testo ").repeated(20);
    for (const QString& line : {words.left(40), words, QString(300, 'W')}) {
      dialog.EditTesto->setPlainText(line);
      // Lets the pending layout run; without it the sizes would be read before the new text could
      // have any effect on them.
      QApplication::processEvents();
      EXPECT_EQ(dialog.size(), size) << line.size() << " characters";
      EXPECT_LE(dialog.Anteprima->width(), size.width()) << line.size() << " characters";
    }
    dialog.BtnAnnulla->click();
  });
  EXPECT_FALSE((new TFormModificaTesto)->Execute(object, Input()));
}

TEST(ModificaTestoTest, EveryToolBarButtonIsInReach) {
  const auto object = AnyObject();
  const auto inReach = [](QDialog& dialog) {
    QApplication::processEvents();
    // The name filter leaves out the tool bar's own extension button, which is a QToolButton too.
    // Buttons that do not fit are hidden by the bar, so isVisible tells whether one is in reach.
    for (auto* button : dialog.findChildren<QToolButton*>(QRegularExpression("^Btn")))
      EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString() << " is left in the overflow menu";
    dialog.reject();
  };
  WhenShown<TFormModificaTesto>([&](TFormModificaTesto& dialog) { inReach(dialog); });
  (new TFormModificaTesto)->Execute(object, Input());
  WhenShown<TFormModificaTestoPannello>([&](TFormModificaTestoPannello& dialog) { inReach(dialog); });
  (new TFormModificaTestoPannello)->Execute(Input());
}

TEST(ModificaTestoPannelloTest, TagButtonsWrapTheSelection) {
  struct Case {
    int from, to;
    std::vector<const char*> buttons;
    std::string expected;
    int caret;
  };
  // The caret ends behind the closing tag: 8 characters of opening tag, 3 of text and 9 of closing
  // tag make 20. An empty selection gets an empty pair, 4 + 3 + 4 = 11. In the fourth case the
  // second press covers positions 0 to 10, tags included, so the new pair goes around the old one.
  for (const Case& c : {
           Case{0, 3, {"BtnCentro"}, "<CENTER>Uno</CENTER> due\ntre", 20},
           Case{4, 4, {"BtnGrassetto"}, "Uno <B></B>due\ntre", 11},
           Case{4, 11, {"BtnSinistra"}, "Uno <LEFT>due\ntre</LEFT>", 24},
           Case{0, 3, {"BtnGrassetto", "BtnGrassetto"}, "<B><B>Uno</B></B> due\ntre", 17},
           Case{0, 3, {"BtnCorsivo", "BtnSottolineato", "BtnDestra"}, "<RIGHT><U><I>Uno</I></U></RIGHT> due\ntre", 32},
       }) {
    std::string text;
    WhenShown<TFormModificaTestoPannello>([&](TFormModificaTestoPannello& dialog) {
      // Each press acts on the selection from the start to the caret of the press before.
      int end = c.to;
      for (const char* name : c.buttons) {
        QTextCursor cursor = dialog.EditTesto->textCursor();
        cursor.setPosition(c.from);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        dialog.EditTesto->setTextCursor(cursor);
        dialog.findChild<QToolButton*>(name)->click();
        end = dialog.EditTesto->textCursor().position();
      }
      text = dialog.EditTesto->toPlainText().toStdString();
      EXPECT_EQ(dialog.EditTesto->textCursor().position(), c.caret) << c.expected;
      dialog.BtnConferma->click();
    });
    const auto result = (new TFormModificaTestoPannello)->Execute(Input());
    ASSERT_TRUE(result);
    EXPECT_EQ(text, c.expected);
    // Input() came with alignment 2 and the flag on; this dialog returns neither, as the alignment
    // is written into the text as tags.
    EXPECT_EQ(result->Alignment, 0);
    EXPECT_FALSE(result->AutoSize);
  }
}

TEST(ModificaTestoPannelloTest, CancelKeepsNothing) {
  WhenShown<TFormModificaTestoPannello>([](TFormModificaTestoPannello& dialog) {
    dialog.EditTesto->setPlainText("altro");
    // Closing the window of a running QDialog rejects it, so this goes the same way as a cancel.
    dialog.close();
  });
  EXPECT_FALSE((new TFormModificaTestoPannello)->Execute(Input()));
}

}  // namespace
}  // namespace ravelo
