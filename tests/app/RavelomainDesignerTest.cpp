/*
 * Drives the real main window through its layer display and its two designers, and checks the
 * outcome in screen pixels, saved files and menu entries. Each test starts from a fresh catalog of
 * two captures, of which only number 1 has a layer file. The designers open as modal windows that
 * hold up the call that opened them, so a test queues its steps on a zero-delay timer first and
 * the designer's own event loop runs them. Those steps must end by closing the designer, or the
 * test never gets control back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "catalog/Percorsi.h"
#include "designer/Designerpage.h"
#include "designer/Pdfdesigner.h"
#include "designer/Schemarender.h"
#include "designer/Screenshotdesigner.h"
#include "foundation/AtomicFile.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"
#include "output/ExportController.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/Component.h"
#include "tests/support/Display.h"
#include "tests/support/EventPump.h"
#include "tests/support/ScreenPixel.h"
#include "tests/ui/BoxRecorder.h"
#include "ui/Support/Supportform.h"

namespace ravelo {
namespace {

// A green box with a red outline at (20, 20), 60 x 40.
constexpr const char* kLayer =
    "[*Generale*]\r\nScala=10\r\n[Forma_1]\r\nX=20\r\nY=20\r\nW=60\r\nH=40\r\nLabel=\r\nLabelVis=0\r\n"
    "Shape=0\r\nPenColor=255\r\nPenStyle=0\r\nSurfaceType=1\r\nPattern=1\r\nBackColor=65280\r\nForeColor=0\r\n"
    "KindOf=Forma\r\n";

// The main window on the X server, showing a capture whose layer file holds one shape.
class ViewerLayer : public test::CatalogFixture {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    ProgramSettings.DimAnteprime = 64;
    test::MakeCaptureCatalog(2, 200, 150);
    // Written for capture 1 alone, which leaves capture 0 as the case without a layer.
    ASSERT_TRUE(WriteFileAtomically(DescriptorFile(1), kLayer));
    window_ = std::make_unique<TFormRaveloMain>();
    FormRaveloMain = window_.get();
    window_->resize(900, 700);
    window_->show();
    window_->RefreshCatalogView();
  }
  // The global only borrows the window owned by window_, so it is cleared once the window is gone
  // and no dangling pointer reaches the next test.
  void TearDown() override {
    window_.reset();
    FormRaveloMain = nullptr;
  }

  bool ShowsOnScreen(int x, int y, const QColor& expected) {
    return test::ShowsOnScreen(*window_->Viewer(), QPoint(x, y), expected);
  }

  // Message boxes (a language file missing from a test build) are answered, not shown.
  test::BoxRecorder boxes_;
  std::unique_ptr<TFormRaveloMain> window_;
};

// The box spans x 20 to 80 and y 20 to 60: (50, 40) is its centre, (20, 30) lies on its left edge
// and (150, 120) is outside it. The same coordinates index the capture's pixels, so the checks
// need the viewer to show the picture unscaled from its top left corner.
TEST_F(ViewerLayer, TheViewerDrawsTheCapturesLayerWhileLayersAreShown) {
  ASSERT_TRUE(test::Component<QToolButton>(*window_, "BtnMostraDesign")->isChecked());
  ASSERT_TRUE(window_->CatalogView().ShowCatalogImage(1));
  const QColor capture = test::CapturePicture(1, 200, 150).pixelColor(150, 120);
  EXPECT_TRUE(ShowsOnScreen(50, 40, QColor(0, 255, 0))) << "inside the shape";
  EXPECT_TRUE(ShowsOnScreen(20, 30, QColor(255, 0, 0))) << "on its outline";
  EXPECT_TRUE(ShowsOnScreen(150, 120, capture)) << "beside it, the capture";

  test::Component<QToolButton>(*window_, "BtnMostraDesign")->click();
  EXPECT_FALSE(test::Component<QToolButton>(*window_, "BtnMostraDesign")->isChecked());
  EXPECT_TRUE(ShowsOnScreen(50, 40, test::CapturePicture(1, 200, 150).pixelColor(50, 40))) << "the layer hidden";

  // Layers are switched on again first; otherwise capture 0 would show no box merely because
  // layers were hidden.
  test::Component<QToolButton>(*window_, "BtnMostraDesign")->click();
  ASSERT_TRUE(window_->CatalogView().ShowCatalogImage(0));
  EXPECT_TRUE(ShowsOnScreen(50, 40, test::CapturePicture(0, 200, 150).pixelColor(50, 40))) << "capture 0 has no layer";
}

TEST_F(ViewerLayer, ModificaEditsTheLayerAndShowsItAfterwards) {
  ASSERT_TRUE(window_->CatalogView().ShowCatalogImage(1));
  window_->ImageModified = true;
  {
    // Answers No within this block only, so the click must leave the modified flag set and open no
    // designer.
    test::BoxRecorder keep(kIdNo);
    test::Component<QToolButton>(*window_, "BtnModifica")->click();
    ASSERT_EQ(keep.boxes.size(), 1u) << "asks before dropping the viewer's edits";
    EXPECT_TRUE(window_->ImageModified);
  }
  // Yes now answers both the question about the viewer's edits and the one about saving when the
  // designer closes.
  test::BoxRecorder yes(kIdYes);
  QPointer<TFormScreenshotDesigner> designer;
  // Stays 0 if the callback stops early, since a failed ASSERT in the lambda leaves only the
  // lambda; the check for 1 then fails.
  size_t objectsInDesigner = 0;
  QTimer::singleShot(0, [&] {
    designer = qobject_cast<TFormScreenshotDesigner*>(QApplication::activeModalWidget());
    ASSERT_TRUE(designer);
    // Counted before the drop below: one shape from the file here, two in the file after saving.
    objectsInDesigner = designer->Objects().size();
    EXPECT_EQ(designer->Page()->Background().size(), QSize(200, 150)) << "the capture is the background";
    EXPECT_EQ(designer->windowTitle().toStdString(), "Screenshot Template Designer - Desc_1.scl");
    designer->DropPaletteItem("Forma", "Rettangolo", {120, 90});
    designer->close();
  });
  test::Component<QToolButton>(*window_, "BtnModifica")->click();
  EXPECT_EQ(objectsInDesigner, 1u) << "the layer's shape";
  // Deferred deletions wait for an event loop, and none runs in the test body, so they are
  // delivered by hand before the pointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(designer.isNull()) << "the designer freed itself";
  EXPECT_FALSE(window_->ImageModified);
  EXPECT_EQ(LoadSchemaLayer(DescriptorFile(1)).Objects.size(), 2u) << "saved on closing with Yes";
  EXPECT_TRUE(ShowsOnScreen(50, 40, QColor(0, 255, 0))) << "the viewer shows the layer again";
}

TEST_F(ViewerLayer, ANewReportTemplateIsListedAtOnce) {
  auto* create = window_->findChild<TMenuItem*>("PopCreaReport");
  ASSERT_TRUE(create && create->isEnabled());
  test::BoxRecorder no(kIdNo);
  const std::vector<QMenu*> menus = {window_->Export().PopPdfSingolo, window_->Export().PopPdfMultipli,
                                     test::Component<QMenu>(*window_, "PopModificaReport")};
  // Filled while the designer is still open, so the checks show that saving alone updates the
  // menus, without waiting for the close.
  std::vector<QStringList> listed(menus.size());
  QTimer::singleShot(0, [&] {
    auto* designer = qobject_cast<TFormPdfDesigner*>(QApplication::activeModalWidget());
    ASSERT_TRUE(designer);
    // Supplies the template's name directly, so no prompt waits for input.
    designer->AskName = [] { return std::string("Fattura"); };
    designer->DropPaletteItem("TestoPdf", "Testo", {20, 20});
    designer->SaveSchema("");
    for (size_t i = 0; i < menus.size(); ++i)
      for (const QAction* item : menus[i]->actions()) listed[i] << item->text();
    designer->close();
  });
  create->trigger();
  for (size_t i = 0; i < menus.size(); ++i)
    EXPECT_TRUE(listed[i].contains("Fattura")) << menus[i]->objectName().toStdString() << ": " << listed[i].join(",").toStdString();
}

}  // namespace
}  // namespace ravelo
