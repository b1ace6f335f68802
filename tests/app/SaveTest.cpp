/*
 * Drives the main window's save, export, copy and menu code over a small catalog, then reads the
 * outcome back from disk, the catalog tables, the clipboard, the settings or the menus. The
 * fixture leaves a pending 40 x 30 black edit over a stored 64 x 48 capture, so a size alone tells
 * whether a result came from the edit or from the stored file. Message boxes end up in a recorder
 * that also answers them, and dialogs are answered by handlers that must be registered before the
 * call that opens them, since that call returns only when the dialog is closed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Rawbmp.h"
#include "output/ExportController.h"
#include "tables/Fields.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/Component.h"
#include "tests/support/EventPump.h"
#include "tests/support/KilledWrite.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"
#include "ui/Support/Supportform.h"

namespace ravelo {
namespace {

// The main window over three captures of 64 x 48, the first on display and edited: a black
// top-left corner and the picture cut to 40 x 30.
class SavingTheViewer : public test::CatalogFixture {
 protected:
  // The in-memory tables are emptied once the catalog has been made, so the rows looked up later
  // are the ones that came in while the window started, not those the catalog helper left behind.
  // The settings are set before the window is built, and FormRaveloMain points at it before it is
  // shown.
  void SetUp() override {
    ProgramSettings.DimAnteprime = 64;
    ProgramSettings.PreviewStrategy = 0;
    test::MakeCaptureCatalog(3);
    DC->TblScreens->EmptyTable();
    DC->TblExtra->EmptyTable();
    window = std::make_unique<TFormRaveloMain>();
    FormRaveloMain = window.get();
    window->show();
    QApplication::processEvents();
    ASSERT_TRUE(window->CatalogView().ShowCatalogImage(0));
    // Boxes raised while starting or showing the capture are dropped here, because several tests
    // require an empty recorder at their end.
    boxes.boxes.clear();
    // copy() yields an image with its own pixels, so the fill does not touch the picture on
    // display until CopyFromImage puts the smaller image in its place.
    QImage edited = window->Picture()->MemoryImage().copy(0, 0, 40, 30);
    edited.fill(Qt::black);
    window->Picture()->CopyFromImage(edited);
    // The picture was changed directly rather than through an editing tool, so the flag that marks
    // unsaved edits is raised by hand.
    window->ImageModified = true;
  }
  void TearDown() override {
    // The window is destroyed while FormRaveloMain still points at it, so code that runs during
    // destruction and uses the global does not meet a null pointer.
    window.reset();
    FormRaveloMain = nullptr;
  }

  // Answers No to a box, unless a test sets up a recorder of its own, which then receives the
  // boxes for as long as it lives.
  test::BoxRecorder boxes{kIdNo};
  std::unique_ptr<TFormRaveloMain> window;
  test::TempDir out;
};

TEST_F(SavingTheViewer, SaveWritesTheEditsOverTheCaptureAndRenewsItsThumbnailAndSize) {
  window->Export().PopSalvaClick();
  EXPECT_FALSE(window->ImageModified);
  const QImage stored = LoadBmpFile(ScreensFolder() + "Capture_0.bmp");
  EXPECT_EQ(stored.size(), QSize(40, 30));
  // pixel() returns alpha in the top byte; the mask drops it, so the check is on black alone,
  // whatever alpha the loaded bitmap carries.
  EXPECT_EQ(stored.pixel(5, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(LoadBmpFile(ThumbnailFileName(0)).pixel(5, 5) & 0xFFFFFF, 0u);
  // CatalogStore reads the row the table stands on, so the row of capture 0 has to be located
  // before its width and height are checked.
  ASSERT_TRUE(LocateScreensRow(*DC->TblScreens, *DC->TblExtra, 0));
  EXPECT_EQ(CatalogStore(*DC->TblScreens).Width(), 40);
  EXPECT_EQ(CatalogStore(*DC->TblScreens).Height(), 30);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SavingTheViewer, SaveOnAnEditedPngCaptureAsksWhetherToKeepItsTransparency) {
  QImage seeThrough(64, 48, QImage::Format_ARGB32);
  seeThrough.fill(QColor(255, 0, 0, 128));
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && seeThrough.save(&buffer, "PNG"));
  // Yes keeps the stored file, 64 wide and without the edit; No writes the edit as an opaque
  // picture, 40 wide. Each answer gets a capture of its own, so the first save cannot influence
  // the second.
  const struct {
    int capture, answer;
    bool kept;
  } cases[] = {{1, kIdYes, true}, {2, kIdNo, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept ? "kept" : "not kept");
    test::ReplaceCaptureFile(c.capture, png.toStdString());
    DC->SaveCatalog();
    // The edit left from the fixture or the previous round is disowned first, so that moving to
    // another capture does not involve unsaved changes.
    window->ImageModified = false;
    ASSERT_TRUE(window->CatalogView().ShowCatalogImage(c.capture));
    QImage edited = window->Picture()->MemoryImage().copy(0, 0, 40, 30);
    edited.fill(Qt::black);
    window->Picture()->CopyFromImage(edited);
    window->ImageModified = true;
    // Created after the capture is shown, so the single box counted below is the one the save
    // raised.
    test::BoxRecorder answers(c.answer);
    window->Export().PopSalvaClick();
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].caption, "Mantenere canale alpha?");
    EXPECT_FALSE(window->ImageModified);
    const std::string path = ScreensFolder() + CaptureFileName(c.capture) + ".png";
    std::string stored;
    ASSERT_TRUE(ReadWholeFile(path, stored));
    ASSERT_TRUE(LocateScreensRow(*DC->TblScreens, *DC->TblExtra, c.capture));
    if (c.kept) {
      // A byte comparison, not a pixel one: keeping the transparency must leave the very file that
      // was stored, although ImageModified is cleared as after a normal save.
      EXPECT_EQ(stored, png.toStdString());
      EXPECT_EQ(CatalogStore(*DC->TblScreens).Width(), 64);
    } else {
      const QImage written = QImage::fromData(QByteArray::fromStdString(stored), "PNG");
      EXPECT_EQ(written.size(), QSize(40, 30));
      // Here alpha is compared as well: 0xFF in the top byte means the transparency is gone, and
      // the zeros below it are the black of the edit.
      EXPECT_EQ(written.pixel(5, 5), 0xFF000000u);
      EXPECT_EQ(CatalogStore(*DC->TblScreens).Width(), 40);
    }
  }
}

TEST_F(SavingTheViewer, SaveAsWritesTheFormatItsExtensionNames) {
  // The names cover upper and mixed case, the four-letter JPEG extension and no extension at all.
  // "c" is written as BMP under exactly that name, since it is read back without anything
  // appended.
  for (const auto& [name, format] : {std::pair{"a.PNG", "PNG"}, {"b.jpeg", "JPEG"}, {"c", "BMP"}, {"d.Bmp", "BMP"}}) {
    ASSERT_TRUE(window->Export().SaveImageByExtension(out.Path() + name)) << name;
    QImage written(QString::fromStdString(out.Path() + name), format);
    EXPECT_EQ(written.size(), QSize(40, 30)) << name;
  }
  // Saving under another name changes neither the capture nor the edited state.
  EXPECT_TRUE(window->ImageModified);
  EXPECT_EQ(LoadBmpFile(ScreensFolder() + "Capture_0.bmp").size(), QSize(64, 48));
}

// "Salva con nome" keeping a PNG capture's transparency copies the stored file: killed at any
// of twenty moments while it writes over an earlier file, it leaves the earlier file or the
// new one, whole, and the next start leaves no temporary file behind.
TEST_F(SavingTheViewer, SaveAsKeepingTransparencyKilledWhileItWritesLeavesTheOldFileOrTheNew) {
  // Noise, so that the file is large and written in many pieces.
  QImage seeThrough(800, 600, QImage::Format_ARGB32);
  // A fixed seed and unsigned arithmetic, which wraps at 32 bits, give the same pixels on each
  // run: the first is 1 * 1103515245 + 12345 = 1103527590. Alpha varies too, as the whole value is
  // used as the pixel.
  std::uint32_t noise = 1;
  for (int y = 0; y < seeThrough.height(); ++y)
    for (int x = 0; x < seeThrough.width(); ++x) seeThrough.setPixel(x, y, noise = noise * 1103515245u + 12345u);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && seeThrough.save(&buffer, "PNG"));
  test::ReplaceCaptureFile(1, png.toStdString());
  DC->SaveCatalog();
  window->ImageModified = false;
  ASSERT_TRUE(window->CatalogView().ShowCatalogImage(1));
  // Must be in place before the writes begin, since keeping the transparency depends on the answer
  // Yes.
  test::BoxRecorder keepAlpha(kIdYes);
  const std::string target = out.Path() + "Salvata.png";
  // The new content expected is the stored PNG, byte for byte, because a Yes copies that file
  // instead of encoding the picture. RemoveInterruptedWrites stands for the next start, working
  // from the journal of temporary files.
  test::ExpectKillsLeaveTheOldFileOrTheNew(
      target, "an earlier picture of the user's", png.toStdString(), TemporaryFilesJournal(),
      [&] { window->Export().SaveImageByExtension(target); }, RemoveInterruptedWrites, 20);
  // A killed write takes its boxes with it, so this recorder holds just the one from the write
  // that ran to its end in this process.
  ASSERT_EQ(keepAlpha.boxes.size(), 1u) << "the write here that counted the steps asks once";
  EXPECT_EQ(keepAlpha.boxes[0].caption, "Mantenere canale alpha?");
}

// A write that fails names the file and the system's reason, in each format: a device that is
// always full (of our own, so that a fault cannot replace the system's) and a folder at the name.
TEST_F(SavingTheViewer, AFailedWriteIsReportedWithItsReasonAndKeepsTheEdits) {
  // One name per encoder: no extension gives BMP, the others PNG and JPEG. The device can be
  // opened but refuses data with ENOSPC, so the failure comes from writing, not from opening.
  for (const char* name : {"full", "full.png", "full.jpg"}) {
    const std::string full = out.Path() + name;
    // Making a device node needs privileges; without them the whole test is skipped, including the
    // folder cases below.
    if (::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) GTEST_SKIP() << "no device nodes here";
    boxes.boxes.clear();
    EXPECT_FALSE(window->Export().SaveImageByExtension(full)) << name;
    ASSERT_EQ(boxes.boxes.size(), 1u) << name;
    EXPECT_EQ(boxes.boxes[0].text, FileErrorText("Cannot create file", full, ENOSPC));
  }
  // A folder at the target name cannot be replaced by a file, so here the reason is EISDIR. The
  // expected text is built with FileErrorText, which keeps the comparison valid in whatever
  // language the messages are.
  for (const char* name : {"folder.bmp", "folder.png", "folder.jpg"}) {
    const std::string folder = out.Path() + name;
    std::filesystem::create_directory(folder);
    boxes.boxes.clear();
    EXPECT_FALSE(window->Export().SaveImageByExtension(folder)) << name;
    ASSERT_EQ(boxes.boxes.size(), 1u) << name;
    EXPECT_EQ(boxes.boxes[0].text, FileErrorText("Cannot create file", folder, EISDIR));
  }
  // The capture's row is pointed into a folder that does not exist, so a plain save fails too. The
  // edited flag must survive that, or the user could leave the capture without being asked about
  // the lost edits.
  DC->TblScreens->Edit();
  CatalogStore(*DC->TblScreens).SetPath(out.Path() + "missing/Capture_0.bmp");
  DC->TblScreens->Post();
  window->Export().PopSalvaClick();
  EXPECT_TRUE(window->ImageModified);
}

// Each kind of export starts in the folder last chosen for it: the XML file is not offered
// where the PDF files of the captures went, and the next PDF export goes there again.
TEST_F(SavingTheViewer, EachKindOfExportStartsInItsOwnLastFolder) {
  // The folder export works on the selected captures, so there has to be a selection before the
  // dialogs can be reached.
  SetAllSelected(*DC->TblScreens, true);
  const std::string pdfs = out.Path() + "pdf";
  std::filesystem::create_directories(pdfs);
  // The two handlers are used in the order they are registered: this one takes the folder dialog,
  // the next one the dialog that follows it.
  test::WhenModal([&](QWidget* modal) {
    auto* folders = qobject_cast<QFileDialog*>(modal);
    ASSERT_TRUE(folders) << modal->metaObject()->className();
    folders->setDirectory(QString::fromStdString(pdfs));
    // QFileDialog declares accept() protected while QDialog has it public; the call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(folders)->accept();  // as its Choose button does
  });
  // Closing this dialog abandons the export, yet the folder chosen before it must already be
  // remembered.
  test::WhenModal([](QWidget* scheme) { scheme->close(); });  // the name scheme: no export after all
  window->Export().ExportSelectedToFolder("PDF");

  // Opens an export just to read the folder its dialog starts in, then rejects it so that nothing
  // is written.
  const auto startFolder = [this](const char* ext) {
    std::string start;
    test::WhenModal([&start](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_TRUE(dialog) << modal->metaObject()->className();
      start = dialog->directory().absolutePath().toStdString();
      dialog->reject();
    });
    window->Export().ExportToSingleFile(ext);
    return start;
  };
  // XML is asked first on purpose: the PDF check after it also shows that opening the XML dialog
  // did not disturb the PDF folder. That folder was chosen in the export to separate files and is
  // read back in the export to a single file, so both share it.
  EXPECT_NE(startFolder("XML"), pdfs) << "the XML export keeps a folder of its own";
  EXPECT_EQ(startFolder("PDF"), pdfs);
}

TEST_F(SavingTheViewer, CopyPutsTheEditedPictureOnTheClipboard) {
  window->Export().CopyImageToClipboard();
  // The size 40 x 30 shows that the picture on display was copied, with its unsaved edit, and not
  // the stored 64 x 48 file.
  const QImage copied = QApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), QSize(40, 30));
}

// Lists a menu from top to bottom with "-" for a separator, so that comparing lists also checks
// where the separators stand.
QStringList Captions(QMenu* menu) {
  QStringList captions;
  for (QAction* item : menu->actions()) captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
  return captions;
}

TEST_F(SavingTheViewer, ExternalProgramsAreKeptInTheSettingsAndGetThePathAsOneArgument) {
  // Without configured programs both menus still hold the separator and the two commands that add
  // and remove a program.
  const QStringList none{"-", "Aggiungi applicazione", "Elimina applicazione"};
  EXPECT_EQ(Captions(test::Component<QMenu>(*window, "PopupExternalApps")), none);
  EXPECT_EQ(Captions(test::Component<QMenu>(*window, "PopApriCon")), none);

  // A program that writes how many arguments it got and the first one.
  const std::string program = out.Write("bin/show args", "#!/bin/sh\necho \"$#:$1\" > \"$0.out\"\n");
  ::chmod(program.c_str(), 0755);
  // The settings hold a count and entries numbered from 0. The menus do not follow them by
  // themselves, hence the rebuild; a caption is the last part of the path, so "/usr/bin/first"
  // shows as "first".
  UserConfig()->WriteInteger("Custom", "ExternalApps", 2);
  UserConfig()->WriteString("Custom", "ExternalApp0", "/usr/bin/first");
  UserConfig()->WriteString("Custom", "ExternalApp1", program);
  window->Export().RebuildExternalAppMenus();
  EXPECT_EQ(Captions(test::Component<QMenu>(*window, "PopApriCon")),
            (QStringList{"first", "show args", "-", "Aggiungi applicazione", "Elimina applicazione"}));

  // Removing entry 0 of two must close the gap: the count drops to 1 and the program stored under
  // ExternalApp1 moves to ExternalApp0.
  auto* removeFirst = window->findChild<TMenuItem*>("PopApriConPopDelExternalAppPopDelExtApp_0");
  ASSERT_NE(removeFirst, nullptr);
  removeFirst->OnClick(removeFirst);
  // Lets work that the click left to the event loop finish before the settings and menus are read.
  QApplication::processEvents();
  EXPECT_EQ(UserConfig()->ReadInteger("Custom", "ExternalApps", 0), 1);
  EXPECT_EQ(UserConfig()->ReadString("Custom", "ExternalApp0", ""), program);
  EXPECT_EQ(Captions(test::Component<QMenu>(*window, "PopupExternalApps")).front(), "show args");

  // The capture's path gets a blank, and arrives whole.
  const std::string spaced = ScreensFolder() + "with blank.bmp";
  // The file and its catalog row are changed together, so the row keeps naming a file that exists.
  std::filesystem::rename(ScreensFolder() + "Capture_0.bmp", spaced);
  DC->TblScreens->Edit();
  CatalogStore(*DC->TblScreens).SetPath(spaced);
  DC->TblScreens->Post();
  // Looked up after the removal, when number 0 belongs to the script and no longer to "first".
  auto* run = window->findChild<TMenuItem*>("PopExtApp_0");
  ASSERT_NE(run, nullptr);
  run->OnClick(run);
  std::string said;
  // The shell creates the file before it writes the line.
  EXPECT_TRUE(test::WaitUntil([&] { return ReadWholeFile(program + ".out", said) && said.ends_with('\n'); }))
      << "the program never wrote its line";
  // The script prints its argument count before the colon. A path split at its blank would make
  // that count at least 2 and cut the text after it.
  EXPECT_EQ(said, "1:" + spaced + "\n");
  EXPECT_TRUE(boxes.boxes.empty());
}

// A template that can give no report (missing, a folder, a file without a template's sections)
// is reported with its reason, and nothing is exported.
TEST_F(SavingTheViewer, PdfExportItemsAndTheirCopiesAreOnAndReportATemplateThatCannotServe) {
  // Four ways to fail: Manca is never created, Cartella is a folder, Vuoto is an empty file and
  // Rumore is 100,000 bytes holding no section header.
  const std::string report = UserSubFolder("Report");
  std::filesystem::create_directories(report + "Cartella.scm");
  ASSERT_TRUE(WriteFileAtomically(report + "Vuoto.scm", ""));
  ASSERT_TRUE(WriteFileAtomically(report + "Rumore.scm", std::string(100000, '\x93')));
  const std::pair<const char*, const char*> cases[] = {{"Manca", "Report/Manca.scm non esiste."},
                                                       {"Cartella", "Report/Cartella.scm \xC3\xA8 una cartella."},
                                                       {"Vuoto", "Report/Vuoto.scm non contiene alcun oggetto"},
                                                       {"Rumore", "Report/Rumore.scm non contiene alcun oggetto"}};
  for (const auto& [name, says] : cases) {
    ProgramSettings.ReportPdf = name;
    // Each command exists twice, the copy carrying a prefix: "PopPdfSingoloDefault" and
    // "PopEsportaImmaginiPopPdfSingoloDefault". Matching the end of the name finds both, and the
    // count of 2 fails if either is missing or a third appears.
    for (const QString& item : {QStringLiteral("PopPdfSingoloDefault"), QStringLiteral("PopPdfMultipliDefault")}) {
      std::vector<QAction*> items;
      for (QAction* action : window->findChildren<QAction*>())
        if (action->objectName().endsWith(item)) items.push_back(action);
      ASSERT_EQ(items.size(), 2u) << item.toStdString();
      for (QAction* action : items) {
        // Checked before triggering because a disabled QAction ignores trigger(), which would
        // otherwise show up merely as a missing box.
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        boxes.boxes.clear();
        action->trigger();
        ASSERT_EQ(boxes.boxes.size(), 1u) << action->objectName().toStdString() << " " << name;
        // A search rather than an equality, so the message may have other text, such as the
        // leading folders of the path, around the expected part.
        EXPECT_NE(boxes.boxes[0].text.find(says), std::string::npos) << boxes.boxes[0].text;
      }
    }
  }
}

TEST_F(SavingTheViewer, ExportMenuCaptionsFollowTheLanguage) {
  // The shipped language files, named as the program names a language: by its file beside
  // the program, here reached from the test program's own language folder.
  std::filesystem::create_directories(GetAppSubFolder("Langs"));  // a path through it must resolve
  // Gives the language as a path relative to the program's Langs folder, without an extension, so
  // the source tree's files are used without being copied.
  const auto language = [](const char* name) {
    return std::filesystem::relative(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + name, GetAppSubFolder("Langs")).string();
  };
  // A name may belong to a submenu, whose text is its title, or to a plain item. An unknown name
  // gives "(none)", so the comparison fails with a readable value instead of using a null pointer.
  const auto caption = [this](const char* name) {
    if (auto* menu = window->findChild<QMenu*>(name)) return menu->title().toStdString();
    auto* item = window->findChild<QAction*>(name);
    return item ? item->text().toStdString() : std::string("(none)");
  };
  const struct {
    const char* language;
    std::vector<std::pair<const char*, const char*>> captions;
  } cases[] = {
      {"English",
       {{"PopPdfSingoloDefault", "Export into one file (default)"},
        {"PopEsportaImmaginiPopPdfSingoloDefault", "Export into one file (default)"},
        {"PopPdfMultipliDefault", "Export into separate files (default)"},
        {"PopEsportaImmaginiPopPdfMultipliDefault", "Export into separate files (default)"},
        {"PopPdfSingolo", "Export into one file"},
        {"PopPdfMultipli", "Export into separate files"},
        {"PopEsportaImmaginiPopEsportaPNG", "Export as PNG"},
        {"PopMailBMP", "Send as BMP"},
        {"PopMailPdfOther", "Other formats"}}},
      {"Italiano",
       {{"PopPdfSingoloDefault", "Esporta in un unico file (predefinito)"},
        {"PopEsportaImmaginiPopPdfSingoloDefault", "Esporta in un unico file (predefinito)"},
        {"PopPdfMultipliDefault", "Esporta in file singoli (predefinito)"},
        {"PopEsportaImmaginiPopPdfMultipliDefault", "Esporta in file singoli (predefinito)"},
        {"PopPdfSingolo", "Esporta in un unico file"},
        {"PopPdfMultipli", "Esporta in file singoli"},
        {"PopEsportaImmaginiPopEsportaPNG", "Esporta come PNG"},
        {"PopMailBMP", "Invia come BMP"},
        {"PopMailPdfOther", "Altri formati"}}},
  };
  // The window starts in English, then the user chooses Italian.
  window.reset();
  // Set before the window is built, so the English captions come from construction, while the
  // Italian ones must come from changing a live window.
  ProgramSettings.Lingua = language("English");
  window = std::make_unique<TFormRaveloMain>();
  FormRaveloMain = window.get();
  for (const auto& c : cases) {
    if (std::string(c.language) != "English") {
      // Stands in for the language menu's item: the handler gets the language from the action
      // passed to it, so both its text and its data carry the name.
      QAction item(QString::fromStdString(language(c.language)));
      item.setData(item.text());
      window->PopLinguaClick(&item);
    }
    for (const auto& [name, text] : c.captions) EXPECT_EQ(caption(name), text) << c.language << " " << name;
  }
}

TEST_F(SavingTheViewer, ReportMenusListTheUsersTemplates) {
  const std::string folder = UserSubFolder("Report");
  // Without templates the menus are greyed: they would open nothing.
  window->RebuildReportMenus();
  for (const char* menuName : {"PopPdfSingolo", "PopPdfMultipli", "PopModificaReport"})
    EXPECT_FALSE(window->findChild<QMenu*>(menuName)->menuAction()->isEnabled()) << menuName;
  // A lone section header is enough here, since the menus are only listed and no report is made
  // from these files.
  for (const char* name : {"Uno", "Due"}) ASSERT_TRUE(WriteFileAtomically(folder + name + ".scm", "[*Generale*]\r\n"));
  window->RebuildReportMenus();
  for (const char* menuName : {"PopPdfSingolo", "PopPdfMultipli", "PopModificaReport"}) {
    auto* menu = window->findChild<QMenu*>(menuName);
    ASSERT_NE(menu, nullptr) << menuName;
    QStringList captions;
    for (QAction* item : menu->actions()) captions << item->text();
    // Sorted because the order in which a folder's files are listed is not fixed; the test asks
    // which templates appear, not in what order.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"Due", "Uno"})) << menuName;
    EXPECT_TRUE(menu->menuAction()->isEnabled()) << menuName;
  }
  // The main menu's export copy offers the same template menus.
  for (const char* menuName : {"PopPdfSingolo", "PopPdfMultipli"})
    EXPECT_TRUE(test::Component<QMenu>(*window, "PopEsportaImmagini")
                    ->actions()
                    .contains(window->findChild<QMenu*>(menuName)->menuAction()))
        << menuName;
}

}  // namespace
}  // namespace ravelo
