/*
 * Drives the settings dialog as a user would, from a template through its editors to the ini file,
 * and checks what is shown, stored or refused. A typical test builds a TConfigurazione over a
 * temporary folder, stores starting values, and calls Run, which hands the open dialog to a lambda
 * that edits fields, changes page and presses a button. Assertions on the file follow once the
 * dialog has closed: result 1 means confirmed, 2 means cancelled, closed or rejected. Message
 * boxes are collected in boxes_, which tells a refusal from a silent pass. ProgramSettings is a
 * global shared by all tests, so a test that sets it for its own purpose should put the defaults
 * back.
 */
#include "ui/Impostazioni.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstdio>

#include "controls/ButtonEdit.h"
#include "controls/UpDownEdit.h"
#include "foundation/AtomicFile.h"
#include "foundation/DateTime.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "tests/support/EventPump.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/TempDir.h"
#include "tests/support/Typing.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/LanguageCheck.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

using test::Child;

// Read from the source tree, not from a copy, so the tests that use it check the template and its
// keys exactly as they are kept there.
const std::string kShippedTemplate = std::string(RAVELO_SOURCE_DIR) + "/data/Config/Settings.tpl";

// One key of every field type, and a section of three keys.
constexpr const char* kTypesTemplate =
    "[Tipi]\r\n"
    "Intero=FieldType=INT\r\n"
    "Reale=FieldType=FLOAT\r\n"
    "Testo=FieldType=STRING,FieldWidth=150\r\n"
    "Password=FieldType=CRYPTEDSTRING\r\n"
    "Flag=FieldType=BOOL\r\n"
    "Ora=FieldType=TIME\r\n"
    "Data=FieldType=DATE\r\n"
    "DataOra=FieldType=DATETIME\r\n"
    "Cartella=FieldType=DIRECTORY\r\n"
    "Suono=FieldType=FILE,FileExt=wav\r\n"
    "Scelta=FieldType=CHOICE\r\n"
    "SceltaFissa=FieldType=FIXEDCHOICE\r\n"
    "Indice=FieldType=CHOICEINDEX\r\n"
    "Colore=FieldType=COLOR\r\n"
    "Strano=FieldType=COLOUR\r\n"
    "[Tre]\r\n"
    "A=FieldType=STRING\r\n"
    "B=FieldType=STRING\r\n"
    "C=FieldType=STRING\r\n";

// googletest builds a fresh fixture for each test, so the folder and the recorded boxes start
// empty. Within one test both persist across calls of Run, which is why the table-driven tests
// clear the boxes or write the stored value again between cases.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // Two calls in one test give two configurations over the same Config folder, hence the same ini
  // file. They differ only in the template, which the defaults test relies on.
  TConfigurazione Make(const std::string& templatePath) {
    // The support file gets fixed content, 4096 equal bytes, so that a second call in the same
    // test leaves it as the first one did.
    return TConfigurazione(dir_.Path() + "Config/", "Morvanta/Ravelo", TConfigurazione::kModeIni,
                           dir_.Write("Support.dat", std::string(4096, 's')), templatePath);
  }
  std::string TypesTemplate() { return dir_.Write("Types.tpl", kTypesTemplate); }
  // Gives the raw text of the ini file, so comparing two results catches any change at all,
  // including a key added or reordered. A file that was not written yet reads as an empty string.
  std::string Ini() const { return dir_.Read("Config/Morvanta/Ravelo.ini"); }

  // Runs the dialog on config and hands it to action, which closes it.
  int Run(TConfigurazione& config, const std::string& section, std::function<void(QWidget*)> action) {
    // The dialog is taken from the factory afresh for every run, so no editor state carries over
    // from one run to the next; what carries over is in config and in the files.
    TFormImpostazioni* dialog = CreateSettingsDialog();
    EXPECT_NE(dialog, nullptr);
    // The action has to be registered first: ShowSettings returns only after the dialog is closed,
    // and it is the action that closes it. An action that leaves the dialog open would keep Run
    // from returning.
    test::WhenModal(std::move(action));
    return dialog->ShowSettings(&config, section);
  }

  // Holds the templates, the choice lists, the ini file and the backup. Paths inside a
  // TConfigurazione point here, so it must not be used after the fixture is gone.
  test::TempDir dir_;
  // Boxes add up over all runs of a test. A test that counts them per case has to clear the list
  // before the run.
  test::BoxRecorder boxes_;
};

// Changing the current item makes the dialog leave the page in view, which writes that page's
// changed values to the settings. If a value there is refused, the old page stays current, so a
// call does not guarantee that the wanted page is shown. After a change of page, look the editors
// up again instead of keeping pointers.
void SelectPage(QWidget* form, int index) {
  auto* tree = Child<QTreeWidget>(form, "AlberoImpostazioni");
  tree->setCurrentItem(tree->topLevelItem(index));
}

// Finds the editor of a key by its object name, "Edit_" plus the key, so "Testo" gives
// "Edit_Testo". T may be a base class of the real editor.
template <typename T>
T* Edit(QWidget* form, const std::string& key) {
  // The result is null when no such object exists or when it is not a T. One test uses that to
  // tell a number field from a colour field, so callers that dereference it must know the type.
  return form->findChild<T*>(QString::fromStdString("Edit_" + key));
}

// Walks every page of the shipped template and checks that each key has a known field type and an
// editor that can be used. It then cancels, which has to leave the settings file unwritten.
TEST_F(SettingsDialogTest, ShippedTemplateShowsEverySettingWithItsEditor) {
  TConfigurazione config = Make(kShippedTemplate);
  ASSERT_TRUE(config.HasTemplate());
  int pages = 0;
  Run(config, "", [&](QWidget* form) {
    auto* tree = Child<QTreeWidget>(form, "AlberoImpostazioni");
    pages = tree->topLevelItemCount();
    for (int i = 0; i < pages; ++i) {
      SelectPage(form, i);
      // Relies on tree items and template sections having the same order, so that item i shows
      // section i.
      const std::string section = config.GetSectionName(i);
      const TStringList keys = config.GetSectionKeys(section);
      // Each key takes a row of 28 and the page adds 11 in all: a page of three keys is 28 * 3 +
      // 11 = 95 high.
      EXPECT_EQ(Child<QWidget>(form, "PnlImpostazioni")->height(), 28 * keys.Count() + 11) << section;
      for (int k = 0; k < keys.Count(); ++k) {
        EXPECT_NE(config.GetFieldType(section, keys[k]), SettingFieldType::None) << keys[k];
        QWidget* editor = Edit<QWidget>(form, keys[k]);
        ASSERT_NE(editor, nullptr) << keys[k];
        // A read-only line is what a key of an unknown type gets, as "Strano" shows in the test of
        // all field types. Finding one here would mean a setting the user cannot change. The
        // inherits test comes first because the cast is valid only for a real QLineEdit.
        EXPECT_FALSE(editor->inherits("QLineEdit") && static_cast<QLineEdit*>(editor)->isReadOnly()) << keys[k];
      }
    }
    SelectPage(form, config.GetSectionIndex("Eventi"));
    // The template names just an extension for the file key; the dialog has to turn it into a full
    // filter with a caption and a pattern.
    EXPECT_EQ(Edit<TFileNameEdit>(form, "FileToPlay")->Filter(), "File WAV(*.WAV)|*.wav");
    Child<QPushButton>(form, "BtnAnnulla")->click();
  });
  // Checked after the run, so the loop over the pages cannot pass by having had nothing to visit.
  // Adding a section to the shipped template means changing this number.
  EXPECT_EQ(pages, 6);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(Ini(), "");  // looked at, nothing written
}

// Loads the settings once with no template and once with the shipped one, with nothing stored in
// either case. Both loads must agree, or a default changed in the code and not in the template, or
// the reverse, would go unnoticed.
TEST_F(SettingsDialogTest, ShippedTemplateDefaultsAreTheProgramsDefaults) {
  TConfigurazione withTemplate = Make(kShippedTemplate);
  TConfigurazione without = Make(dir_.Path() + "none.tpl");
  LoadProgramSettings(without, true);
  // A copy, because the next load overwrites the same global.
  const TProgramSettings builtIn = ProgramSettings;
  LoadProgramSettings(withTemplate, true);
  EXPECT_TRUE(ProgramSettings == builtIn);
}

// Looks up three kinds of text in each language: the section's caption, the key's caption and the
// key's hint. A key added to the template therefore needs two new lines in every language file.
TEST_F(SettingsDialogTest, LanguageFilesNameEverySetting) {
  TConfigurazione config = Make(kShippedTemplate);
  const auto languages = test::ShippedLanguages(std::string(RAVELO_SOURCE_DIR) + "/data/Langs");
  // Keeps the loops below from passing on an empty or half-read folder.
  ASSERT_GE(languages.size(), 2u);
  for (const auto& [language, lines] : languages) {
    for (int i = 0; i < config.GetSectionCount(); ++i) {
      const std::string section = config.GetSectionName(i);
      // An entry that is present but blank fails just like a missing one, since both compare equal
      // to the empty string.
      EXPECT_NE(LanguageValue(lines, "*Config." + section), "") << language << " " << section;
      const TStringList keys = config.GetSectionKeys(section);
      for (int k = 0; k < keys.Count(); ++k) {
        EXPECT_NE(LanguageValue(lines, "*Config." + section + "." + keys[k]), "") << language << " " << keys[k];
        EXPECT_NE(LanguageValue(lines, "*Config." + section + "." + keys[k] + ".Hint"), "") << language << " " << keys[k];
      }
    }
  }
}

// Takes one key of every field type through the whole round: stored text to editor, editor
// changed, editor back to stored text. The choice lists must be in the Config folder before the
// dialog opens, each named after its key.
TEST_F(SettingsDialogTest, EveryFieldTypeLoadsAndSaves) {
  TConfigurazione config = Make(TypesTemplate());
  dir_.Write("Config/Scelta.lst", "alfa\r\nbeta\r\n");
  dir_.Write("Config/SceltaFissa.lst", "uno\r\ndue\r\n");
  dir_.Write("Config/Indice.lst", "zero\r\none\r\ntwo\r\n");
  // The stored form of a date depends on the regional format, so the text is built with the
  // program's own function instead of being spelled out.
  const std::string day = RegionalDateText(EncodeDate(2013, 5, 7));
  // Stored by its own call, since the password is kept enciphered and the plain WriteString of the
  // loop below would not do that.
  ASSERT_TRUE(config.WriteCrypted("Tipi", "Password", "segreto"));
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"Intero", "5"}, {"Reale", "2.5"}, {"Testo", "abc"}, {"Flag", "True"}, {"Ora", "10:00"},
           {"Data", day}, {"DataOra", day}, {"Cartella", "/a"}, {"Suono", "/b.wav"}, {"Scelta", "libero"},
           {"SceltaFissa", "due"}, {"Indice", "1"}, {"Colore", "255"}, {"Strano", "x"}})
    ASSERT_TRUE(config.WriteString("Tipi", key, value));

  const int result = Run(config, "tipi", [&](QWidget* form) {
    EXPECT_EQ(Edit<TUpDownEdit>(form, "Intero")->Text(), "5");
    EXPECT_EQ(Edit<TUpDownEdit>(form, "Reale")->Text(), "2.5");
    EXPECT_EQ(Edit<QLineEdit>(form, "Testo")->text(), "abc");
    EXPECT_EQ(Edit<QLineEdit>(form, "Testo")->width(), 150);
    EXPECT_EQ(Edit<QLineEdit>(form, "Password")->text(), "segreto");
    EXPECT_EQ(Edit<QLineEdit>(form, "Password")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Edit<QCheckBox>(form, "Flag")->isChecked());
    // The time field cannot be edited here. It shows its text and must bring it through unchanged,
    // as "10:00" does below.
    EXPECT_TRUE(Edit<QLineEdit>(form, "Ora")->isReadOnly());
    EXPECT_EQ(Edit<QLineEdit>(form, "Ora")->text(), "10:00");
    EXPECT_EQ(Edit<QDateEdit>(form, "Data")->date(), QDate(2013, 5, 7));
    EXPECT_EQ(Edit<TDirectoryEdit>(form, "Cartella")->Text(), "/a");
    EXPECT_EQ(Edit<TFileNameEdit>(form, "Suono")->FileName(), "/b.wav");
    // "libero" is not in Scelta.lst: a CHOICE accepts free text, whereas FIXEDCHOICE takes only
    // lines of its list.
    EXPECT_EQ(Edit<QComboBox>(form, "Scelta")->currentText(), "libero");
    EXPECT_EQ(Edit<QComboBox>(form, "SceltaFissa")->currentText(), "due");
    // CHOICEINDEX stores the position and not the text: "1" selects the second line, "one", and
    // choosing the third line later stores "2".
    EXPECT_EQ(Edit<QComboBox>(form, "Indice")->currentIndex(), 1);
    EXPECT_EQ(Edit<TColorEdit>(form, "Colore")->Color(), 255);
    // COLOUR is not a known type name. Its key still gets a row, but read-only, and keeps its
    // value "x".
    EXPECT_TRUE(Edit<QLineEdit>(form, "Strano")->isReadOnly());
    EXPECT_TRUE(Child<QWidget>(form, "PnlHint")->isVisibleTo(form));

    Edit<TUpDownEdit>(form, "Intero")->SetText("12");
    // A decimal comma is accepted in the field and stored as a point, giving "0.75".
    Edit<TUpDownEdit>(form, "Reale")->SetText("0,75");
    Edit<QLineEdit>(form, "Testo")->setText("def");
    Edit<QLineEdit>(form, "Password")->setText("nuova");
    Edit<QCheckBox>(form, "Flag")->setChecked(false);
    Edit<QDateEdit>(form, "Data")->setDate(QDate(2020, 1, 2));
    Edit<TDirectoryEdit>(form, "Cartella")->SetText("/c");
    // Setting the text from code does not count as the user's edit for these compound editors, so
    // the signal is sent by hand. The same goes for the file and colour editors below.
    emit Edit<TDirectoryEdit>(form, "Cartella")->Changed();
    Edit<TFileNameEdit>(form, "Suono")->SetText("/d.wav");
    emit Edit<TFileNameEdit>(form, "Suono")->Changed();
    Edit<QComboBox>(form, "Scelta")->setEditText("beta");
    Edit<QComboBox>(form, "SceltaFissa")->setCurrentIndex(0);
    Edit<QComboBox>(form, "Indice")->setCurrentIndex(2);
    // Colours are stored as decimal numbers: 0x00FF00 is 255 * 256 = 65280.
    Edit<TColorEdit>(form, "Colore")->SetColor(0x00FF00);
    emit Edit<TColorEdit>(form, "Colore")->Changed();
    Child<QPushButton>(form, "BtnConferma")->click();
  });
  EXPECT_EQ(result, 1);
  // Password and Data are left out of the table: the first is enciphered in the file and the
  // second depends on the regional format. They are checked separately below.
  const std::pair<const char*, const char*> stored[] = {
      {"Intero", "12"},     {"Reale", "0.75"}, {"Testo", "def"},  {"Flag", "False"},       {"Ora", "10:00"},
      {"DataOra", day.c_str()}, {"Cartella", "/c"}, {"Suono", "/d.wav"}, {"Scelta", "beta"}, {"SceltaFissa", "uno"},
      {"Indice", "2"},      {"Colore", "65280"}, {"Strano", "x"}};
  for (const auto& [key, value] : stored) EXPECT_EQ(config.StoredText("Tipi", key), value) << key;
  EXPECT_EQ(config.StoredText("Tipi", "Data"), RegionalDateText(EncodeDate(2020, 1, 2)));
  EXPECT_EQ(config.ReadCrypted("Tipi", "Password", ""), "nuova");
  // The backup exists while the dialog is open, to undo with; confirming must remove it.
  EXPECT_FALSE(FileExists(config.BackupFileName()));
  EXPECT_TRUE(boxes_.boxes.empty());
}

// Stores values that their editors cannot represent, then leaves the page, returns and confirms.
// If the dialog wrote back every editor instead of just the changed ones, these texts would be
// lost by merely looking at the page.
TEST_F(SettingsDialogTest, UntouchedEditorsWriteNothing) {
  TConfigurazione config = Make(TypesTemplate());
  ASSERT_TRUE(config.WriteString("Tipi", "Data", "not a date"));
  ASSERT_TRUE(config.WriteString("Tipi", "SceltaFissa", "not in the list"));
  ASSERT_TRUE(config.WriteString("Tipi", "Indice", "7"));
  const std::string before = Ini();
  Run(config, "", [](QWidget* form) {
    // A fixed choice has no free text, so a value outside its list leaves nothing selected.
    EXPECT_EQ(Edit<QComboBox>(form, "SceltaFissa")->currentIndex(), -1);
    SelectPage(form, 1);
    SelectPage(form, 0);
    Child<QPushButton>(form, "BtnConferma")->click();
  });
  EXPECT_EQ(Ini(), before);
  EXPECT_TRUE(boxes_.boxes.empty());
}

// Cancelling has to undo even what is already in the file, because leaving a page writes it. Both
// ways out, the button and the window's close box, must give back the same bytes.
TEST_F(SettingsDialogTest, CancelAndTheCloseBoxRestoreEveryKey) {
  TConfigurazione config = Make(TypesTemplate());
  ASSERT_TRUE(config.WriteString("Tipi", "Testo", "prima"));
  ASSERT_TRUE(config.WriteCrypted("Tipi", "Password", "segreto"));
  const std::string before = Ini();
  // The second pass runs on the file as the first one restored it, so an incomplete restore would
  // show up there as well.
  for (const bool closeBox : {false, true}) {
    const int result = Run(config, "", [&](QWidget* form) {
      struct stat st {};
      ASSERT_EQ(::stat(config.BackupFileName().c_str(), &st), 0);
      // The mask keeps the permission bits and drops the file type. The backup holds the user's
      // settings, so its owner alone may read and write it.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      // The password must not appear in plain text in the backup either.
      EXPECT_EQ(dir_.Read("Config/Settings.bkp").find("segreto"), std::string::npos);
      Edit<QLineEdit>(form, "Testo")->setText("dopo");
      Edit<QLineEdit>(form, "Password")->setText("altro");
      // Restoring this key means removing it again. Writing it back empty would change the file
      // and fail the comparison with the earlier text.
      Edit<TUpDownEdit>(form, "Intero")->SetText("3");  // not stored before
      SelectPage(form, 1);  // leaving the page writes it
      EXPECT_EQ(config.StoredText("Tipi", "Testo"), "dopo");
      Edit<QLineEdit>(form, "A")->setText("nuovo");
      if (closeBox)
        form->close();
      else
        Child<QPushButton>(form, "BtnAnnulla")->click();
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Ini(), before) << closeBox;
    EXPECT_EQ(config.ReadCrypted("Tipi", "Password", ""), "segreto");
    EXPECT_FALSE(FileExists(config.BackupFileName()));
  }
}

// Opens the dialog on a given section and checks the layout of its page.
TEST_F(SettingsDialogTest, StartSectionAndPageLayout) {
  TConfigurazione config = Make(TypesTemplate());
  // The section is [Tre] in the template; the other spelling shows that the start section is found
  // whatever its case.
  Run(config, "TRE", [](QWidget* form) {
    EXPECT_EQ(Child<QTreeWidget>(form, "AlberoImpostazioni")->currentIndex().row(), 1);
    EXPECT_EQ(Child<QWidget>(form, "PnlImpostazioni")->height(), 95);
    // The last key stands on top.
    EXPECT_LT(Edit<QWidget>(form, "C")->mapTo(form, QPoint()).y(), Edit<QWidget>(form, "A")->mapTo(form, QPoint()).y());
    EXPECT_FALSE(Child<QWidget>(form, "PnlHint")->isVisibleTo(form));  // no "Config.Tre.Hint"
    Child<QPushButton>(form, "BtnAnnulla")->click();
  });
  // The test does not write this list itself, so finding a line in it shows that the program made
  // the file.
  EXPECT_NE(dir_.Read("Config/Lingua.lst").find("English\r\n"), std::string::npos);
}

// The name of the dialog's control that holds the focus: the editor of a row for any part of
// it, else the control itself.
std::string FocusName(QWidget* form) {
  // Climbs from the focused widget to the first named ancestor, because the focus in a compound
  // editor sits on an inner part without a name of its own.
  for (QWidget* w = QApplication::focusWidget(); w && w != form; w = w->parentWidget())
    if (w->objectName().startsWith(QLatin1String("Edit_")) || w->objectName().startsWith(QLatin1String("Btn")) ||
        w->objectName() == QLatin1String("AlberoImpostazioni"))
      return w->objectName().toStdString();
  // Reached when the focus is on no known control. The class name is there to make a failed
  // comparison readable.
  return QApplication::focusWidget() ? "unnamed " + std::string(QApplication::focusWidget()->metaObject()->className())
                                     : "nothing";
}

// Tab walks from the tree down the page as it stands on screen, every editor once and each
// in sight, then to the buttons; Shift+Tab walks back the same way.
TEST_F(SettingsDialogTest, TabWalksThePageFromTopToBottom) {
  TConfigurazione config = Make(TypesTemplate());
  for (const char* section : {"Tre", "Tipi"}) {
    std::vector<std::string> forward, backward, expected;
    Run(config, section, [&](QWidget* form) {
      form->activateWindow();
      // Keyboard focus goes to the active window, and activation by the window system may come
      // later than the request, hence the wait.
      ASSERT_TRUE(test::PumpUntil([form] { return form->isActiveWindow(); }, 10000)) << "the dialog never got active";
      std::vector<std::pair<int, std::string>> rows;
      // The expected order comes from the positions on screen and not from the template, since the
      // last key stands on top. With y first in the pair, sorting puts the rows from top to
      // bottom.
      for (QWidget* editor : Child<QWidget>(form, "PnlImpostazioni")->findChildren<QWidget*>())
        if (editor->objectName().startsWith(QLatin1String("Edit_")))
          rows.emplace_back(editor->mapTo(form, QPoint()).y(), editor->objectName().toStdString());
      std::sort(rows.begin(), rows.end());
      expected.push_back("AlberoImpostazioni");
      for (const auto& row : rows) expected.push_back(row.second);
      expected.insert(expected.end(), {"BtnConferma", "BtnAnnulla"});

      Child<QWidget>(form, "AlberoImpostazioni")->setFocus(Qt::TabFocusReason);
      // The second walk starts where the first one stops. The last Tab, pressed on BtnAnnulla,
      // wraps round to the tree, so both walks begin there.
      for (auto* walk : {&forward, &backward}) {
        const Qt::KeyboardModifiers modifiers = walk == &forward ? Qt::NoModifier : Qt::ShiftModifier;
        // The count of steps is fixed, so a focus that is stuck or goes round in a small circle
        // ends in a wrong list and not in an endless loop.
        for (std::size_t i = 0; i < expected.size(); ++i) {
          const std::string name = FocusName(form);
          // A control is noted only when it differs from the one before. If the focus does not
          // move, the list comes out too short and the comparison fails.
          if (walk->empty() || walk->back() != name) walk->push_back(name);
          auto* scroll = Child<QScrollArea>(form, "ScrollImpostazioni");
          if (name.rfind("Edit_", 0) == 0) {
            // Viewport and focused widget are both mapped to the form, so the rectangles can be
            // compared. The page may be taller than the viewport, and then the scroll area has to
            // follow the focus.
            const QRect shown(scroll->viewport()->mapTo(form, QPoint()), scroll->viewport()->size());
            const QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(shown.contains(QRect(focus->mapTo(form, QPoint()), focus->size()))) << name << " out of sight";
          }
          // A compound editor takes as many presses as it has parts.
          for (int press = 0; press < 4 && FocusName(form) == name; ++press) {
            // Qt reports Shift+Tab as a key of its own, Key_Backtab, still with the Shift
            // modifier. sendEvent delivers at once, so the loop condition already sees the new
            // focus.
            QKeyEvent tab(QEvent::KeyPress, modifiers == Qt::NoModifier ? Qt::Key_Tab : Qt::Key_Backtab, modifiers);
            QApplication::sendEvent(QApplication::focusWidget(), &tab);
          }
        }
      }
      Child<QPushButton>(form, "BtnAnnulla")->click();
    });
    EXPECT_EQ(forward, expected) << section;
    // Reversed without the tree, which is put in front instead. On page Tre the rows are C, B, A:
    // forward goes tree, C, B, A, Conferma, Annulla, and backward goes tree, Annulla, Conferma, A,
    // B, C.
    std::vector<std::string> back(expected.rbegin(), expected.rend() - 1);
    back.insert(back.begin(), "AlberoImpostazioni");
    EXPECT_EQ(backward, back) << section;
  }
}

// A language chosen from the main window's menu is not saved, yet the dialog shows it, and
// confirming keeps it.
TEST_F(SettingsDialogTest, ShowsTheLanguageInUse) {
  TConfigurazione config = Make(kShippedTemplate);
  // File and memory now disagree. The dialog must show the one in memory, or confirming would
  // bring back a language the user has already left.
  config.WriteString("Interfaccia", "Lingua", "Italiano");
  ProgramSettings.Lingua = "English";
  QString shown;
  Run(config, "Interfaccia", [&](QWidget* form) {
    shown = Edit<QComboBox>(form, "Lingua")->currentText();
    Child<QPushButton>(form, "BtnConferma")->click();
  });
  // Resets the global before the checks, so that the language does not reach later tests.
  ProgramSettings = TProgramSettings{};
  EXPECT_EQ(shown.toStdString(), "English");
  EXPECT_EQ(config.ReadString("Interfaccia", "Lingua", ""), "English");
}

// The built-in PDF report is shown and offered by its name, while the settings keep its marker.
TEST_F(SettingsDialogTest, BuiltInReportIsShownByItsName) {
  TConfigurazione config = Make(kShippedTemplate);
  // The list has a blank line and "Mio" but no "Default", so that entry has to come from the
  // dialog.
  dir_.Write("Config/ReportPdf.lst", "\r\nMio\r\n");
  // The rows cover an untouched built-in report, a change away from it and a change back to it.
  const struct {
    const char* stored;
    const char* shown;
    const char* picked;  // none: another key of the page is changed instead
    const char* saved;
  } cases[] = {
      {"%BogusValue%", "Default", nullptr, "%BogusValue%"},
      {"%BogusValue%", "Default", "Mio", "Mio"},
      {"Mio", "Mio", "Default", "%BogusValue%"},
  };
  for (const auto& c : cases) {
    // Stored anew for each case, so that no row depends on what the previous one saved.
    ASSERT_TRUE(config.WriteString("Esportazione", "ReportPdf", c.stored));
    Run(config, "Esportazione", [&](QWidget* form) {
      auto* combo = Edit<QComboBox>(form, "ReportPdf");
      EXPECT_EQ(combo->currentText().toStdString(), c.shown) << c.stored;
      // The name must be the selected entry of the list, not just text placed in the box. findText
      // gives -1 when nothing matches, which the two checks below use.
      EXPECT_EQ(combo->currentIndex(), combo->findText(QString::fromUtf8(c.shown))) << c.stored;
      EXPECT_GE(combo->findText(QStringLiteral("Default")), 0);
      EXPECT_LT(combo->findText(QStringLiteral("%BogusValue%")), 0);
      if (c.picked)
        combo->setCurrentIndex(combo->findText(QString::fromUtf8(c.picked)));
      else
        Edit<QCheckBox>(form, "ImmagineInScala")->toggle();
      Child<QPushButton>(form, "BtnConferma")->click();
    });
    EXPECT_EQ(config.StoredText("Esportazione", "ReportPdf"), c.saved) << c.stored << " " << (c.picked ? c.picked : "");
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

// A hot key that is none is stored as "(None)" and shown in the program's language: written
// back as "(None)" when the user leaves that text or types it.
TEST_F(SettingsDialogTest, NoHotKeyIsShownInTheLanguageOfTheProgram) {
  TConfigurazione config = Make(kShippedTemplate);
  // The third row replaces the shown word by a real key. The last one types the word of another
  // language, "(Keine)", which must still be stored as "(None)".
  const struct {
    const char* language;  // the language's "Messages.NessunTasto", none for the default
    const char* stored;
    const char* shown;
    const char* typed;  // none: another key of the page is changed instead
    const char* saved;
  } cases[] = {
      {nullptr, "(None)", "(Nessuno)", nullptr, "(None)"},
      {nullptr, "Ctrl+F8", "Ctrl+F8", "(Nessuno)", "(None)"},
      {nullptr, "(None)", "(Nessuno)", "Ctrl+F7", "Ctrl+F7"},
      {"(None)", "(None)", "(None)", nullptr, "(None)"},
      {"(Keine)", "Ctrl+F8", "Ctrl+F8", "(Keine)", "(None)"},
  };
  // The dialog reads its language when shown: one beside the test program, of this test's own.
  const std::string language = GetAppSubFolder("Langs") + "NessunTasto.lng";
  ProgramSettings.Lingua = "NessunTasto";
  for (const auto& c : cases) {
    // For a null language the file holds just a comment line. The message is then missing and the
    // built-in "(Nessuno)" is shown.
    WriteFileAtomically(language, c.language ? std::string("*Messages.NessunTasto=") + c.language + "\r\n" : "; none\r\n");
    ASSERT_TRUE(config.WriteString("GestioneCattura", "KeyCatturaArea", c.stored));
    Run(config, "GestioneCattura", [&](QWidget* form) {
      EXPECT_EQ(Edit<QLineEdit>(form, "KeyCatturaArea")->text().toStdString(), c.shown) << c.stored;
      if (c.typed)
        Edit<QLineEdit>(form, "KeyCatturaArea")->setText(QString::fromUtf8(c.typed));
      else
        Edit<QCheckBox>(form, "DelayEventi")->toggle();
      Child<QPushButton>(form, "BtnConferma")->click();
    });
    // Drops the loaded messages, so that the next case reads the rewritten file and not the texts
    // of this one.
    FreeMessages();
    EXPECT_EQ(config.StoredText("GestioneCattura", "KeyCatturaArea"), c.saved) << c.stored;
  }
  ProgramSettings = TProgramSettings{};
  std::remove(language.c_str());
  EXPECT_TRUE(boxes_.boxes.empty());
}

// A text longer than a setting can be read back whole is not stored: the dialog says which
// setting, stays open, and the stored value stays.
TEST_F(SettingsDialogTest, ATextTooLongForTheSettingsIsRefused) {
  TConfigurazione config = Make(TypesTemplate());
  ASSERT_TRUE(config.WriteString("Tipi", "Cartella", "/srv/catture"));
  const int result = Run(config, "", [&](QWidget* form) {
    auto* folder = form->findChild<TButtonEdit*>("Edit_Cartella");
    // 3000 characters are more than the limit of 2047 that the refusal has to name.
    folder->SetText(QString(3000, 'c'));
    emit folder->Changed();  // as typed
    // A second, valid change on the same page: the refusal must keep the dialog open although this
    // value could be stored.
    Edit<QLineEdit>(form, "Testo")->setText("breve");
    Child<QPushButton>(form, "BtnConferma")->click();
    EXPECT_TRUE(form->isVisible());
    // Ends the run without confirming, which gives result 2 and puts the stored values back.
    static_cast<QDialog*>(form)->reject();
  });
  EXPECT_EQ(result, 2);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_NE(boxes_.boxes[0].text.find("Tipi.Cartella"), std::string::npos) << boxes_.boxes[0].text;
  EXPECT_NE(boxes_.boxes[0].text.find("2047"), std::string::npos) << boxes_.boxes[0].text;
  EXPECT_EQ(config.StoredText("Tipi", "Cartella"), "/srv/catture");
}

// The number fields step within the range the program reads their key in, whatever the stored
// value; a value inside it is stored and used as typed, one outside it is refused by name and
// range, the page and the dialog stay, and the stored value stays.
TEST_F(SettingsDialogTest, NumbersKeepTheRangeTheProgramReadsThemIn) {
  TConfigurazione config = Make(kShippedTemplate);
  Run(config, "", [&](QWidget* form) {
    for (int i = 0; i < config.GetSectionCount(); ++i) {
      SelectPage(form, i);
      const std::string section = config.GetSectionName(i);
      const TStringList keys = config.GetSectionKeys(section);
      for (int k = 0; k < keys.Count(); ++k) {
        // Only whole-number fields have a range to compare; keys of other types are skipped.
        if (config.GetFieldType(section, keys[k]) != SettingFieldType::Int) continue;
        const std::optional<TNumberRange> range = NumberSettingRange(section, keys[k]);
        // An Int key added to the template without a range in the program fails here, by name.
        ASSERT_TRUE(range) << keys[k] << " is read without a range";
        EXPECT_EQ(Edit<TUpDownEdit>(form, keys[k])->Minimum(), range->Min) << keys[k];
        EXPECT_EQ(Edit<TUpDownEdit>(form, keys[k])->Maximum(), range->Max) << keys[k];
      }
    }
    SelectPage(form, config.GetSectionIndex("GestioneCattura"));
    auto* delay = Edit<TUpDownEdit>(form, "DelayCattura");
    // Nothing is stored yet, so 200 is the default. One click on the up arrow then gives 201.
    EXPECT_EQ(delay->Text(), "200");
    // Both arrows are tool buttons without a name to look up, so the direction tells them apart.
    for (QToolButton* arrow : delay->findChildren<QToolButton*>())
      if (arrow->arrowType() == Qt::UpArrow) arrow->click();
    EXPECT_EQ(delay->Text(), "201");
    SelectPage(form, config.GetSectionIndex("Editor"));
    EXPECT_EQ(config.StoredText("GestioneCattura", "DelayCattura"), "201") << "leaving the page stores the step";
    SelectPage(form, config.GetSectionIndex("GestioneCattura"));
    Edit<TUpDownEdit>(form, "DelayCattura")->SetText("15000");
    Child<QPushButton>(form, "BtnConferma")->click();
  });
  EXPECT_EQ(config.StoredText("GestioneCattura", "DelayCattura"), "15000");
  LoadProgramSettings(config, false);
  EXPECT_EQ(ProgramSettings.DelayCattura, 15000) << "used as stored";
  EXPECT_TRUE(boxes_.boxes.empty());

  // Three attempts in one run: confirming 700000, leaving the page with it, and confirming 600000.
  // The first two are refused, which makes the two boxes counted below. The third passes, because
  // the upper end belongs to the range.
  const int result = Run(config, "GestioneCattura", [&](QWidget* form) {
    Edit<TUpDownEdit>(form, "DelayCattura")->SetText("700000");
    Child<QPushButton>(form, "BtnConferma")->click();
    EXPECT_TRUE(form->isVisible());
    SelectPage(form, config.GetSectionIndex("Editor"));
    auto* tree = Child<QTreeWidget>(form, "AlberoImpostazioni");
    EXPECT_EQ(tree->indexOfTopLevelItem(tree->currentItem()), config.GetSectionIndex("GestioneCattura"))
        << "the page with the refused value stays";
    EXPECT_EQ(Edit<TUpDownEdit>(form, "DelayCattura")->Text(), "700000");
    Edit<TUpDownEdit>(form, "DelayCattura")->SetText("600000");
    Child<QPushButton>(form, "BtnConferma")->click();
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(config.StoredText("GestioneCattura", "DelayCattura"), "600000");
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  const std::string refusal = "Il valore di \"" + config.GetKeyCaption("GestioneCattura", "DelayCattura") +
                              "\" deve essere un numero intero da 0 a 600000.";
  for (const auto& box : boxes_.boxes) EXPECT_EQ(box.text, refusal);
  ProgramSettings = TProgramSettings{};
}

// A number typed with blanks is stored as typed, blanks aside; an empty box or a number outside
// its range is refused by name, and nothing else is ever stored in its place.
TEST_F(SettingsDialogTest, ANumberIsStoredAsTypedBlanksAsideOrRefused) {
  TConfigurazione config = Make(kShippedTemplate);
  // The cases share one configuration and build on each other. The empty text for DelayCattura
  // must leave "42" from the second row, and "1 500" then replaces it with "1500".
  struct Case {
    const char* section;
    const char* key;
    const char* typed;
    const char* stored;  // null: refused, the stored value stays
  } const cases[] = {
      {"GestioneCattura", "DelayCattura", "1500 ", "1500"},
      {"GestioneCattura", "DelayCattura", "  42", "42"},
      {"Editor", "GrigliaX", "7 ", "7"},
      {"Editor", "GrigliaX", " ", nullptr},
      {"GestioneCattura", "DelayCattura", "", nullptr},
      {"GestioneCattura", "DelayCattura", "1 500", "1500"},
      {"GestioneCattura", "DelayCattura", "99999999999 ", nullptr},
      {"GestioneCattura", "DelayCattura", "-", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=\"" + c.typed + "\"");
    // Taken right before the run, since a refused case is compared with what the earlier cases
    // left. It can also hold no value, if the key was not stored yet.
    const std::optional<std::string> before = config.StoredText(c.section, c.key);
    boxes_.boxes.clear();
    const int result = Run(config, c.section, [&](QWidget* form) {
      Edit<TUpDownEdit>(form, c.key)->SetText(QString::fromLatin1(c.typed));
      Child<QPushButton>(form, "BtnConferma")->click();
      // Still visible means that confirming was refused. Cancelling lets Run return, with 2
      // instead of 1.
      if (form->isVisible()) Child<QPushButton>(form, "BtnAnnulla")->click();
    });
    if (c.stored) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(config.StoredText(c.section, c.key), c.stored);
      EXPECT_TRUE(boxes_.boxes.empty());
    } else {
      EXPECT_EQ(result, 2);
      EXPECT_EQ(config.StoredText(c.section, c.key), before);
      ASSERT_EQ(boxes_.boxes.size(), 1u);
      EXPECT_NE(boxes_.boxes[0].text.find(config.GetKeyCaption(c.section, c.key)), std::string::npos);
    }
  }
}

// A hot key is stored as the user writes it when it names a key, and refused by name otherwise,
// typed or read from the file.
TEST_F(SettingsDialogTest, AHotKeyThatNamesNoKeyIsRefused) {
  TConfigurazione config = Make(kShippedTemplate);
  // The expected text is built from the key's caption, so it follows the language in use.
  const std::string refusal = "Il valore di \"" + config.GetKeyCaption("GestioneCattura", "KeyCatturaDesktop") +
                              "\" non indica alcun tasto: si scrive ad esempio Ctrl+F8, Shift+Alt+A oppure (None).";
  ASSERT_TRUE(config.WriteString("GestioneCattura", "KeyCatturaDesktop", "Ctrl+F8"));
  // Spacing and case are kept as typed: "Ctrl + F9" is stored with its blanks and not in a tidied
  // form.
  const std::pair<const char*, bool> cases[] = {
      {"Ctrl + F9", true}, {"control+SHIFT+a", true}, {"Alt + Ctrl + PrtSc", true}, {"(None)", true},
      {"Ctrl+F99", false}, {"Ctrl+", false},         {"Ctrl F8", false},          {"Win+A", false},
  };
  for (const auto& [typed, taken] : cases) {
    SCOPED_TRACE(typed);
    boxes_.boxes.clear();
    // The structured binding is copied into a capture of its own, since C++17 does not let a
    // lambda capture one by reference through the default.
    const int result = Run(config, "GestioneCattura", [&, typed = typed](QWidget* form) {
      QLineEdit* line = Edit<QLineEdit>(form, "KeyCatturaDesktop");
      line->setFocus();
      // Selects the text already there, so the first typed key replaces it and does not add to it.
      test::PressKey(line, Qt::Key_A, Qt::ControlModifier);
      test::TypeKeys(line, typed);
      Child<QPushButton>(form, "BtnConferma")->click();
      if (form->isVisible()) Child<QPushButton>(form, "BtnAnnulla")->click();
    });
    EXPECT_EQ(result, taken ? 1 : 2);
    EXPECT_EQ(config.StoredText("GestioneCattura", "KeyCatturaDesktop"), taken ? typed : "Ctrl+F8");
    if (taken) {
      EXPECT_TRUE(boxes_.boxes.empty());
    } else {
      ASSERT_EQ(boxes_.boxes.size(), 1u);
      EXPECT_EQ(boxes_.boxes[0].text, refusal);
    }
    // Puts the starting value back, because an accepted case has replaced it and the refused ones
    // expect "Ctrl+F8".
    ASSERT_TRUE(config.WriteString("GestioneCattura", "KeyCatturaDesktop", "Ctrl+F8"));
  }
  // Here the bad text comes from the file and nobody edits the field. Confirming has to check it
  // all the same, and must leave the stored text alone.
  ASSERT_TRUE(config.WriteString("GestioneCattura", "KeyCatturaDesktop", "Ctrl+Pippo"));
  boxes_.boxes.clear();
  const int result = Run(config, "GestioneCattura", [&](QWidget* form) {
    Child<QPushButton>(form, "BtnConferma")->click();
    if (form->isVisible()) Child<QPushButton>(form, "BtnAnnulla")->click();
  });
  EXPECT_EQ(result, 2) << "a text from the file that names no key passed Conferma";
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, refusal);
  EXPECT_EQ(config.StoredText("GestioneCattura", "KeyCatturaDesktop"), "Ctrl+Pippo");
}

// Typed key by key into the real field: a key the field cannot take leaves what is there, a paste
// is taken whole or refused, and Conferma stores what the field shows or refuses it.
TEST_F(SettingsDialogTest, ADelayTypedKeyByKeyIsStoredAsShown) {
  TConfigurazione config = Make(kShippedTemplate);
  ASSERT_TRUE(config.WriteInteger("GestioneCattura", "DelayCattura", 200));
  // A key that does not fit is skipped: typing "1'500" leaves "1500" and "12a" leaves "12". A
  // paste is not trimmed like that: "12a" is dropped whole and the old "200" stays. Other texts
  // can be entered but are refused on confirming, such as "1.500" or "0x5DC", although the latter
  // is 1500 in hexadecimal.
  struct Case {
    const char* typed;   // after Ctrl+A
    const char* pasted;  // after the keys
    const char* shown;
    const char* stored;  // null: refused with the range box
  } const cases[] = {
      {"1 500", "", "1 500", "1500"},   {"1'500", "", "1500", "1500"},    {"1.500", "", "1.500", nullptr},
      {"1,5", "", "1,5", nullptr},      {"0x5DC", "", "0x5DC", nullptr},  {"5e3", "", "5e3", nullptr},
      {"12a", "", "12", "12"},          {"", "1 500", "1 500", "1500"},   {"", "1.500", "1.500", nullptr},
      {"", "0x5DC", "0x5DC", nullptr},  {"", "12a", "200", "200"},        {"\b", "", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\" pasted \"" + c.pasted + "\"");
    boxes_.boxes.clear();
    std::string shown;
    const int result = Run(config, "GestioneCattura", [&](QWidget* form) {
      QLineEdit* line = Edit<TUpDownEdit>(form, "DelayCattura")->Edit();
      line->setFocus();
      test::PressKey(line, Qt::Key_A, Qt::ControlModifier);
      // This row stands for a press of Backspace on the selected text, which empties the field.
      if (QString(c.typed) == "\b")
        test::PressKey(line, Qt::Key_Backspace);
      else
        test::TypeKeys(line, c.typed);
      // With no typed keys the selection is still in place, so the paste replaces the whole text.
      if (*c.pasted) test::Paste(line, c.pasted);
      // Read before the button is pressed, so that the check concerns the field as the user saw
      // it.
      shown = line->text().toStdString();
      Child<QPushButton>(form, "BtnConferma")->click();
      if (form->isVisible()) Child<QPushButton>(form, "BtnAnnulla")->click();
    });
    EXPECT_EQ(shown, c.shown);
    if (c.stored) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(config.StoredText("GestioneCattura", "DelayCattura"), c.stored);
      EXPECT_TRUE(boxes_.boxes.empty());
    } else {
      EXPECT_EQ(result, 2);
      EXPECT_EQ(config.StoredText("GestioneCattura", "DelayCattura"), "200");
      ASSERT_EQ(boxes_.boxes.size(), 1u);
      EXPECT_EQ(boxes_.boxes[0].text, "Il valore di \"" + config.GetKeyCaption("GestioneCattura", "DelayCattura") +
                                          "\" deve essere un numero intero da 0 a 600000.");
    }
    // Every refused case expects "200" to be still stored, so an accepted value must be undone
    // here.
    ASSERT_TRUE(config.WriteInteger("GestioneCattura", "DelayCattura", 200));
  }
}

// A hand-edited file with numbers out of their ranges: the dialog shows what the program uses,
// and confirming keeps that; every number field shows the ends of its range whole.
TEST_F(SettingsDialogTest, ShowsAndKeepsTheNumbersTheProgramUses) {
  TConfigurazione config = Make(kShippedTemplate);
  ASSERT_TRUE(config.WriteString("GestioneCattura", "DelayCattura", "999999"));
  ASSERT_TRUE(config.WriteString("GestioneCattura", "ScrollBorderColor", "-16"));
  ASSERT_TRUE(config.WriteString("Interfaccia", "DimAnteprime", "100000"));
  ASSERT_TRUE(config.WriteString("Interfaccia", "LimiteUndo", "-5"));
  ASSERT_TRUE(config.WriteString("Interfaccia", "ColoreSfondo", "-1"));
  ASSERT_TRUE(config.WriteString("Editor", "GrigliaX", "0"));
  // Loading brings the stored numbers into their ranges: 999999 for the delay becomes 600000. The
  // dialog has to show these corrected values and not the text of the file.
  LoadProgramSettings(config, true);
  const TProgramSettings used = ProgramSettings;
  ASSERT_EQ(used.DelayCattura, 600000);
  // The expected values are taken from the loaded settings, so the table holds for whatever limits
  // the program applies.
  struct Shown {
    const char* section;
    const char* key;
    int value;
  } const shown[] = {
      {"GestioneCattura", "DelayCattura", used.DelayCattura}, {"GestioneCattura", "ScrollBorderColor", used.ScrollBorderColor},
      {"Interfaccia", "DimAnteprime", used.DimAnteprime},     {"Interfaccia", "LimiteUndo", used.LimiteUndo},
      {"Interfaccia", "ColoreSfondo", used.ColoreSfondo},     {"Editor", "GrigliaX", used.GrigliaX},
  };
  const int result = Run(config, "", [&](QWidget* form) {
    for (int i = 0; i < config.GetSectionCount(); ++i) {
      SelectPage(form, i);
      const std::string section = config.GetSectionName(i);
      for (const Shown& s : shown) {
        if (section != s.section) continue;
        // The lookup gives null when the key's editor is not a number field; the remaining keys of
        // the table are colours.
        if (auto* number = Edit<TUpDownEdit>(form, s.key))
          EXPECT_EQ(number->Text().toStdString(), std::to_string(s.value)) << s.key;
        else
          EXPECT_EQ(Edit<TColorEdit>(form, s.key)->Color(), s.value) << s.key;
      }
      const TStringList keys = config.GetSectionKeys(section);
      for (int k = 0; k < keys.Count(); ++k) {
        if (config.GetFieldType(section, keys[k]) != SettingFieldType::Int) continue;
        QLineEdit* line = Edit<TUpDownEdit>(form, keys[k])->Edit();
        const QString loaded = line->text();
        const std::optional<TNumberRange> range = NumberSettingRange(section, keys[k]);
        // Both ends are tried because either can be the longer text, for instance through a minus
        // sign.
        for (const int end : {range->Min, range->Max}) {
          // The caret before the first digit and after the last one, as the text stands unscrolled:
          // the last one as far inside the right edge as the first one inside the left.
          line->setText(QString::number(end));
          line->setCursorPosition(0);
          // The left margin is measured first and then asked for on the right as well. With the
          // first caret at 4 in a field 60 wide, the last one may stand at 56 at most.
          const int start = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
          line->end(false);
          EXPECT_LE(line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() + start, line->width())
              << keys[k] << " does not show " << end << " whole";
        }
        // Puts the loaded text back, or leaving the page would store the end of the range.
        line->setText(loaded);
      }
    }
    Child<QPushButton>(form, "BtnConferma")->click();
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(boxes_.boxes.empty());
  for (const Shown& s : shown) EXPECT_EQ(config.StoredText(s.section, s.key), std::to_string(s.value)) << s.key;
  // A second load now finds numbers already in range and must give the same settings as the first.
  LoadProgramSettings(config, true);
  EXPECT_TRUE(ProgramSettings == used);
  ProgramSettings = TProgramSettings{};
}

TEST_F(SettingsDialogTest, MissingTemplateGivesAnEmptyDialogWithAMessage) {
  TConfigurazione config = Make(dir_.Path() + "none.tpl");
  // Starts at -1, so that a lambda that did not run cannot be taken for an empty tree.
  int nodes = -1;
  Run(config, "", [&](QWidget* form) {
    nodes = Child<QTreeWidget>(form, "AlberoImpostazioni")->topLevelItemCount();
    Child<QPushButton>(form, "BtnConferma")->click();
  });
  EXPECT_EQ(nodes, 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_NE(boxes_.boxes[0].text.find("Settings.tpl"), std::string::npos);
}

// A value that cannot be written keeps the dialog open and is told with the file and why.
TEST_F(SettingsDialogTest, FailedWriteKeepsTheDialogOpen) {
  TConfigurazione config = Make(TypesTemplate());
  int result = Run(config, "", [&](QWidget* form) {
    // No value is stored yet, so no settings file stands in the way and a folder can take its name
    // below. Opening that path for writing then fails with EISDIR.
    Edit<QLineEdit>(form, "Testo")->setText("x");
    ::mkdir(config.GetIniFileName().c_str(), 0700);  // the file can no longer be written
    Child<QPushButton>(form, "BtnConferma")->click();
    EXPECT_TRUE(form->isVisible());
    ::rmdir(config.GetIniFileName().c_str());
    // The same value is confirmed again once the folder is gone. It must still be pending after
    // the failure, or the dialog would close without storing it.
    Child<QPushButton>(form, "BtnConferma")->click();
  });
  EXPECT_EQ(result, 1);
  // One box for two presses: the first press failed and the second passed in silence.
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "Impossibile salvare le impostazioni nel file " + config.GetIniFileName() + " (" +
                                      SystemErrorText(EISDIR) + ").");
  EXPECT_EQ(config.StoredText("Tipi", "Testo"), "x");
}

// A password that cannot be enciphered because the random file cannot be read is refused by
// naming that file and the reason, not the settings file, and the dialog stays.
TEST_F(SettingsDialogTest, APasswordRefusedForAnUnreadableRandomFileNamesThatFile) {
  TConfigurazione config = Make(TypesTemplate());
  // Taking away all permissions makes the file unreadable while it still exists, so the expected
  // reason is EACCES and not a missing file.
  ASSERT_EQ(::chmod(config.GetSeedFile().c_str(), 0), 0);
  test::BoundByFilePermissions bound;
  // Permission bits do not hold back a process running as root. Without this check, the chmod
  // above might have no effect and the password would simply be stored.
  ASSERT_TRUE(bound.Binding());
  const int result = Run(config, "", [&](QWidget* form) {
    Edit<QLineEdit>(form, "Password")->setText("nuova");
    Child<QPushButton>(form, "BtnConferma")->click();
    EXPECT_TRUE(form->isVisible());
    static_cast<QDialog*>(form)->reject();
  });
  EXPECT_EQ(result, 2);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  const std::string& text = boxes_.boxes[0].text;
  // The two escaped bytes are the UTF-8 form of an accented o. The blank after them matters, since
  // a hexadecimal escape would also take in any hex digits that followed directly.
  EXPECT_NE(text.find(config.GetSeedFile() + " non pu\xC3\xB2 essere letto (" + SystemErrorText(EACCES) + ")"),
            std::string::npos)
      << text;
  // The settings file is not at fault here, so naming it would send the user to the wrong place.
  EXPECT_EQ(text.find("Ravelo.ini"), std::string::npos) << text;
}

}  // namespace
}  // namespace ravelo
