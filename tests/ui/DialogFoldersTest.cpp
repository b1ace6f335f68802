#include "ui/DialogFolders.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/Configurazione.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportlanguage.h"
#include "tests/support/TempDir.h"
#include "tests/support/EventPump.h"

namespace ravelo {
namespace {

// A home folder of the test's own, and the user configuration in its data folder.
class DialogFoldersTest : public ::testing::Test {
 protected:
  DialogFoldersTest() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    ::setenv("HOME", Home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Home() + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (Home() + "/.local/share").c_str(), 1);
  }
  ~DialogFoldersTest() override {
    FreeSharedConfig();
    SetUserDataDir("");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::string Home() const { return dir_.Path() + "home"; }
  std::string Folder(const std::string& sub) const {
    std::filesystem::create_directories(Home() + "/" + sub);
    return Home() + "/" + sub;
  }
  static std::string Start(TDialogPurpose purpose) { return DialogStartFolder(purpose).toStdString(); }

  test::TempDir dir_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// Without a remembered folder, pictures start in the pictures folder and everything else in
// the documents folder, each falling back to the next that exists and finally to home.
TEST_F(DialogFoldersTest, StandardFoldersWhenNothingIsRemembered) {
  std::filesystem::create_directories(Home());
  EXPECT_EQ(Start(TDialogPurpose::OpenPictures), Home());
  EXPECT_EQ(Start(TDialogPurpose::Archive), Home());
  const std::string documents = Folder("Documents");
  EXPECT_EQ(Start(TDialogPurpose::OpenPictures), documents);
  const std::string pictures = Folder("Pictures");
  using P = TDialogPurpose;
  for (const P purpose : {P::OpenPictures, P::MaskPictures, P::DesignerPictures, P::SavePicture, P::Export,
                          P::BatchEffects, P::SchemaImage})
    EXPECT_EQ(Start(purpose), pictures) << static_cast<int>(purpose);
  for (const P purpose : {P::ExportPdf, P::ExportXml, P::Archive, P::Program, P::Attachment, P::Layout,
                          P::ReportTemplate, P::ColorList, P::ErrorReport, P::Document})
    EXPECT_EQ(Start(purpose), documents) << static_cast<int>(purpose);
}

// The folder the user last chose for a purpose is where its next dialog starts, kept in the
// user configuration; a remembered folder that is gone is passed over.
TEST_F(DialogFoldersTest, TheLastFolderOfEachPurposeIsRemembered) {
  InitSharedConfig("Morvanta/Ravelo");
  const std::string pictures = Folder("Pictures"), documents = Folder("Documents");
  const std::string shots = Folder("shots"), out = Folder("out");
  dir_.Write("home/shots/a.png", "x");

  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  StartInDialogFolder(dialog, TDialogPurpose::OpenPictures);
  EXPECT_EQ(QDir(dialog.directory()).absolutePath().toStdString(), pictures);
  dialog.selectFile(QString::fromStdString(shots + "/a.png"));
  static_cast<QDialog&>(dialog).accept();  // as the Open button does
  RememberDialogFolder(TDialogPurpose::Export, QString::fromStdString(out), true);

  EXPECT_EQ(Start(TDialogPurpose::OpenPictures), shots);
  EXPECT_EQ(Start(TDialogPurpose::Export), out);
  EXPECT_EQ(Start(TDialogPurpose::Archive), documents);
  EXPECT_EQ(UserConfig()->ReadString("Persistenza", "CartellaApriImmagini", ""), shots);
  std::filesystem::remove_all(out);
  EXPECT_EQ(Start(TDialogPurpose::Export), pictures);

  // Every purpose keeps a folder of its own.
  const int purposes = static_cast<int>(TDialogPurpose::Document) + 1;
  for (int p = 0; p < purposes; ++p)
    RememberDialogFolder(static_cast<TDialogPurpose>(p), QString::fromStdString(Folder("p" + std::to_string(p))), true);
  for (int p = 0; p < purposes; ++p)
    EXPECT_EQ(Start(static_cast<TDialogPurpose>(p)), Home() + "/p" + std::to_string(p)) << p;
}

// Qt's own dialog opens at a size made for its short English headings: in Italian "Dimensioni"
// and the date of a change were cut short until it was fitted.
// As Qt opens it, and as it comes back after the user widened the name column of a dialog
// left at its first size and narrowed the type column to its heading; the types of the files,
// read after it opened, show whole too.
TEST(FileDialogFit, HeadingsAndADateShowWholeInTheUsersLanguage) {
  ASSERT_TRUE(InstallQtTranslations("Italiano"));
  const QString date = QLocale::system().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
  test::TempDir folder;
  folder.Write("a.pdf", "%PDF-1.4\n");
  folder.Write("b.deb", "");
  folder.Write("c.html", "<p>text</p>\n");
  for (const int nameWidth : {0, 520}) {
    SCOPED_TRACE("name column " + std::to_string(nameWidth));
    QFileDialog dialog(nullptr, QString(), QString::fromStdString(folder.Path()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(624, 412);
    QTreeView* tree = dialog.findChild<QTreeView*>("treeView");
    QHeaderView* header = tree->header();
    if (nameWidth) {
      header->resizeSection(0, nameWidth);
      header->resizeSection(2, header->sectionSizeHint(2));
    }
    dialog.show();
    FitFileDialog(dialog);
    const int last = header->count() - 1;
    const auto typesShow = [&] {
      for (int column = 1; column < last; ++column)
        if (header->sectionSize(column) < static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(column)) return false;
      return tree->model()->rowCount(tree->rootIndex()) == 3;
    };
    EXPECT_TRUE(test::PumpUntil(typesShow)) << "the folder's types show whole once it is read";
    for (int column = 1; column <= last; ++column)
      EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
          << header->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    EXPECT_GE(header->sectionSize(last), QFontMetrics(dialog.font()).horizontalAdvance(date));
    EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), tree->viewport()->width())
        << "the date column ends within the view";
  }
  InstallQtTranslations("English");
}

}  // namespace
}  // namespace ravelo
