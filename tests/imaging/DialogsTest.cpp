/*
 * Drives the imaging dialogs as a user would and checks what they return and what they do to the
 * picture. Execute blocks while a dialog is open, so each test first arms WhenModal with a handler
 * that finds controls by object name, changes them and presses a button. Results then come from
 * the return value, from the picture shown in a view, or from files in a temporary user folder.
 * Message boxes are caught by a recorder, which also supplies the answer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>

#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Amounteffetto.h"
#include "imaging/Amountrotazione.h"
#include "imaging/Brush.h"
#include "imaging/Brushform.h"
#include "imaging/Effectfilters.h"
#include "imaging/Fracture.h"
#include "imaging/Fractureform.h"
#include "imaging/Managereffetti.h"
#include "imaging/Maschere.h"
#include "imaging/Maschereform.h"
#include "imaging/Rawimg.h"
#include "tests/imaging/PixelModel.h"
#include "tests/support/EventPump.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

using test::Child;
using test::WhenModal;

// click() runs the connected handlers before it returns, so the effects of a button can be checked
// on the next line.
void Click(QWidget* form, const char* button) { Child<QAbstractButton>(form, button)->click(); }

TEST(FractureDialog, ConfirmGivesTheSettingsCancelGivesNone) {
  TFormFracture* form = CreateFormFracture();
  ASSERT_NE(form, nullptr);
  // The handler has to be armed before Execute, which does not return until the dialog is closed.
  WhenModal([](QWidget* dialog) { Click(dialog, "BtnConferma"); });
  const std::unique_ptr<TFracture> defaults = form->Execute();
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->Step, 15);
  EXPECT_EQ(defaults->Padding, 20);
  EXPECT_EQ(defaults->BorderColor, 0);
  EXPECT_EQ(defaults->Shadow, 1);
  EXPECT_EQ(defaults->ShadowX, 5);
  EXPECT_EQ(defaults->ShadowY, 5);
  EXPECT_EQ(defaults->ShadowBlur, 2);

  // A new form is created for every run instead of calling Execute again on the earlier pointer.
  form = CreateFormFracture();
  WhenModal([](QWidget* dialog) {
    // Step stays at 1 or more and the margin at 0 or more.
    Child<TRxSpinEdit>(dialog, "EditS_Step")->setValue(0);
    Child<TRxSpinEdit>(dialog, "EditS_Padding")->setValue(-5);
    Child<QCheckBox>(dialog, "EditB_DrawBorder")->setChecked(false);
    Child<QCheckBox>(dialog, "EditB_Shadow")->setChecked(false);
    Child<TRxSpinEdit>(dialog, "EditS_ShadowBlur")->setValue(9);
    Click(dialog, "BtnConferma");
  });
  const std::unique_ptr<TFracture> changed = form->Execute();
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->Step, 1);
  EXPECT_EQ(changed->Padding, 0);
  // Border colour 0 is a real colour, as the defaults above show, so an unticked border needs its
  // own value.
  EXPECT_EQ(changed->BorderColor, kNoBorderColor);
  EXPECT_EQ(changed->Shadow, 0);
  // The entered 9 is limited to 5, even though the shadow itself is switched off.
  EXPECT_EQ(changed->ShadowBlur, 5);

  form = CreateFormFracture();
  WhenModal([](QWidget* dialog) { Click(dialog, "BtnAnnulla"); });
  EXPECT_EQ(form->Execute(), nullptr);
}

TEST(MaskDialog, ChoosesAndDeletesMasks) {
  test::TempDir user;
  SetUserDataDir(user.Path());
  const std::string folder = MaskFolder();
  // Colour type 0 with 8 bits is a greyscale PNG, here 4 x 4. The two files differ in the case of
  // their extension, and both must be listed.
  auto mask = TPngPicture::CreateBlank(0, 8, 4, 4);
  mask->SaveToFile(folder + "Uno.PNG");
  mask->SaveToFile(folder + "due.png");

  TFormMaschere* form = CreateFormMaschere();
  ASSERT_NE(form, nullptr);
  WhenModal([](QWidget* dialog) {
    auto* list = Child<QListWidget>(dialog, "ListMaschere");
    ASSERT_EQ(list->count(), 2);
    list->setCurrentItem(list->findItems("Uno", Qt::MatchExactly).front());
    Click(dialog, "BtnConferma");
  });
  // The list shows the name without extension, but the result is the full path with the extension
  // as it is on disk.
  EXPECT_EQ(form->Execute(), folder + "Uno.PNG");

  form = CreateFormMaschere();
  // The recorder answers the delete question with yes; without it the test would wait on a real
  // message box.
  test::BoxRecorder boxes(kIdYes);
  WhenModal([](QWidget* dialog) {
    auto* list = Child<QListWidget>(dialog, "ListMaschere");
    list->setCurrentItem(list->findItems("due", Qt::MatchExactly).front());
    Click(dialog, "BtnElimina");
    EXPECT_EQ(list->count(), 1);
    Click(dialog, "BtnConferma");
  });
  // Uno is still in the list, but nothing is selected after the deletion, so confirming gives an
  // empty path.
  EXPECT_EQ(form->Execute(), "");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Sicuri di voler eliminare l'oggetto selezionato?");
  EXPECT_FALSE(FileExists(folder + "due.png"));
  SetUserDataDir("");
}

// A view showing a gradient, and its clean copy.
struct ShownPicture {
  // Both bitmaps start out equal. The view gets the address of picture, so edits made through the
  // view show up in Pixels(), while clean serves the dialogs as the picture to go back to.
  ShownPicture(int w, int h) {
    test::MakeGradient(picture, w, h);
    test::MakeGradient(clean, w, h);
    view.SetBitmap(&picture);
  }
  // The view is detached first, so it holds no pointer to picture while the members are destroyed.
  ~ShownPicture() { view.SetBitmap(nullptr); }
  test::Model Pixels() const { return test::FromBitmap(picture); }

  TRawBMP picture, clean;
  TRawIMG view;
};

TEST(AmountDialog, TheRangeFollowsTheEffectAndTheMode) {
  const struct {
    const char* name;
    bool batch;
    const char* label;
  } cases[] = {
      {"HShift", false, "Quantità (0 - 299)"}, {"HShift", true, "Quantità (0 - 600)"},
      {"VShift", false, "Quantità (0 - 39)"},  {"Twist", false, "Quantità (1 - 10)"},
      {"Invert", false, "Quantità (0 - 1)"},   {"Sharpen", true, "Quantità (0 - 100)"},
  };
  // Unequal sides tell the limits apart: HShift ends at 300 - 1 = 299, from the height, and VShift
  // at 40 - 1 = 39, from the width. In batch mode HShift ends at 600 instead, whatever this
  // picture's size.
  ShownPicture shown(40, 300);
  for (const auto& c : cases) {
    TFormAmountEffetto* form = CreateFormAmountEffetto();
    ASSERT_NE(form, nullptr);
    WhenModal([&](QWidget* dialog) {
      EXPECT_EQ(Child<QLabel>(dialog, "LblQuantita")->text().toStdString(), c.label) << c.name;
      Click(dialog, "BtnAnnulla");
    });
    form->ExecuteForBatch(c.name, &shown.view, nullptr, c.batch);
  }
}

TEST(AmountDialog, TheSliderPreviewsAndCancelRestores) {
  ShownPicture shown(12, 8);
  TFormAmountEffetto* form = CreateFormAmountEffetto();
  WhenModal([&](QWidget* dialog) {
    auto* slider = Child<QScrollBar>(dialog, "ScrollEffetto");
    // Setting the value triggers the preview at once, so the picture can be compared right away
    // with the same filter run on a fresh gradient.
    slider->setValue(2);
    TRawBMP expected;
    test::MakeGradient(expected, 12, 8);
    SplitBlurFilter(expected, 2);
    EXPECT_TRUE(test::SamePixels(test::FromBitmap(expected), shown.Pixels()));
    // Typing a number moves the slider, which previews.
    Child<QSpinBox>(dialog, "EditEffetto")->setValue(0);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_TRUE(test::SamePixels(test::GradientModel(12, 8), shown.Pixels()));
    // Leaves a changed preview behind, so that cancelling has something to restore.
    slider->setValue(3);
    Click(dialog, "BtnAnnulla");
  });
  EXPECT_EQ(form->Execute("SplitBlur", &shown.view, &shown.clean, nullptr, 0, 0, nullptr), QDialog::Rejected);
  EXPECT_TRUE(test::SamePixels(test::GradientModel(12, 8), shown.Pixels()));
}

// The batch starts once the dialog is gone: a modal dialog left open would hold the whole
// application (the notification-area icon too) while the batch runs.
TEST(AmountDialog, InvertTwiceShowsThePictureAgainAndBatchConfirmStartsTheBatchOnceTheDialogIsGone) {
  ShownPicture shown(12, 8);
  TFormAmountEffetto* form = CreateFormAmountEffetto();
  std::string started;
  int amount = -1;
  // Starts as null and is overwritten when the batch starts. The check of started below proves
  // that the callback ran, so a null at the end really means no modal dialog was open.
  QWidget* modal = nullptr;
  form->OnBatchStart = [&](const std::string& name, int a) {
    started = name, amount = a;
    modal = QApplication::activeModalWidget();
  };
  WhenModal([&](QWidget* dialog) {
    auto* slider = Child<QScrollBar>(dialog, "ScrollEffetto");
    slider->setValue(1);
    EXPECT_FALSE(test::SamePixels(test::GradientModel(12, 8), shown.Pixels()));
    // Going back to 0 must give the original pixels, not a picture inverted on top of the last
    // preview.
    slider->setValue(0);
    EXPECT_TRUE(test::SamePixels(test::GradientModel(12, 8), shown.Pixels()));
    // Confirm has to happen at 1, since this value is the amount handed to the batch.
    slider->setValue(1);
    Click(dialog, "BtnConferma");
  });
  EXPECT_EQ(form->ExecuteForBatch("Invert", &shown.view, &shown.clean, true), QDialog::Accepted);
  EXPECT_EQ(started, "Invert");
  EXPECT_EQ(amount, 1);
  EXPECT_EQ(modal, nullptr) << "the batch started under a modal dialog";
}

TEST(AmountDialog, AMissingLensIsReportedNotThrown) {
  ShownPicture shown(6, 4);
  test::BoxRecorder boxes;
  TFormAmountEffetto* form = CreateFormAmountEffetto();
  WhenModal([&](QWidget* dialog) {
    Child<QScrollBar>(dialog, "ScrollEffetto")->setValue(5);
    Click(dialog, "BtnConferma");
  });
  form->Execute("Lens_Nowhere", &shown.view, &shown.clean, nullptr, 0, 0, nullptr);
  // Moving the slider and confirming together produce exactly one box, so the error is not
  // repeated.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "List index out of bounds (-1)");
}

// Enter confirms both amount dialogs as their default button; Escape cancels, putting the
// clean picture back.
TEST(AmountDialogs, EnterConfirmsAndEscapeCancels) {
  // The key to a control of the dialog; a dialog that ignores it is closed with its cancel button.
  const auto press = [](QWidget* target, int key) {
    // sendEvent delivers the key before it returns, which is why the event can live on the stack.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    // Without this a dialog that ignores the key would keep Execute from returning, and the test
    // would hang instead of failing.
    if (target->window()->isVisible()) Click(target->window(), "BtnAnnulla");
  };
  const struct {
    int key;
    int result;
  } cases[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Enter, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
  for (const auto& c : cases) {
    // True when the run should leave the changed picture in the view, which is when the dialog is
    // accepted.
    const bool kept = c.result == QDialog::Accepted;
    ShownPicture effect(12, 8);
    WhenModal([&](QWidget* dialog) {
      Child<QScrollBar>(dialog, "ScrollEffetto")->setValue(1);
      press(Child<QSpinBox>(dialog, "EditEffetto"), c.key);
    });
    EXPECT_EQ(CreateFormAmountEffetto()->ExecuteForBatch("Invert", &effect.view, &effect.clean, false), c.result) << c.key;
    // The two values must be opposite: an accepted effect differs from the gradient, and a
    // cancelled one equals it.
    EXPECT_NE(test::SamePixels(test::GradientModel(12, 8), effect.Pixels()), kept) << c.key;

    ShownPicture rotation(9, 7);
    WhenModal([&](QWidget* dialog) {
      auto* angle = Child<QScrollBar>(dialog, "ScrollAngolo");
      // The scroll bar counts tenths of a degree, so 900 is a quarter turn.
      angle->setValue(900);
      press(angle, c.key);
    });
    EXPECT_EQ(CreateFormAmountRotazione()->Execute(&rotation.view, &rotation.clean), c.result) << c.key;
    EXPECT_NE(test::SamePixels(test::GradientModel(9, 7), rotation.Pixels()), kept) << c.key;
  }
}

// The dialogs with picture buttons take Enter as their confirm button too.
TEST(PictureButtonDialogs, EnterConfirms) {
  test::TempDir user;
  SetUserDataDir(user.Path());
  TPngPicture::CreateBlank(0, 8, 4, 4)->SaveToFile(MaskFolder() + "Uno.png");
  // Enter reaches control once the dialog is ready for it; a dialog still open after it is cancelled.
  const auto pressEnter = [](const char* control, std::function<bool(QWidget*)> ready = [](QWidget*) { return true; }) {
    // The handler runs after pressEnter has returned, so control and ready are captured by value.
    WhenModal([control, ready](QWidget* dialog) {
      // EXPECT rather than ASSERT keeps the handler going, so Enter is still sent and the dialog
      // still gets closed.
      EXPECT_TRUE(test::PumpUntil([&] { return ready(dialog); })) << control << " never got ready for Enter";
      auto* target = Child<QWidget>(dialog, control);
      QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(target, &event);
      if (dialog->isVisible()) Click(dialog, "BtnAnnulla");
    });
  };
  pressEnter("EditS_Step");
  EXPECT_NE(CreateFormFracture()->Execute(), nullptr);
  // The mask list is filled when the dialog shows and has a current mask once it has the focus.
  pressEnter("ListMaschere", [](QWidget* dialog) {
    const auto* list = Child<QListWidget>(dialog, "ListMaschere");
    return list->count() > 0 && list->currentItem() != nullptr;
  });
  EXPECT_EQ(CreateFormMaschere()->Execute(), MaskFolder() + "Uno.png");
  TRawBrush brush;
  pressEnter("EditS_Larghezza");
  EXPECT_EQ(CreateFormBrush()->Execute(brush), QDialog::Accepted);
}

// Three runs share one picture, so each starts from what the run before left in the view and in
// clean. The last one relies on this: cancelling must bring back the confirmed rotation, not the
// original gradient.
TEST(RotationDialog, BelowOneDegreeNothingTurnsAndConfirmKeepsTheRotation) {
  ShownPicture shown(9, 7);
  TFormAmountRotazione* form = CreateFormAmountRotazione();
  ASSERT_NE(form, nullptr);
  WhenModal([&](QWidget* dialog) {
    auto* angle = Child<QScrollBar>(dialog, "ScrollAngolo");
    EXPECT_EQ(angle->maximum(), 3600);
    Child<QScrollBar>(dialog, "ScrollTraslaX")->setValue(4);
    Child<QScrollBar>(dialog, "ScrollTraslaY")->setValue(3);
    // Turns the picture first, so that the step down to 0.9 degrees has a rotation to take back.
    angle->setValue(900);
    angle->setValue(9);  // 0.9 degrees: the clean picture again
    EXPECT_TRUE(test::SamePixels(test::GradientModel(9, 7), shown.Pixels()));
    Click(dialog, "BtnConferma");
  });
  EXPECT_EQ(form->Execute(&shown.view, &shown.clean), QDialog::Accepted);
  EXPECT_TRUE(test::SamePixels(test::GradientModel(9, 7), test::FromBitmap(shown.clean)));

  form = CreateFormAmountRotazione();
  TRawBMP expected, source;
  test::MakeGradient(source, 9, 7);
  expected.SetSize(9, 7);
  // The expected angle is 45 because the slider value 455, or 45.5 degrees, loses its fraction.
  // The point (4, 3) is the middle of a 9 x 7 picture, and the target has to have the source's
  // size.
  SmoothRotateFilter(source, expected, 4, 3, 45);
  WhenModal([&](QWidget* dialog) {
    Child<QCheckBox>(dialog, "CheckSmooth")->setChecked(true);
    Child<QScrollBar>(dialog, "ScrollTraslaX")->setValue(4);
    Child<QScrollBar>(dialog, "ScrollTraslaY")->setValue(3);
    Child<QScrollBar>(dialog, "ScrollAngolo")->setValue(455);
    Click(dialog, "BtnConferma");
  });
  form->Execute(&shown.view, &shown.clean);
  EXPECT_TRUE(test::SamePixels(test::FromBitmap(expected), shown.Pixels()));
  // Confirming stores the rotated pixels in clean as well, so later edits build on them.
  EXPECT_TRUE(test::SamePixels(test::FromBitmap(expected), test::FromBitmap(shown.clean)));

  form = CreateFormAmountRotazione();
  WhenModal([&](QWidget* dialog) {
    Child<QScrollBar>(dialog, "ScrollAngolo")->setValue(1800);
    Click(dialog, "BtnAnnulla");
  });
  EXPECT_EQ(form->Execute(&shown.view, &shown.clean), QDialog::Rejected);
  EXPECT_TRUE(test::SamePixels(test::FromBitmap(expected), shown.Pixels()));
}

// Keeps saved brushes inside a temporary user folder, and clears the folder setting after each
// test.
class BrushDialog : public ::testing::Test {
 protected:
  void SetUp() override { SetUserDataDir(user_.Path()); }
  void TearDown() override { SetUserDataDir(""); }
  // Answers the name prompt that the save button opens, then runs after.
  static void SaveAs(QWidget* dialog, const char* name) {
    // Armed before the click, because the save button opens the prompt modally and its handler
    // does not return until the prompt is closed.
    WhenModal([name](QWidget* prompt) {
      Child<QLineEdit>(prompt, "EditCampo")->setText(QString::fromUtf8(name));
      Click(prompt, "BtnConferma");
    });
    Click(dialog, "BtnSalva");
  }
  test::TempDir user_;
};

TEST_F(BrushDialog, ConfirmCopiesTheControlsIntoTheBrush) {
  TRawBrush brush;
  brush.Style = 0;
  brush.Width = 4;
  TFormBrush* form = CreateFormBrush();
  ASSERT_NE(form, nullptr);
  WhenModal([](QWidget* dialog) {
    auto* shape = Child<QComboBox>(dialog, "EditS_Forma");
    EXPECT_EQ(shape->currentText(), "Rettangolo");
    EXPECT_EQ(Child<TRxSpinEdit>(dialog, "EditS_Larghezza")->value(), 4);
    // Without the preview picture the preview is plain and still shows the brush.
    auto* preview = Child<TRawIMG>(dialog, "Preview");
    ASSERT_NE(preview->Bitmap(), nullptr);
    Child<TRxSpinEdit>(dialog, "EditS_Larghezza")->setValue(128);
    // Index 0 gives Style 1, while Style 0 showed "Rettangolo" above: the order of the list is not
    // the order of the style numbers.
    shape->setCurrentIndex(0);
    Click(dialog, "BtnConferma");
  });
  EXPECT_EQ(form->Execute(brush), QDialog::Accepted);
  EXPECT_EQ(brush.Width, 128);
  EXPECT_EQ(brush.Style, 1);
}

TEST_F(BrushDialog, SavingWritesTheUserBrushesOrSaysWhyNot) {
  TRawBrush brush;
  test::BoxRecorder boxes;
  TFormBrush* form = CreateFormBrush();
  WhenModal([](QWidget* dialog) {
    Child<TRxSpinEdit>(dialog, "EditS_Altezza")->setValue(9);
    SaveAs(dialog, "a=b");  // refused: the dialog stays open
    EXPECT_TRUE(dialog->isVisible());
    SaveAs(dialog, "Mio pennello");
  });
  // The successful save closes the dialog as accepted by itself; the confirm button is not
  // pressed.
  EXPECT_EQ(form->Execute(brush), QDialog::Accepted);
  EXPECT_EQ(brush.Height, 9);
  // The one box belongs to the refused name "a=b"; the save that worked shows none.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const TIniFile ini(user_.Path() + "Brushes/Custom.bru");
  EXPECT_EQ(ini.ReadInteger("Mio pennello", "Height", 0), 9);

  // A file that cannot be written: reported, not confirmed.
  std::filesystem::remove(user_.Path() + "Brushes/Custom.bru");
  // A directory in place of the file makes the save fail.
  std::filesystem::create_directories(user_.Path() + "Brushes/Custom.bru");
  form = CreateFormBrush();
  WhenModal([](QWidget* dialog) {
    SaveAs(dialog, "Perso");
    EXPECT_TRUE(dialog->isVisible());
    Click(dialog, "BtnAnnulla");
  });
  EXPECT_EQ(form->Execute(brush), QDialog::Rejected);
  // One box from the refused name earlier and one from this failed save, as the recorder keeps
  // counting across both runs.
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

}  // namespace
}  // namespace ravelo
