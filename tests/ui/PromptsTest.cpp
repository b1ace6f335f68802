/*
 * Drives the text and number prompt, the tick list and the resize dialog through their real
 * widgets, and checks what each blocking call returns when confirmed, cancelled or closed. The
 * order is the same throughout: create the dialog, register a callback with WhenModal, then make
 * the call that enters the modal loop, in which the callback fills in fields and presses a button.
 * The callback has to end by closing the dialog, or the call would not return. A new dialog is
 * created for each call.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "controls/CheckListBox.h"
#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "foundation/Support/Supporto.h"
#include "tests/ui/ModalDriver.h"
#include "ui/ConfermaLista.h"
#include "ui/Dimensioni.h"
#include "ui/StandardPrompt.h"

namespace ravelo {
namespace {

using test::Child;
using test::WhenModal;

// Buttons are found by object name, so a changed caption does not matter to the tests.
void Click(QWidget* form, const char* button) { Child<QAbstractButton>(form, button)->click(); }

TEST(StandardPrompt, TextIsReturnedOnlyWhenConfirmed) {
  // Cancelling and confirming an empty field both give an empty string, so a caller of AskText
  // cannot tell the two apart.
  struct Case {
    const char* typed;
    const char* button;
    const char* expected;
  } cases[] = {{"nome", "BtnConferma", "nome"}, {"nome", "BtnAnnulla", ""}, {"", "BtnConferma", ""}};
  for (const auto& c : cases) {
    TFormStandardPrompt* prompt = CreateStandardPrompt();
    ASSERT_NE(prompt, nullptr);
    prompt->SetButtonCaptions("Conferma", "Cancel");
    WhenModal([&](QWidget* form) {
      EXPECT_EQ(form->windowTitle(), "Digitare il nome del modello");
      // One form serves both text and numbers; the number field stays hidden while text is asked
      // for.
      EXPECT_FALSE(Child<QWidget>(form, "EditIntero")->isVisible());
      Child<QLineEdit>(form, "EditCampo")->setText(c.typed);
      Click(form, c.button);
    });
    EXPECT_EQ(prompt->AskText("Digitare il nome del modello", "Nome"), c.expected) << c.typed << c.button;
  }
}

TEST(StandardPrompt, PasswordAndLength) {
  TFormStandardPrompt* prompt = CreateStandardPrompt();
  WhenModal([](QWidget* form) {
    auto* edit = Child<QLineEdit>(form, "EditCampo");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    edit->setText("abcdefgh");
    // The limit of 5 also cuts text set by code: of eight letters the first five remain.
    EXPECT_EQ(edit->text(), "abcde");
    Click(form, "BtnConferma");
  });
  EXPECT_EQ(prompt->AskTextEx("Autenticazione", "Password", 5, '*'), "abcde");

  prompt = CreateStandardPrompt();
  WhenModal([](QWidget* form) {
    auto* edit = Child<QLineEdit>(form, "EditCampo");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    edit->setText(QString(500, 'x'));
    Click(form, "BtnConferma");
  });
  // A length of 0 means no limit and a null character means no masking, so all 500 characters come
  // back in clear.
  EXPECT_EQ(prompt->AskTextEx("c", "l", 0, '\0'), std::string(500, 'x'));
}

TEST(StandardPrompt, IntegerOrTheCancelValue) {
  TFormStandardPrompt* prompt = CreateStandardPrompt();
  WhenModal([](QWidget* form) {
    // The field starts at the default passed in, so confirming without typing returns that 2.
    EXPECT_EQ(Child<TRxSpinEdit>(form, "EditIntero")->value(), 2);
    Click(form, "BtnConferma");
  });
  EXPECT_EQ(prompt->AskInteger("Digitare il numero di pagine", "Pagine", 2, -1), 2);
  prompt = CreateStandardPrompt();
  WhenModal([](QWidget* form) { Click(form, "BtnAnnulla"); });
  EXPECT_EQ(prompt->AskInteger("Digitare il numero di pagine", "Pagine", 2, -1), -1);
  prompt = CreateStandardPrompt();
  WhenModal([](QWidget* form) { static_cast<QDialog*>(form)->reject(); });  // the close box
  EXPECT_EQ(prompt->AskInteger("c", "l", 2, -1), -1);
}

TEST(ConfermaLista, TickedItemsCarryTheirPositions) {
  TStringList items{"uno", "due", "tre"};
  TFormConfermaLista* list = CreateConfirmList();
  WhenModal([](QWidget* form) { Click(form, "BtnConferma"); });
  // The first flag ticks every item at the start, so confirming untouched returns the whole list.
  auto all = list->ShowList("Gestione modelli", "hint", items, true, false, 320, 380, 90);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Texts(), items.Texts());
  // Each returned text carries its index in the list that was passed in, here 2 for "tre", which
  // lets a caller get back to its own data after a partial choice.
  EXPECT_EQ(static_cast<TOggettoIntero*>(all->Object(2))->Value, 2);

  list = CreateConfirmList();
  WhenModal([](QWidget* form) {
    auto* lista = Child<TCheckListBox>(form, "Lista");
    // Only "tre" is ticked before the inversion, which leaves "uno" and "due" ticked.
    lista->SetChecked(2, true);
    Click(form, "BtnInvertiSelezione");
    Click(form, "BtnConferma");
  });
  auto inverted = list->ShowList("c", "h", items, false, false, 320, 380, 90);
  ASSERT_NE(inverted, nullptr);
  EXPECT_EQ(inverted->Texts(), (std::vector<std::string>{"uno", "due"}));

  list = CreateConfirmList();
  WhenModal([](QWidget* form) { Click(form, "BtnConferma"); });
  auto none = list->ShowList("c", "h", items, false, false, 320, 380, 90);
  // Confirming with nothing ticked gives an empty list; null is the answer to cancelling, so
  // callers must test for null first.
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->Empty());

  list = CreateConfirmList();
  WhenModal([](QWidget* form) { Click(form, "BtnAnnulla"); });
  EXPECT_EQ(list->ShowList("c", "h", items, true, false, 320, 380, 90), nullptr);
}

TEST(ConfermaLista, SingleChoiceKeepsTheClickedItemTicked) {
  TStringList items{"uno", "due"};
  TFormConfermaLista* list = CreateConfirmList();
  WhenModal([](QWidget* form) {
    // Either button could tick several items at once, which a single choice does not allow.
    EXPECT_FALSE(Child<QToolButton>(form, "BtnSelezionaTutti")->isEnabled());
    EXPECT_FALSE(Child<QToolButton>(form, "BtnInvertiSelezione")->isEnabled());
    auto* lista = Child<TCheckListBox>(form, "Lista");
    lista->item(1)->setCheckState(Qt::Checked);
    // Unticking the chosen item is undone at once, so a choice once made can be moved but not
    // taken away.
    lista->item(1)->setCheckState(Qt::Unchecked);  // as a second click does
    EXPECT_TRUE(lista->Checked(1));
    Click(form, "BtnConferma");
  });
  auto picked = list->ShowList("c", "h", items, false, true, 320, 380, 90);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->Texts(), (std::vector<std::string>{"due"}));
}

TEST(Dimensioni, KeepsProportionsWhenAsked) {
  TFormDimensioni* dialog = CreateResizeDialog();
  WhenModal([](QWidget* form) {
    Child<QCheckBox>(form, "EditB_MantieniProporzioni")->setChecked(true);
    // 800 x 600 fixes the ratio: a width of 400 gives 400 * 600 / 800 = 300, and then a height of
    // 150 gives 150 * 800 / 600 = 200. The field being edited keeps its own value while the other
    // follows.
    Child<TRxSpinEdit>(form, "EditS_Larghezza")->setValue(400);
    EXPECT_EQ(Child<TRxSpinEdit>(form, "EditS_Altezza")->value(), 300);
    Child<TRxSpinEdit>(form, "EditS_Altezza")->setValue(150);
    EXPECT_EQ(Child<TRxSpinEdit>(form, "EditS_Larghezza")->value(), 200);
    Click(form, "BtnConferma");
  });
  EXPECT_EQ(dialog->AskSize(800, 600), QPoint(200, 150));

  dialog = CreateResizeDialog();
  WhenModal([](QWidget* form) { static_cast<QDialog*>(form)->reject(); });
  // A size of 0 x 0 stands for a dialog that was not confirmed.
  EXPECT_EQ(dialog->AskSize(800, 600), QPoint(0, 0));
}

TEST(Dimensioni, EnterConfirms) {
  TFormDimensioni* dialog = CreateResizeDialog();
  WhenModal([](QWidget* form) {
    auto* width = Child<TRxSpinEdit>(form, "EditS_Larghezza");
    width->setValue(640);
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to the field and not to the form, because Enter must confirm while a number is
    // being typed.
    QApplication::sendEvent(width, &event);
    // If Enter did not close the dialog, cancelling ends the loop, so the test fails on the size
    // below instead of hanging.
    if (form->isVisible()) Click(form, "BtnAnnulla");
  });
  EXPECT_EQ(dialog->AskSize(800, 600), QPoint(640, 600));
}

TEST(Dimensioni, ZeroHeightHasNoProportions) {
  TFormDimensioni* dialog = CreateResizeDialog();
  WhenModal([](QWidget* form) {
    auto* keep = Child<QCheckBox>(form, "EditB_MantieniProporzioni");
    EXPECT_FALSE(keep->isEnabled());
    // A disabled box can still be ticked by code, so this reaches the calculation itself: with a
    // height of 0 there is no ratio to divide by, and the height must stay 0.
    keep->setChecked(true);
    Child<TRxSpinEdit>(form, "EditS_Larghezza")->setValue(50);
    EXPECT_EQ(Child<TRxSpinEdit>(form, "EditS_Altezza")->value(), 0);
    Click(form, "BtnConferma");
  });
  EXPECT_EQ(dialog->AskSize(800, 0), QPoint(50, 0));
}

}  // namespace
}  // namespace ravelo
