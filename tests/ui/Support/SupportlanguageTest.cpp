/*
 * Checks that a form's texts are replaced from a language file whose keys are made of form name,
 * component name and property, and that the same keys can be listed from a form. Also covered are
 * the fallback to English, the languages found in a folder and the texts of Qt's own dialogs.
 * Forms are built in code and given object names, because the keys depend on them. Translating a
 * form also changes what Translate and Qt's dialogs answer afterwards, so the order of calls
 * matters within a test.
 */
#include "ui/Support/Supportlanguage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "controls/FlatPanel.h"
#include "controls/HintBox.h"
#include "foundation/Support/Supportfiles.h"
#include "tests/foundation/Support/LanguageTest.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

using LanguageTest = LanguageFixture<test::BoxRecorder>;

// A label of a class of its own: the translation leaves it alone.
class TMyLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;
};

// A line edit of a class of its own: translated like any line edit.
class TMyEdit : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;
};

TEST_F(LanguageTest, TranslatesAFormByComponentClass) {
  QDialog form;
  form.setObjectName("FormX");
  form.setWindowTitle("Titolo");
  auto* label = new QLabel("Etichetta", &form);
  label->setObjectName("Lbl");
  auto* own = new TMyLabel("Mia", &form);
  own->setObjectName("LblMia");
  auto* button = new QPushButton("Conferma", &form);
  button->setObjectName("BtnConferma");
  auto* combo = new QComboBox(&form);
  combo->setObjectName("Combo");
  combo->addItems({"uno", "due"});
  auto* hint = new THintBox(&form);
  hint->setObjectName("HintBox");
  auto* edit = new TMyEdit("testo", &form);
  edit->setObjectName("Edit");
  auto* group = new QGroupBox("Gruppo", &form);
  group->setObjectName("Grp");
  auto* panel = new TFlatPanel(&form);
  panel->setObjectName("Pnl");
  panel->SetCaption("Pannello");
  auto* list = new QTreeWidget(&form);
  list->setObjectName("Lista");
  list->setHeaderLabels({"A", "B", "C"});
  auto* tabs = new QTabWidget(&form);
  auto* page = new QWidget;
  page->setObjectName("Pagina");
  tabs->addTab(page, "Pagina");
  auto* menu = new QMenu(&form);
  auto* item = menu->addAction("Voce");
  // The form owns the item while the menu merely shows it.
  item->setParent(&form);
  item->setObjectName("PopVoce");

  // The byte A7 separates lines within a value, as a language file has one line for each key. A
  // hex escape in C++ takes in every hex digit that follows, so a text beginning with a digit or a
  // letter from A to F cannot come straight after it in the same literal. The key for the button
  // is in lower case on purpose: keys match whatever their case.
  const std::string path = Lng(
      "FormX.FormX.Caption=Form title\r\n"
      "FormX.FormX.Hint=Form hint\r\n"
      "FormX.Lbl.Caption=Line one\xA7Line two\xA7\r\n"
      "FormX.Lbl.Hint=Label hint\r\n"
      "FormX.LblMia.Caption=Never\r\n"
      "formx.btnconferma.caption=Confirm\r\n"
      "FormX.BtnConferma.Hint=\r\n"
      "FormX.Combo.Items=one\xA7\xA7three\r\n"
      "FormX.HintBox.Lines=<B>Bold</B>\xA7second  \r\n"
      "FormX.Edit.Caption=text\r\n"
      "FormX.Grp.Caption=Group\r\n"
      "FormX.Pnl.Caption=Panel\r\n"
      "FormX.Lista.Col_2.Caption=Third\r\n"
      "FormX.Pagina.Caption=Page\r\n"
      "FormX.PopVoce.Caption=Item\r\n");
  ASSERT_TRUE(TranslateFormFromFile(&form, path));
  EXPECT_EQ(form.windowTitle(), "Form title");
  EXPECT_EQ(form.toolTip(), "Form hint");
  // A separator at the very end adds no empty third line.
  EXPECT_EQ(label->text(), "Line one\nLine two");
  EXPECT_EQ(label->toolTip(), "Label hint");
  EXPECT_EQ(own->text(), "Mia");
  EXPECT_EQ(button->text(), "Confirm");
  EXPECT_EQ(button->toolTip(), "");  // an empty value leaves the property as it was
  // The items are replaced as a whole, so two become three, and the empty one between two
  // separators keeps its place; dropping it would shift the indexes of those after it.
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(1), "");
  EXPECT_EQ(combo->itemText(2), "three");
  // Spaces at the end of a line are dropped, while the markup is kept as it is.
  EXPECT_EQ(hint->Lines(), (QStringList{"<B>Bold</B>", "second"}));
  EXPECT_EQ(edit->text(), "text");
  EXPECT_EQ(group->title(), "Group");
  EXPECT_EQ(panel->Caption(), "Panel");
  // Columns are counted from 0, so Col_2 is the third; columns without a line in the file keep
  // their header.
  EXPECT_EQ(list->headerItem()->text(2), "Third");
  EXPECT_EQ(list->headerItem()->text(1), "B");
  // A tab has no object name of its own, so its text is found under the name of its page.
  EXPECT_EQ(tabs->tabText(0), "Page");
  EXPECT_EQ(item->text(), "Item");
}

TEST_F(LanguageTest, ListsTheTextsTheTranslationLooksUp) {
  QDialog form;
  form.setObjectName("FormX");
  form.setWindowTitle("Titolo");
  auto* label = new QLabel("Etichetta", &form);
  label->setObjectName("Lbl");
  label->setToolTip("Suggerimento");
  // Its class is not translated, so it must not appear in the list below.
  new TMyLabel("Mia", &form);
  auto* combo = new QComboBox(&form);
  combo->setObjectName("Combo");
  combo->addItems({"uno", "due"});
  auto* list = new QTreeWidget(&form);
  list->setObjectName("Lista");
  list->setHeaderLabels({"A", "B"});
  // When no tool tip is set, Qt answers with the text without its dots; the list must see through
  // that and give an empty hint, not "Voce".
  auto* item = new QAction("Voce...", &form);  // its tool tip is only its text
  item->setObjectName("PopVoce");

  std::vector<std::pair<std::string, std::string>> texts;
  for (const TFormText& t : ListFormTexts(&form)) texts.emplace_back(t.key, t.text);
  // The order is compared too: the form first, then its components. Empty texts are listed because
  // the translation looks up their keys all the same, and combo items are joined by line breaks.
  EXPECT_EQ(texts, (std::vector<std::pair<std::string, std::string>>{{"FormX.FormX.Caption", "Titolo"},
                                                                     {"FormX.FormX.Hint", ""},
                                                                     {"FormX.Lbl.Hint", "Suggerimento"},
                                                                     {"FormX.Lbl.Caption", "Etichetta"},
                                                                     {"FormX.Combo.Hint", ""},
                                                                     {"FormX.Combo.Items", "uno\ndue"},
                                                                     {"FormX.Lista.Col_0.Caption", "A"},
                                                                     {"FormX.Lista.Col_1.Caption", "B"},
                                                                     {"FormX.PopVoce.Caption", "Voce..."},
                                                                     {"FormX.PopVoce.Hint", ""}}));
}

TEST_F(LanguageTest, MissingFilesShowOneBoxAndFallBackToEnglish) {
  QDialog form;
  form.setObjectName("FormX");
  // A file asked for by its path must exist: this returns false and shows the box, unlike the call
  // by language name below.
  EXPECT_FALSE(TranslateFormFromFile(&form, dir_.Path() + "none.lng"));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "Language file not found.\nUsing default language.");
  EXPECT_EQ(boxes_.boxes[0].caption, "Error!");
  EXPECT_EQ(boxes_.boxes[0].flags, kMbError);

  // The test program's Langs folder holds English.lng only.
  boxes_.boxes.clear();
  // There is no such language, so the form and the messages take the English texts, without a box.
  TranslateForm(&form, "Klingon");
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(Translate("Messages.Saluto", "Ciao"), "Hello");
  EXPECT_EQ(form.windowTitle(), "Form in English");
  // A missing message file is passed over in silence and the English messages still answer.
  LoadMessages(dir_.Path() + "none.lng");
  EXPECT_EQ(Translate("Messages.Saluto", "Ciao"), "Hello");
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(LanguageTest, LanguagesAreTheFilesOfTheFolder) {
  EXPECT_TRUE(ListLanguageFiles(dir_.Path() + "Empty/").Empty());
  EXPECT_FALSE(DirectoryExists(dir_.Path() + "Empty")) << "a folder is only read";
  dir_.Write("L/English.lng", "");
  // The extension counts in either case and is left out of the name, while the text file is not a
  // language.
  dir_.Write("L/Italiano.LNG", "");
  dir_.Write("L/notes.txt", "");
  auto names = ListLanguageFiles(dir_.Path() + "L/").Texts();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"English", "Italiano"}));
  QMenu menu;
  std::string picked;
  FillLanguageMenu(&menu, dir_.Path() + "L/", [&](QAction* a) { picked = a->text().toStdString(); });
  ASSERT_EQ(menu.actions().size(), 2);
  menu.actions()[0]->trigger();
  // Only the arrival of a name is checked, since this test does not fix which language comes
  // first.
  EXPECT_FALSE(picked.empty());
}

// Qt's own dialogs speak the language a form was last translated into, and change with it.
TEST_F(LanguageTest, QtDialogsFollowTheLanguage) {
  // The order of the cases matters: each one needs the other language than the case before it, so
  // a translation left over from the last round would show. The unknown language comes after
  // Italian to prove that the fallback really goes back to English.
  const struct {
    const char* language;
    const char* lookIn;
    const char* colourTitle;
  } cases[] = {{"Italiano", "Cerca in:", "Seleziona colore"},
               {"English", "Look in:", "Select Color"},
               {"Italian", "Cerca in:", "Seleziona colore"},
               {"Klingon", "Look in:", "Select Color"}};
  QDialog form;
  form.setObjectName("FormX");
  for (const auto& c : cases) {
    TranslateForm(&form, c.language);
    // Both dialogs are made anew after the switch, so they take their texts from the language just
    // set.
    QFileDialog files(nullptr);
    // The label looked up next belongs to Qt's own file dialog; a native one would not have it.
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text().toStdString(), c.lookIn)
        << c.language << " (Qt's translations come with the package qt6-translations-l10n)";
    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    EXPECT_EQ(colours.windowTitle().toStdString(), c.colourTitle) << c.language;
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

}  // namespace
}  // namespace ravelo

#include "SupportlanguageTest.moc"
