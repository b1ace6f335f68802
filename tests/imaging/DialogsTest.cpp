#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>

#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Fracture.h"
#include "imaging/Fractureform.h"
#include "imaging/Maschere.h"
#include "imaging/Maschereform.h"
#include "tests/foundation/BoxRecorder.h"
#include "tests/foundation/ModalDriver.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::Child;
using test::WhenModal;

void Click(QWidget* form, const char* button) { Child<QAbstractButton>(form, button)->click(); }

TEST(FractureDialog, ConfirmGivesTheSettingsCancelGivesNone) {
  TFormFracture* form = CreateFormFracture();
  ASSERT_NE(form, nullptr);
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
  EXPECT_EQ(changed->BorderColor, kNoBorderColor);
  EXPECT_EQ(changed->Shadow, 0);
  EXPECT_EQ(changed->ShadowBlur, 5);

  form = CreateFormFracture();
  WhenModal([](QWidget* dialog) { Click(dialog, "BtnAnnulla"); });
  EXPECT_EQ(form->Execute(), nullptr);
}

TEST(MaskDialog, ChoosesAndDeletesMasks) {
  test::TempDir user;
  SetUserDataDir(user.Path());
  const std::string folder = MaskFolder();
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
  EXPECT_EQ(form->Execute(), folder + "Uno.PNG");

  form = CreateFormMaschere();
  test::BoxRecorder boxes(kIdYes);
  WhenModal([](QWidget* dialog) {
    auto* list = Child<QListWidget>(dialog, "ListMaschere");
    list->setCurrentItem(list->findItems("due", Qt::MatchExactly).front());
    Click(dialog, "BtnElimina");
    EXPECT_EQ(list->count(), 1);
    Click(dialog, "BtnConferma");
  });
  EXPECT_EQ(form->Execute(), "");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Sicuri di voler eliminare l'oggetto selezionato?");
  EXPECT_FALSE(FileExists(folder + "due.png"));
  SetUserDataDir("");
}

}  // namespace
}  // namespace ravelo
