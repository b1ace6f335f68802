/*
 * Drives the PDF template designer as a user would: items are dropped on its page, templates are
 * saved, loaded and closed, and the tests look at the files, the window title and the messages
 * that result. The fixture builds the designer with its prompts replaced by callbacks, so a test
 * steers the name prompt by setting name_. Message boxes are caught by a BoxRecorder, and file
 * dialogs are handled by a function passed to WhenModal. Both have to be in place before the
 * action that opens the box or dialog.
 */
#include "designer/Pdfdesigner.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "designer/Designerpage.h"
#include "designer/Designerruler.h"
#include "designer/Oggetto.h"
#include "designer/Schemafile.h"
#include "designer/Schemarender.h"
#include "foundation/AtomicFile.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "tests/designer/DesignerTestSupport.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

// The PDF designer on the shipped PDF palette, answering the name prompt with name.
class PdfDesignerTest : public test::DesignerFixture {
 protected:
  // Builds a new designer and destroys the one from an earlier call, so a pointer returned before
  // is no longer valid. The callbacks read name_ and count changes_ when they are called, so a
  // test may change name_ after opening. An empty path opens a new template.
  TFormPdfDesigner* Open(const std::string& path = {}) {
    designer_ = std::make_unique<TestPdfDesigner>([this] { ++changes_; });
    // The unique_ptr owns the window. If closing deleted it as well, it would be freed twice, and
    // a test could not ask a closed designer whether it is visible.
    designer_->setAttribute(Qt::WA_DeleteOnClose, false);
    designer_->AskName = [this] { return name_; };
    designer_->SetAskPicture([this] { return userData_ + "Pics/Logo.bmp"; });
    designer_->OpenSchema(path);
    return designer_.get();
  }

  struct TestPdfDesigner : TFormPdfDesigner {
    using TFormPdfDesigner::TFormPdfDesigner;
    // Points the palette at the shipped data folder instead of the test's user folder, so the
    // dropped items are the real components.
    std::string GetComponentsFolder() const override { return std::string(RAVELO_DATA_DIR) + "/PdfDesigner/Components/"; }
  };

  std::unique_ptr<TestPdfDesigner> designer_;
  std::string name_;
  // Counts calls of the callback given to the constructor, which runs after a successful save.
  // Open does not reset it.
  int changes_ = 0;
};

// Follows one template from the empty page through a refused save, a first save and a copy,
// checking at each stage which file the designer regards as open.
TEST_F(PdfDesignerTest, ANewTemplateAsksItsNameAndIsSavedInTheReportFolder) {
  TFormPdfDesigner* designer = Open();
  EXPECT_EQ(designer->Page()->size(), QSize(596, 842));
  EXPECT_EQ(designer->windowTitle().toStdString(), "PDF Template Designer");
  for (const auto& [kind, item] : {std::pair{"Forma", "Screenshot"}, {"TestoPdf", "Testo"}, {"TestoPdf", "Etichetta"},
                                   {"Immagine", "Immagine"}, {"TestoPdf", "CampoTesto"}})
    ASSERT_TRUE(designer->DropPaletteItem(kind, item, {40, 40})) << item;

  // name_ is still empty, which the designer takes as a cancelled prompt: nothing is saved and no
  // file becomes the open one.
  EXPECT_FALSE(designer->SaveSchema("")) << "no name given";
  EXPECT_EQ(designer->OpenedFile(), "");
  name_ = "Fattura";
  ASSERT_TRUE(designer->SaveSchema(""));
  const std::string fattura = userData_ + "Report/Fattura.scm";
  EXPECT_EQ(designer->OpenedFile(), fattura);
  // Still 1 after two attempts, so the refused save did not announce a change.
  EXPECT_EQ(changes_, 1) << "the report lists are rebuilt";
  EXPECT_EQ(designer->windowTitle().toStdString(), "PDF Template Designer - Fattura.scm");
  const TSchemaLayer layer = LoadSchemaLayer(fattura);
  ASSERT_EQ(layer.Objects.size(), 5u);
  // Three items were dropped with the same kind, TestoPdf, yet they are saved as TEXT, LABEL and
  // TEXT: the type comes from the palette item, not from the kind. The last one is told from a
  // plain text by its reference, FIELDREF.
  std::vector<std::string> types;
  for (const auto& object : layer.Objects) types.push_back(object->GetType());
  EXPECT_EQ(types, (std::vector<std::string>{"SCREENSHOT", "TEXT", "LABEL", "IMAGE", "TEXT"}));
  EXPECT_EQ(layer.Objects[4]->GetRefBase(), "FIELDREF");

  std::string first;
  ASSERT_TRUE(ReadWholeFile(fattura, first));
  // The extra object makes the page differ from the saved file. If the copy also wrote to the
  // first template, the byte comparison below would notice.
  designer->DropPaletteItem("Forma", "Screenshot", {200, 300});
  ASSERT_TRUE(designer->SaveAsTemplate("Copia"));
  std::string unchanged;
  ASSERT_TRUE(ReadWholeFile(fattura, unchanged));
  EXPECT_EQ(unchanged, first) << "the first template stays as it was";
  EXPECT_EQ(designer->OpenedFile(), userData_ + "Report/Copia.scm");
  EXPECT_EQ(designer->windowTitle().toStdString(), "PDF Template Designer - Copia.scm");
}

// Tries every bad name by both routes, through the prompt and as a direct argument. One message is
// expected for each refusal, so 4 names by 2 routes give 8 boxes.
TEST_F(PdfDesignerTest, NamesThatLeaveTheReportFolderAreRefused) {
  TFormPdfDesigner* designer = Open();
  test::BoxRecorder errors;
  for (const char* name : {"../Fattura", "a/b", "..", "."}) {
    name_ = name;
    EXPECT_FALSE(designer->SaveSchema("")) << name;
    EXPECT_FALSE(designer->SaveAsTemplate(name)) << name;
  }
  EXPECT_EQ(errors.boxes.size(), 8u);
  // Where ../Fattura would have landed when taken from the Report folder.
  EXPECT_FALSE(FileExists(userData_ + "Fattura.scm"));
  EXPECT_EQ(designer->OpenedFile(), "");
}

// A name differing from a template's only in case or surrounding blanks is that template: saving
// under it asks before replacing it, and makes no twin.
TEST_F(PdfDesignerTest, NamesDifferingInBlanksOrCaseAreTheSameTemplate) {
  TFormPdfDesigner* designer = Open();
  designer->DropPaletteItem("TestoPdf", "Testo", {10, 10});
  // The blanks at both ends are dropped before the file name is made, which gives Uni.scm.
  ASSERT_TRUE(designer->SaveAsTemplate(" Uni "));
  EXPECT_EQ(designer->OpenedFile(), userData_ + "Report/Uni.scm");
  for (const char* name : {"Uni ", "uni", " UNI"}) {
    // A new recorder for each name, so the count of 1 belongs to this attempt. The question names
    // the existing Uni.scm and not the spelling that was typed.
    test::BoxRecorder answers(kIdNo);
    EXPECT_FALSE(designer->SaveAsTemplate(name)) << name;
    ASSERT_EQ(answers.boxes.size(), 1u) << name;
    EXPECT_NE(answers.boxes[0].text.find("Report/Uni.scm esiste"), std::string::npos) << answers.boxes[0].text;
  }
  test::BoxRecorder yes(kIdYes);
  name_ = "uni ";
  EXPECT_TRUE(designer->SaveSchema(""));
  EXPECT_EQ(designer->OpenedFile(), userData_ + "Report/Uni.scm");
  // Looks for twins under the typed spellings. The second check relies on a file system that tells
  // upper case from lower case; elsewhere uni.scm and Uni.scm would be one file.
  EXPECT_FALSE(FileExists(userData_ + "Report/Uni .scm"));
  EXPECT_FALSE(FileExists(userData_ + "Report/uni.scm"));

  // A folder at the name is said to be one, with no question whether to replace it.
  std::filesystem::create_directories(userData_ + "Report/Cartella.scm");
  // Yes is the answer that would let a replacement go ahead. The save must fail all the same, and
  // the single box is the refusal, not a question.
  test::BoxRecorder folder(kIdYes);
  EXPECT_FALSE(designer->SaveAsTemplate("Cartella"));
  ASSERT_EQ(folder.boxes.size(), 1u);
  // The escapes are the UTF-8 bytes of the accented letters. A hex escape runs on over following
  // hex digits, so the blank after each of them matters: an e placed directly behind would be read
  // as part of it.
  EXPECT_EQ(folder.boxes[0].text, "Il file " + userData_ + "Report/Cartella.scm non pu\xC3\xB2 essere scritto: \xC3\xA8 una cartella.");
}

TEST_F(PdfDesignerTest, SaveAsShowsTheSaveDialogOfTemplates) {
  TFormPdfDesigner* designer = Open();
  designer->DropPaletteItem("TestoPdf", "Testo", {10, 10});
  int asked = 0;
  // Replaces the prompt set by Open with one that counts, to show that neither menu item goes
  // through it.
  designer->AskName = [&asked] {
    ++asked;
    return std::string("Nome");
  };
  const std::string chosen = temp_.Path() + "Altrove.scm";
  for (const char* item : {"MenuItemSalvaConNome", "PopSalva"}) {
    // Removes the file of the previous round, so that FileExists proves this item saved it and no
    // question about replacing comes up.
    std::remove(chosen.c_str());
    QStringList filters;
    // Registered before the trigger, because the dialog holds up the calling code until it is
    // closed. A failed ASSERT in here leaves this function alone, not the test.
    test::WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_TRUE(dialog) << modal->metaObject()->className();
      filters = dialog->nameFilters();
      dialog->selectFile(QString::fromStdString(chosen));
      // QFileDialog declares accept as protected, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(dialog, "accept");
    });
    designer->findChild<QAction*>(item)->trigger();
    EXPECT_EQ(filters, QStringList{"PDF Schema Template (*.SCM *.scm)"}) << item;
    EXPECT_EQ(designer->OpenedFile(), chosen) << item;
    EXPECT_TRUE(FileExists(chosen)) << item;
  }
  EXPECT_EQ(asked, 0) << "the name prompt belongs to the template items";
  EXPECT_EQ(changes_, 2) << "the report lists are rebuilt after each save";
}

// The report templates and the capture layouts each start in the folder last chosen for them:
// a template saved in the report folder does not send the layouts' dialogs there.
TEST_F(PdfDesignerTest, TemplatesAndLayoutsKeepAFolderEach) {
  // A user configuration of the test's own, where the dialogs keep their folders.
  struct Config {
    // The variable is set before the configuration starts, and the destructor undoes both in
    // reverse order. As a local object it is also cleaned up when an ASSERT ends the test early.
    explicit Config(const std::string& data) {
      ::setenv("XDG_DATA_HOME", data.c_str(), 1);
      InitSharedConfig("Morvanta/Ravelo");
    }
    ~Config() {
      FreeSharedConfig();
      ::unsetenv("XDG_DATA_HOME");
    }
  } config(temp_.Path() + "data");
  SetUserDataDir(userData_);
  // Opens the load dialog, notes the folder it starts in and cancels, so no schema is loaded. The
  // slash is added because absolutePath leaves it off, while the report folder it is compared with
  // ends in one.
  const auto startOfLoad = [](TFormGenericDesigner& designer) {
    std::string start;
    test::WhenModal([&start](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_TRUE(dialog) << modal->metaObject()->className();
      start = dialog->directory().absolutePath().toStdString() + "/";
      dialog->reject();
    });
    designer.findChild<QAbstractButton*>("BtnCaricaSchema")->click();
    return start;
  };

  TFormPdfDesigner* designer = Open();
  designer->DropPaletteItem("TestoPdf", "Testo", {10, 10});
  const std::string reports = UserSubFolder("Report");
  // Saving through the dialog is what makes the report folder the last one chosen for templates;
  // accept is reached through QDialog, where it is public.
  test::WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_TRUE(dialog) << modal->metaObject()->className();
    dialog->selectFile(QString::fromStdString(reports + "Fattura.scm"));
    static_cast<QDialog*>(dialog)->accept();  // as its Save button does
  });
  designer->findChild<QAction*>("MenuItemSalvaConNome")->trigger();
  ASSERT_TRUE(FileExists(reports + "Fattura.scm"));

  // A plain designer for the capture layouts. It lives on the stack, so closing must not delete
  // it.
  TFormGenericDesigner layouts;
  layouts.setAttribute(Qt::WA_DeleteOnClose, false);
  layouts.OpenSchema("");
  // The layouts' dialog is opened first, so the check after it also shows that this did not
  // disturb the folder kept for templates.
  EXPECT_NE(startOfLoad(layouts), reports) << "the layouts keep a folder of their own";
  EXPECT_EQ(startOfLoad(*designer), reports);
}

// Carica of the shipped default report shows its three objects; a file of report sections that
// name no object's kind is refused with the reason and the page is left as it was.
TEST_F(PdfDesignerTest, CaricaShowsTheDefaultReportAndRefusesSectionsOfNoKind) {
  const std::string bare = temp_.Path() + "Bare.scm";
  // Type, X and Text are present but KindOf is not, which is the key the refusal names.
  ASSERT_TRUE(WriteFileAtomically(bare, "[*Generale*]\r\n[Oggetto1]\r\nType=LABEL\r\nX=32\r\nText=Titolo\r\n"));
  const auto load = [](TFormGenericDesigner& designer, const std::string& path) {
    test::WhenModal([&path](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_TRUE(dialog) << modal->metaObject()->className();
      dialog->selectFile(QString::fromStdString(path));
      static_cast<QDialog*>(dialog)->accept();
    });
    designer.findChild<QAbstractButton*>("BtnCaricaSchema")->click();
  };
  TFormPdfDesigner* designer = Open();
  test::BoxRecorder boxes;
  load(*designer, std::string(RAVELO_DATA_DIR) + "/Report/Default.scm");
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_EQ(designer->Objects().size(), 3u);
  struct Shown {
    std::string type, firstLine;
    QRect place;
  };
  // The places fit a page of 596 by 842 with a margin of 32: 32 + 532 leaves 32 on the right, and
  // the last object ends at 640 + 170 = 810, which leaves 32 below.
  const Shown shown[] = {{"LABEL", "[TblExtra.Title]", {32, 32, 532, 24}},
                         {"SCREENSHOT", "", {32, 64, 532, 560}},
                         {"TEXT", "Cattura n. [TblScreens.ImgIndex] del [TblScreens.Date]", {32, 640, 532, 170}}};
  for (std::size_t i = 0; i < 3; ++i) {
    const TOggetto& object = *designer->Objects()[i];
    EXPECT_EQ(object.GetType(), shown[i].type);
    // The screenshot has no text lines, so the count is checked before the first line is read.
    EXPECT_EQ(object.GetText().Count() ? object.GetText()[0] : "", shown[i].firstLine);
    EXPECT_EQ(QRect(object.GetPosition(), object.GetSize()), shown[i].place) << shown[i].type;
  }

  load(*designer, bare);
  // The recorder has been in place since before the first load, which raised nothing, so this one
  // box comes from the refused file.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Il file " + bare +
                                     " non contiene oggetti del designer: nessuna delle sue sezioni ne indica il tipo "
                                     "(KindOf).");
  EXPECT_EQ(designer->Objects().size(), 3u) << "the page is left as it was";
}

TEST_F(PdfDesignerTest, ClosingANeverSavedTemplateAsksItsName) {
  TFormPdfDesigner* designer = Open();
  designer->DropPaletteItem("TestoPdf", "Testo", {10, 10});
  designer->show();
  // Answers Yes to saving on close. With name_ empty the save fails and the close is given up;
  // with a name set, the same answer saves the file and the window goes.
  test::BoxRecorder yes(kIdYes);
  designer->close();
  EXPECT_TRUE(designer->isVisible()) << "a cancelled name keeps the designer open";
  name_ = "Chiusura";
  designer->close();
  EXPECT_FALSE(designer->isVisible());
  EXPECT_TRUE(FileExists(userData_ + "Report/Chiusura.scm"));
}

// Scala counts in tenths, so 10 is natural size. Scala=20 doubles the 596 by 842 page to 1192 by
// 1684 and the ruler scale from 75 to 150. Scala=5 would give 37.5, which is cut to 37.
TEST_F(PdfDesignerTest, TheZoomOfATemplateScalesThePage) {
  const std::string path = userData_ + "Report/Doppio.scm";
  // The Report folder has to exist before the file can be written into it.
  ForceDirectories(ExtractFilePath(path));
  ASSERT_TRUE(WriteFileAtomically(path, "[*Generale*]\r\nScala=20\r\n"));
  TFormPdfDesigner* designer = Open(path);
  EXPECT_EQ(designer->Page()->size(), QSize(1192, 1684));
  EXPECT_EQ(designer->RulerScale(), 150);
  ASSERT_TRUE(WriteFileAtomically(path, "[*Generale*]\r\nScala=5\r\n"));
  // Opens a new designer on the rewritten file; the one in designer is gone from here on. The last
  // check opens no file and gets the plain 75.
  EXPECT_EQ(Open(path)->RulerScale(), 37);
  EXPECT_EQ(Open()->RulerScale(), 75);
}

// The rulers and the corner between them are found by object name, so renaming those widgets
// breaks this test. The unit has to agree in both rulers and in the corner's tooltip.
TEST_F(PdfDesignerTest, TheRulersCountCentimetres) {
  TFormPdfDesigner* designer = Open();
  for (const char* name : {"RulerTop", "RulerLeft"})
    EXPECT_EQ(designer->findChild<TDesignerRuler*>(name)->Units(), TRulerUnits::Centimetres) << name;
  EXPECT_EQ(designer->findChild<QLabel*>("RulerCorner")->toolTip(), "centimeter");
}

}  // namespace
}  // namespace ravelo
