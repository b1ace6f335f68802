/*
 * Exercises helpers shared by the forms: enabling whole panels, shading colours, keeping window
 * places in the settings file, building and copying menus, and finding button pictures. The
 * settings tests work on real files in a temporary folder and record message boxes instead of
 * showing them, so the number of boxes can be checked. The menu tests share a fixture whose widget
 * owns the menus and items. The picture tests write into the program's own pics folder and remove
 * their files again, but loaded pictures stay cached for the rest of the process.
 */
#include "ui/Support/Supportform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QAction>
#include <QPushButton>
#include <sys/stat.h>
#include <unistd.h>

#include "controls/Colors.h"
#include "controls/FormPlacement.h"
#include "controls/PngButton.h"
#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Exception.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/SystemError.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

TEST(EnableControls, ReachesNestedControls) {
  QWidget panel;
  auto* inner = new QWidget(&panel);
  auto* button = new QPushButton(inner);
  EnableControls(&panel, false);
  EXPECT_FALSE(panel.isEnabled());
  EXPECT_FALSE(inner->isEnabled());
  EXPECT_FALSE(button->isEnabled());
  EnableControls(&panel, true);
  EXPECT_TRUE(button->isEnabled());
  // The nested controls go too, so inner and button must not be used after this call.
  DestroyChildControls(&panel, false);
  EXPECT_TRUE(panel.findChildren<QWidget*>().isEmpty());
}

TEST(LookColors, LightenAndDarkenClampEachByte) {
  EXPECT_EQ(LightenColorBy(0xFFFFFF, 40), 0xFFFFFF);
  // 20 is 0x14, added to each byte by itself: 01 becomes 15, 10 becomes 24, and F0 would become
  // 104, so it stops at FF without carrying into its neighbour.
  EXPECT_EQ(LightenColorBy(0x0110F0, 20), 0x1524FF);
  EXPECT_EQ(LightenColorBy(0x7F000000, 0), 0);  // the top byte is dropped
  EXPECT_EQ(DarkenColorBy(0x000000, 40), 0x000000);
  // BB, AE and 84 less 0x14 each give A7, 9A and 70.
  EXPECT_EQ(DarkenColorBy(0xBBAE84, 20), 0xA79A70);
  // A system colour is an index above a base and not an RGB value, so it has to be resolved before
  // its bytes are shaded; an amount of 0 shows the resolved colour unchanged.
  const int face = ColorToRGB(kSystemColorBase + 15);
  EXPECT_EQ(DarkenColorBy(kSystemColorBase + 15, 0), face);
}

TEST(BindFormPlacement, SectionIsTheNameBeforeItsUnderscore) {
  test::TempDir dir;
  TConfigurazione config(dir.Path(), "Ravelo", TConfigurazione::kModeIni, "", dir.Path() + "none.tpl");
  // Both names lead to the same section, so numbered instances of a window share one remembered
  // place.
  for (const auto& [name, section] : std::vector<std::pair<QString, std::string>>{
           {"FormMailTo", "FormMailTo"}, {"FormMailTo_1", "FormMailTo"}}) {
    QWidget form;
    form.setObjectName(name);
    // Declared after the form it is given, so it is destroyed first, while the form still exists.
    TFormPlacement placement(&form);
    BindFormPlacement(&config, &placement, &form);
    EXPECT_EQ(placement.IniSection, section);
    EXPECT_EQ(placement.IniFileName, config.GetIniFileName());
    EXPECT_FALSE(placement.UseRegistry);
    form.resize(300, 200);
    EXPECT_TRUE(placement.SaveFormPlacement());
  }
  EXPECT_EQ(config.ReadInteger("FormMailTo", "Width", 0), 300);
}

// A settings file that refuses a window's place is named with the reason once, however often
// windows hide while it refuses, and is left as it was; once a save is taken again, a later
// refusal is named again.
TEST(BindFormPlacement, ARefusedSaveIsNamedOnceWithTheReason) {
  test::TempDir dir;
  TConfigurazione config(dir.Path(), "Ravelo", TConfigurazione::kModeIni, "", dir.Path() + "none.tpl");
  // Writes the settings file once, so that there is a file to make read-only and contents to
  // compare with afterwards.
  ASSERT_TRUE(config.WriteString("Altro", "Chiave", "valore"));
  const std::string ini = config.GetIniFileName();
  const std::string before = dir.Read("Ravelo.ini");
  test::BoundByFilePermissions bound;
  // A superuser can write to a read-only file, and then no save would be refused; the test stops
  // here if permissions do not bind the process.
  ASSERT_TRUE(bound.Binding());
  test::BoxRecorder boxes;
  QWidget form;
  form.setObjectName("FormX");
  TFormPlacement placement(&form);
  BindFormPlacement(&config, &placement, &form);
  ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
  // Hiding the window saves its place, so two rounds give two refusals and the explicit save below
  // a third, all with a single box.
  for (int i = 0; i < 2; ++i) {
    form.show();
    form.hide();
  }
  EXPECT_FALSE(placement.SaveFormPlacement());
  ASSERT_EQ(boxes.boxes.size(), 1u) << "the refusal was not named, or named more than once";
  // The box must give the file's full path followed by the system's own reason in brackets.
  EXPECT_NE(boxes.boxes[0].text.find(ini + " (" + SystemErrorText(EACCES) + ")"), std::string::npos)
      << boxes.boxes[0].text;
  EXPECT_EQ(dir.Read("Ravelo.ini"), before);

  ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
  EXPECT_TRUE(placement.SaveFormPlacement());
  ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
  EXPECT_FALSE(placement.SaveFormPlacement());
  EXPECT_EQ(boxes.boxes.size(), 2u);
  // The file is writable again and the save taken, so nothing is being refused when the placement
  // and the form are destroyed.
  ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
  EXPECT_TRUE(placement.SaveFormPlacement());
}

// A settings file whose folder could not be made was named at start with that folder: its
// refusals are not told again at every window's close.
TEST(BindFormPlacement, ASettingsFileWithoutItsFolderIsNotNamedAgain) {
  test::TempDir dir;
  TConfigurazione config(dir.Path() + "Config/", "Ravelo", TConfigurazione::kModeIni, "", dir.Path() + "none.tpl");
  // Removing the folder once the settings object exists leaves it as if the folder could not be
  // made.
  std::filesystem::remove_all(dir.Path() + "Config/");
  test::BoxRecorder boxes;
  QWidget form;
  form.setObjectName("FormX");
  TFormPlacement placement(&form);
  BindFormPlacement(&config, &placement, &form);
  EXPECT_FALSE(placement.SaveFormPlacement());
  // The streamed text is evaluated only when the check fails, that is when there is a box to
  // index.
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

// Builds menus that belong to one widget, so whatever a test leaves behind is deleted with the
// fixture. Items are captioned by number, which lets a test tell from the captions which of them
// remain and in what order.
class MenuTest : public ::testing::Test {
 protected:
  QMenu* Menu(const char* name, int items) {
    auto* menu = new QMenu(&owner_);
    menu->setObjectName(name);
    for (int i = 0; i < items; ++i)
      CreateMenuItem(&owner_, menu, "", "Item " + std::to_string(i), nullptr, i, -1);
    return menu;
  }
  static QStringList Captions(QMenu* menu) {
    QStringList c;
    for (QAction* a : menu->actions()) c << a->text();
    return c;
  }
  QWidget owner_;
};

TEST_F(MenuTest, DeleteFromTheEndOrKeepTheLast) {
  QMenu* menu = Menu("M", 5);
  // The number is how many items to keep, not how many to delete: of five, the first two remain,
  // or the last two when the flag is true.
  DeleteMenuItems(menu, 2, false);
  EXPECT_EQ(Captions(menu), (QStringList{"Item 0", "Item 1"}));
  menu = Menu("N", 5);
  DeleteMenuItems(menu, 2, true);
  EXPECT_EQ(Captions(menu), (QStringList{"Item 3", "Item 4"}));
  ClearMenu(menu);
  EXPECT_TRUE(menu->actions().isEmpty());
}

// Both ways a sub-menu is made: its own item (addMenu) and an item that merely shows it.
TEST_F(MenuTest, ClearingAMenuDeletesItsSubMenusWithEverythingInThem) {
  QMenu* menu = Menu("Top", 1);
  // The pointers are QPointers because the objects are deleted behind the test's back; a plain
  // pointer could not show it.
  QPointer<QMenu> own = menu->addMenu("Own");
  QPointer<QAction> nested = own->addMenu("Nested")->addAction("Deep");
  auto* lent = new QMenu(&owner_);
  QPointer<QAction> lentItem = menu->addAction("Lent");
  // An action does not own a menu set on it, and this one is a child of the widget, so it would
  // outlive its item unless ClearMenu deleted it explicitly.
  lentItem->setMenu(lent);
  QPointer<QMenu> lentMenu = lent;
  ClearMenu(menu);
  EXPECT_TRUE(menu->actions().isEmpty());
  EXPECT_TRUE(own.isNull());
  EXPECT_TRUE(nested.isNull());
  EXPECT_TRUE(lentItem.isNull());
  EXPECT_TRUE(lentMenu.isNull());
}

TEST_F(MenuTest, ItemsAndCopies) {
  QMenu* source = Menu("Src", 0);
  int clicked = -1;
  // The handler is given the action that was triggered, so one handler can serve an item and its
  // copies and tell them apart by Tag.
  CreateMenuItem(&owner_, source, "", "Uno", [&](QAction* a) { clicked = static_cast<TMenuItem*>(a)->Tag; }, 1, -1);
  TMenuItem* hidden = CreateMenuItem(&owner_, source, "", "Due", nullptr, 2, -1);
  hidden->setVisible(false);
  // Position 0 puts it before the two items already there, so the order is Zero, Uno, Due.
  TMenuItem* first = CreateMenuItem(&owner_, source, "PopPrimo", "Zero", nullptr, 0, 0);
  EXPECT_EQ(source->actions().first(), first);
  // An object name can be used only once under an owner; the second use throws instead of making
  // an item that a search by name would confuse with the first.
  EXPECT_THROW(CreateMenuItem(&owner_, source, "PopPrimo", "x", nullptr, 0, -1), Exception);

  QMenu* copy = Menu("PopCopia", 0);
  // 100 is added to each Tag, so the copy of the item with Tag 1 has 101. A named item's copy is
  // called by the target menu's name followed by its own, and an unnamed one gets a number
  // instead; hidden items are copied and stay hidden.
  CopyMenuItems(&owner_, copy, source, false, 100);
  ASSERT_EQ(copy->actions().size(), 3);
  EXPECT_EQ(copy->actions()[0]->objectName(), "PopCopiaPopPrimo");
  EXPECT_EQ(copy->actions()[1]->objectName(), "PopCopia1");
  EXPECT_EQ(copy->actions()[2]->objectName(), "PopCopia2");
  EXPECT_FALSE(copy->actions()[2]->isVisible());
  copy->actions()[1]->trigger();
  EXPECT_EQ(clicked, 101);
  EXPECT_EQ(static_cast<TMenuItem*>(copy->actions()[1])->Tag, 101);

  first->setText("Nought");
  EXPECT_EQ(copy->actions()[0]->text(), "Nought");
  // A copy follows its original's text, so the link must end with the copy: the change below would
  // otherwise reach a deleted item.
  delete copy->actions()[0];
  first->setText("Null");
}

// The copies come back by their originals, down to the items of a sub-menu, so that a caller
// holds each copy without looking it up by name.
TEST_F(MenuTest, CopiesComeBackByTheItemTheyCopy) {
  QMenu* source = Menu("Src", 0);
  TMenuItem* top = CreateMenuItem(&owner_, source, "PopTop", "Top", nullptr, 0, -1);
  QMenu* sub = source->addMenu("Sub");
  sub->menuAction()->setObjectName("PopSub");
  TMenuItem* deep = CreateMenuItem(&owner_, sub, "PopDeep", "Deep", nullptr, 0, -1);

  QMenu* copy = Menu("PopCopia", 0);
  const auto copies = CopyMenuItemsEx(&owner_, copy, source, false, 0, "PopMulti_");
  // Three entries against two items at the top level: the sub-menu's own action and the item
  // inside it each count.
  ASSERT_EQ(copies.size(), 3u);
  ASSERT_EQ(copy->actions().size(), 2);
  EXPECT_EQ(copies.at(top), copy->actions()[0]);
  EXPECT_EQ(copies.at(sub->menuAction()), copy->actions()[1]);
  QMenu* subCopy = copy->actions()[1]->menu();
  ASSERT_NE(subCopy, nullptr);
  ASSERT_EQ(subCopy->actions().size(), 1);
  EXPECT_EQ(copies.at(deep), subCopy->actions()[0]);
  // The given prefix takes the place of the menu's name, and each sub-menu adds the name of its
  // action: PopMulti_, then PopSub, then PopDeep.
  EXPECT_EQ(copies.at(deep)->objectName(), "PopMulti_PopSubPopDeep");
}

TEST_F(MenuTest, FillFromFiles) {
  test::TempDir dir;
  dir.Write("Templates/Uno.scl", "");
  dir.Write("Templates/Due.scl", "");
  dir.Write("Templates/altro.txt", "");
  dir.Write("Templates/Cartella.scl/Dentro.scl", "");  // a folder named like the files is none
  // Starts with two items, to show that filling a menu first removes what it held.
  QMenu* menu = Menu("M", 2);
  FillMenuFromFiles(menu, dir.Path() + "Templates/*.scl", 7, nullptr);
  QStringList captions = Captions(menu);
  // The order in which a folder lists its files is not fixed, so the captions are sorted before
  // they are compared.
  captions.sort();
  EXPECT_EQ(captions, (QStringList{"Due", "Uno"}));
  EXPECT_EQ(static_cast<TMenuItem*>(menu->actions()[0])->Tag, 7);
  // A folder that does not exist is created and leaves the menu empty.
  FillMenuFromFiles(menu, dir.Path() + "New/*.scl", 7, nullptr);
  EXPECT_TRUE(menu->actions().isEmpty());
  EXPECT_TRUE(DirectoryExists(dir.Path() + "New"));
}

// Pictures come from the test program's "pics" folder, under names of this process only.
TEST(ButtonGlyphs, LoadedOnceFromThePicsFolder) {
  const std::string name = "TestGlyph" + std::to_string(::getpid());
  const std::string pics = GetAppSubFolder("pics");
  std::filesystem::create_directories(pics);
  QImage png(8, 8, QImage::Format_ARGB32);
  png.fill(Qt::red);
  ASSERT_TRUE(png.save(QString::fromStdString(pics + name + ".png")));
  ASSERT_TRUE(png.save(QString::fromStdString(pics + name + "_Down.png")));
  // Two glyphs side by side in 16 x 8, so a button must show a picture of 8 x 8.
  QImage bmp(16, 8, QImage::Format_RGB32);
  bmp.fill(Qt::blue);
  ASSERT_TRUE(bmp.save(QString::fromStdString(pics + name + ".bmp")));

  TPNGButton pngButton;
  SetButtonGlyph(&pngButton, name, 2);
  EXPECT_FALSE(pngButton.ImageNormal().isNull());
  EXPECT_TRUE(pngButton.ImageOver().isNull());  // no "_Over" picture
  EXPECT_FALSE(pngButton.ImageDown().isNull());
  QPushButton button;
  SetButtonGlyph(&button, name, 2);
  EXPECT_FALSE(button.icon().isNull());
  EXPECT_EQ(button.icon().availableSizes().first(), QSize(8, 8));  // one of two glyphs

  // With the files gone, only what was loaded above can answer the two calls that follow.
  for (const char* suffix : {".png", "_Down.png", ".bmp"}) ::unlink((pics + name + suffix).c_str());
  EXPECT_FALSE(GetGlyphBitmap(name, false).isNull());  // from the cache
  EXPECT_FALSE(GetPngImage(name).isNull());
  QPushButton missing;
  SetButtonGlyph(&missing, name + "Missing", 2);
  EXPECT_TRUE(missing.icon().isNull());
}

// A button takes its picture in the format that is there: a push button a PNG picture whole, a
// picture button the first glyph of a bitmap; a picture in neither format is noted.
TEST(ButtonGlyphs, FoundInEitherFormat) {
  const std::string name = "TestEither" + std::to_string(::getpid());
  const std::string pics = GetAppSubFolder("pics");
  std::filesystem::create_directories(pics);
  QImage png(12, 10, QImage::Format_ARGB32);
  png.fill(Qt::red);
  ASSERT_TRUE(png.save(QString::fromStdString(pics + name + "Png.png")));
  QImage bmp(20, 10, QImage::Format_RGB32);  // two glyphs of 10 x 10: normal, then disabled
  bmp.fill(Qt::blue);
  ASSERT_TRUE(bmp.save(QString::fromStdString(pics + name + "Bmp.bmp")));

  QPushButton push;
  // The glyph count of 2 applies to bitmaps only; splitting this PNG would give a width of 6.
  SetButtonGlyph(&push, name + "Png", 2);
  ASSERT_FALSE(push.icon().isNull()) << "a push button with only a PNG picture";
  EXPECT_EQ(push.icon().availableSizes().first(), QSize(12, 10)) << "a PNG picture is one glyph";
  TPNGButton picture;
  SetButtonGlyph(&picture, name + "Bmp", 2);
  ASSERT_FALSE(picture.ImageNormal().isNull()) << "a picture button with only a bitmap";
  EXPECT_EQ(picture.ImageNormal().size(), QSize(10, 10));
  QAction action;
  SetToolGlyph(&action, name + "Png");
  EXPECT_FALSE(action.icon().isNull());

  TPNGButton none;
  SetButtonGlyph(&none, name + "None", 2);
  EXPECT_TRUE(none.ImageNormal().isNull());
  // The list covers the whole process and may hold names from other tests, so each name is looked
  // up and the list is not compared as a whole.
  const std::vector<std::string> missing = MissingButtonPictures();
  const auto noted = [&missing](const std::string& picture) {
    return std::find(missing.begin(), missing.end(), picture) != missing.end();
  };
  EXPECT_TRUE(noted(name + "None"));
  EXPECT_FALSE(noted(name + "Png"));
  EXPECT_FALSE(noted(name + "Bmp"));
  for (const char* file : {"Png.png", "Bmp.bmp"}) ::unlink((pics + name + file).c_str());
}

}  // namespace
}  // namespace ravelo
