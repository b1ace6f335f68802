#include "foundation/Support/Supportlanguage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLocale>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "controls/FlatPanel.h"
#include "controls/HintBox.h"
#include "foundation/Support/Supportfiles.h"
#include "tests/foundation/BoxRecorder.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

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

class LanguageTest : public ::testing::Test {
 protected:
  ~LanguageTest() override { FreeMessages(); }
  // Writes a language file; text is Windows-1252 bytes.
  std::string Lng(const std::string& bytes) { return dir_.Write("Langs/Test.lng", bytes); }

  test::TempDir dir_;
  test::BoxRecorder boxes_;
};

TEST_F(LanguageTest, MessageLookupRules) {
  LoadMessages(Lng(
      "*Messages.Uno=first\r\n"
      "*messages.UNO=second\n"
      "*Messages.Vuoto=\r"
      "*Messages.Uguale=a=b = c\r\n"
      "*Messages.Spazio =blank before\r\n"
      "Messages.Senza=not a message line\r\n"
      "*Messages.Nessun uguale\r\n"
      "*Messages.Dopo=after NUL\0*Messages.Oltre=never read\r\n"));
  struct Case {
    const char* key;
    const char* expected;
  } cases[] = {
      {"MESSAGES.uno", "first"},             // without case; the first line wins
      {"Messages.Vuoto", "<default>"},       // an empty value is missing
      {"Messages.Uguale", "a=b = c"},        // everything after the first "=", untrimmed
      {"Messages.Spazio", "<default>"},      // the blank belongs to the name
      {"Messages.Spazio ", "blank before"},
      {"Messages.Senza", "<default>"},       // form lines are not messages
      {"Messages.Nessun uguale", "<default>"},
      {"Messages.Dopo", "after NUL"},
      {"Messages.Oltre", "<default>"},       // the file ends at its NUL byte
  };
  for (const auto& c : cases) EXPECT_EQ(Translate(c.key, "<default>"), c.expected) << c.key;
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(LanguageTest, FileWithAByteOrderMarkIsReadAsUtf8) {
  const std::string cyrillic = "/home/\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD/\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xBA\xD0\xB8/";
  const std::string cjk = "/home/\xE5\xB1\xB1\xE7\x94\xB0/\xE5\x9B\xBE\xE7\x89\x87/";
  LoadMessages(Lng("\xEF\xBB\xBF*Messages.Uno=" + cyrillic + "\r\n*Messages.Due=" + cjk + " \xC2\xA7 x\r\n"));
  EXPECT_EQ(Translate("Messages.Uno", ""), cyrillic);
  EXPECT_EQ(SplitAtSectionSign(Translate("Messages.Due", ""), true), (std::vector<std::string>{cjk + " ", "x"}));
  LoadMessages(Lng("*Messages.Uno=caf\xE9 \xA7\r\n"));
  EXPECT_EQ(Translate("Messages.Uno", ""), "caf\xC3\xA9 \xC2\xA7");
}

TEST_F(LanguageTest, NoTableGivesDefaults) {
  FreeMessages();
  EXPECT_EQ(Translate("Messages.Saluto", "Ciao"), "Ciao");
}

TEST_F(LanguageTest, TranslateFormatFillsInAscendingOrder) {
  LoadMessages(Lng("*Messages.Due={0} e {1}\r\n"));
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"a", "b"}, "a e b"},
      {{"{1}", "b"}, "b e b"},        // argument 0 holds placeholder 1: filled in its turn
      {{}, "{0} e {1}"},              // no arguments: the placeholders stay
      {{"{0}{0}", "x"}, "{0}{0} e x"},  // an argument holding its own placeholder ends
      {{"a"}, "a e {1}"},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateFormat("Messages.Due", "", c.args), c.expected);
  EXPECT_EQ(TranslateFormat("Messages.Manca", "{0}!", {"x"}), "x!");
}

TEST_F(LanguageTest, SectionSignSplitsValues) {
  EXPECT_EQ(SplitAtSectionSign("a\xC2\xA7" "b", false), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitAtSectionSign("a\xC2\xA7", false), (std::vector<std::string>{"a"}));
  EXPECT_EQ(SplitAtSectionSign("a\xC2\xA7\xC2\xA7" "b", false), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitAtSectionSign("a \xC2\xA7 b ", true), (std::vector<std::string>{"a ", "b"}));
  EXPECT_TRUE(SplitAtSectionSign("", false).empty());
}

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
  item->setParent(&form);
  item->setObjectName("PopVoce");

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
  EXPECT_EQ(label->text(), "Line one\nLine two");
  EXPECT_EQ(label->toolTip(), "Label hint");
  EXPECT_EQ(own->text(), "Mia");
  EXPECT_EQ(button->text(), "Confirm");
  EXPECT_EQ(button->toolTip(), "");  // an empty value leaves the property as it was
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(1), "");
  EXPECT_EQ(combo->itemText(2), "three");
  EXPECT_EQ(hint->Lines(), (QStringList{"<B>Bold</B>", "second"}));
  EXPECT_EQ(edit->text(), "text");
  EXPECT_EQ(group->title(), "Group");
  EXPECT_EQ(panel->Caption(), "Panel");
  EXPECT_EQ(list->headerItem()->text(2), "Third");
  EXPECT_EQ(list->headerItem()->text(1), "B");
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
  new TMyLabel("Mia", &form);
  auto* combo = new QComboBox(&form);
  combo->setObjectName("Combo");
  combo->addItems({"uno", "due"});
  auto* list = new QTreeWidget(&form);
  list->setObjectName("Lista");
  list->setHeaderLabels({"A", "B"});
  auto* item = new QAction("Voce...", &form);  // its tool tip is only its text
  item->setObjectName("PopVoce");

  std::vector<std::pair<std::string, std::string>> texts;
  for (const TFormText& t : ListFormTexts(&form)) texts.emplace_back(t.key, t.text);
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
  EXPECT_FALSE(TranslateFormFromFile(&form, dir_.Path() + "none.lng"));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "Language file not found.\nUsing default language.");
  EXPECT_EQ(boxes_.boxes[0].caption, "Error!");
  EXPECT_EQ(boxes_.boxes[0].flags, kMbError);

  // The test program's Langs folder holds English.lng only.
  boxes_.boxes.clear();
  TranslateForm(&form, "Klingon");
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(Translate("Messages.Saluto", "Ciao"), "Hello");
  EXPECT_EQ(form.windowTitle(), "Form in English");
  LoadMessages(dir_.Path() + "none.lng");
  EXPECT_EQ(Translate("Messages.Saluto", "Ciao"), "Hello");
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(LanguageTest, LanguagesAreTheFilesOfTheFolder) {
  EXPECT_TRUE(ListLanguageFiles(dir_.Path() + "Empty/").Empty());
  EXPECT_FALSE(DirectoryExists(dir_.Path() + "Empty")) << "a folder is only read";
  dir_.Write("L/English.lng", "");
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
  EXPECT_FALSE(picked.empty());
}

TEST(LanguageLocale, LanguagesAreKnownByTheirOwnOrEnglishNames) {
  const struct {
    const char* name;
    QLocale::Language language;
  } cases[] = {{"Italiano", QLocale::Italian}, {"italian", QLocale::Italian}, {"Deutsch", QLocale::German},
               {"English", QLocale::English},  {"../Langs/Italiano", QLocale::Italian},
               {"Klingon", QLocale::C},         {"", QLocale::C}};
  for (const auto& c : cases) EXPECT_EQ(LanguageLocale(c.name).language(), c.language) << c.name;
}

// Qt's own dialogs speak the language a form was last translated into, and change with it.
TEST_F(LanguageTest, QtDialogsFollowTheLanguage) {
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
    QFileDialog files(nullptr);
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

TEST_F(LanguageTest, LookupsOnOtherThreadsSurviveReloads) {
  const std::string a = Lng("*Messages.K=A\r\n");
  const std::string b = dir_.Write("Langs/B.lng", "*Messages.K=B\r\n");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!stop) {
      const std::string v = Translate("Messages.K", "-");
      if (v != "A" && v != "B" && v != "-") ++bad;
    }
  });
  for (int i = 0; i < 300; ++i) {
    LoadMessages(i % 2 ? a : b);
    if (i % 50 == 0) FreeMessages();
  }
  stop = true;
  reader.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace ravelo

#include "SupportlanguageTest.moc"
