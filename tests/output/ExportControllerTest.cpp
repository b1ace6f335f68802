// The export commands on a host of the test's own over a real catalog, without the main window.
#include "output/ExportController.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <string>

#include "catalog/CatalogStore.h"
#include "catalog/Percorsi.h"
#include "catalog/WindowHost.h"
#include "foundation/Settings.h"
#include "imaging/Rawbmp.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"

namespace ravelo {
namespace {

// What the window would lend: capture 1 on display with a picture of the test's making, and a
// count of the catalog saves and strip refreshes asked for.
class TFakeWindowHost : public TWindowHost {
 public:
  QWidget* HostWidget() override { return &window; }
  TWindowState& State() override { return state; }
  int CurrentCapture() const override { return 1; }
  TRawBMP* Picture() const override { return picture.get(); }
  std::string CaptureTitle() const override { return {}; }
  TRawIMG* Viewer() const override { return nullptr; }
  bool LayersShown() const override { return false; }
  std::string PrepareViewerImage(const std::string& path, QImage*) override { return path; }
  bool ConfirmDiscardEdits() override { return true; }
  bool SaveCatalog() override {
    ++saves;
    DC->SaveCatalog();
    return true;
  }
  void RefreshCatalogView() override { ++refreshes; }
  void ShowNewCapture(int) override {}
  platform::GlobalHotKeys* SystemHotKeys() override { return nullptr; }
  void MinimiseWindow() override {}
  void RestoreApplication() override {}
  bool ExitAsked() const override { return false; }

  QWidget window;
  TWindowState state;
  std::unique_ptr<TRawBMP> picture;
  int saves = 0;
  int refreshes = 0;
};

class ExportControllerTest : public test::CatalogFixture {
 protected:
  void SetUp() override {
    ProgramSettings.DimAnteprime = 64;
    test::MakeCaptureCatalog(2);
    QWidget* w = &host_.window;
    export_ = std::make_unique<TExportController>(host_, TExportParts{
                                                             .BtnEsporta = new QToolButton(w),
                                                             .BtnSalva = new QToolButton(w),
                                                             .BtnClipboard = new QToolButton(w),
                                                             .BtnStampa = new QToolButton(w),
                                                             .BtnStampaCatture = new QToolButton(w),
                                                             .BtnApri = new QToolButton(w),
                                                             .PopEsportaImmagini = new QMenu(w),
                                                             .PopupEsporta = new QMenu(w),
                                                             .PopupExternalApps = new QMenu(w),
                                                             .PopApriCon = new QMenu(w),
                                                         });
  }

  // The picture on display: w x h and black.
  void ShowEdited(int w, int h) {
    QImage edited(w, h, QImage::Format_RGB32);
    edited.fill(Qt::black);
    host_.picture = std::make_unique<TRawBMP>();
    host_.picture->SetSize(w, h);
    host_.picture->CopyFromImage(edited);
  }
  static std::string CaptureFile() { return ScreensFolder() + CaptureFileName(1) + ".bmp"; }
  static QImage Stored() {
    return QImage(QString::fromStdString(CaptureFile())).convertToFormat(QImage::Format_RGB32);
  }

  TFakeWindowHost host_;
  std::unique_ptr<TExportController> export_;
};

// "Salva" writes the picture on display over the capture's file and takes its new size into the
// catalog; the unsaved-edits flag is the window's shared state, read and cleared under one name.
TEST_F(ExportControllerTest, SavingWritesTheEditedPictureOverTheCaptureAndClearsTheWindowsFlag) {
  ShowEdited(40, 30);
  host_.state.ImageModified = true;
  export_->PopSalvaClick();

  EXPECT_FALSE(host_.state.ImageModified);
  const QImage stored = Stored();
  ASSERT_EQ(stored.size(), QSize(40, 30));
  EXPECT_EQ(stored.pixelColor(3, 3), QColor(Qt::black));
  EXPECT_EQ(host_.saves, 1) << "the new size is saved in the catalog";
  ASSERT_TRUE(CatalogStore::Live().LocateWithMetadata(1));
  EXPECT_EQ(CatalogStore::Live().Width(), 40);
  EXPECT_EQ(host_.refreshes, 1) << "the strip shows the new thumbnail";
}

// Without edits, or without a picture, the stored file is already what is shown: nothing is
// written and nothing refreshed.
TEST_F(ExportControllerTest, NothingIsWrittenWithoutEditsOrWithoutAPicture) {
  struct Case {
    bool picture, edited;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << "picture " << c.picture << ", edited " << c.edited);
    host_.picture.reset();
    if (c.picture) ShowEdited(64, 48);
    host_.state.ImageModified = c.edited;
    export_->PopSalvaClick();
    EXPECT_EQ(Stored(), test::CapturePicture(1, 64, 48));
    EXPECT_EQ(host_.state.ImageModified, c.edited);
    EXPECT_EQ(host_.refreshes, 0);
  }
}

TEST_F(ExportControllerTest, CopyPutsThePictureOnDisplayOnTheClipboard) {
  ShowEdited(40, 30);
  export_->CopyImageToClipboard();
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(40, 30));
  EXPECT_EQ(copied.pixelColor(3, 3), QColor(Qt::black));
}

}  // namespace
}  // namespace ravelo
