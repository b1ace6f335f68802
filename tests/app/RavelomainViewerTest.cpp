#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QSpinBox>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "app/CatalogViewController.h"
#include "app/ImageEditController.h"
#include "app/Ravelomain.h"
#include "foundation/Sharedmodule.h"
#include "imaging/Drawer.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/Component.h"
#include "tests/support/Display.h"
#include "tests/support/EventPump.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The main window on the test display, over three 64 x 48 captures with the first one shown,
// its pointer moved and pressed by the X server as a user's would be. The only pen draws one
// opaque pixel.
class ViewerOnDisplay : public test::CatalogFixture {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "runs on the test display";
    ProgramSettings.DimAnteprime = 64;
    ProgramSettings.LimiteUndo = 20;
    ProgramSettings.MinimizeOnClose = false;
    ProgramSettings.MetaAutoUpdate = false;
    const std::string brushes = UserDataFolder() + "Brushes/";
    std::filesystem::create_directories(brushes);
    std::ofstream(brushes + "Default.bru") << "[Cursor]\r\n\r\n[Matita]\r\nWidth=1\r\nHeight=1\r\nColor=1193046\r\n"
                                              "Style=0\r\nTransparency=0\r\nBorderTransparency=0\r\n";
    test::MakeCaptureCatalog(3);
    DC->TblScreens->EmptyTable();
    DC->TblExtra->EmptyTable();

    window_ = std::make_unique<TFormRaveloMain>();
    FormRaveloMain = window_.get();
    window_->resize(900, 700);
    window_->show();
    ASSERT_TRUE(test::PumpUntil([this] { return window_->windowHandle() && window_->windowHandle()->isExposed(); }))
        << "the main window was never shown on the display";
    window_->RefreshCatalogView();
    window_->CatalogView().AnteprimeMouseDown(0);
    ASSERT_NE(window_->Picture(), nullptr);
    QAction* pen = window_->findChild<QAction*>("PopPen_Matita");
    ASSERT_NE(pen, nullptr);
    window_->ImageEdit().PopPenClick(pen);
  }
  void TearDown() override {
    window_.reset();
    FormRaveloMain = nullptr;
  }

  // A drag with the left button from a to b, points of the viewer, until finished says the
  // window has seen it.
  void DragOnViewer(QPoint a, QPoint b, const std::function<bool()>& finished) {
    const QPoint from = window_->Viewer()->mapToGlobal(a), to = window_->Viewer()->mapToGlobal(b);
    const std::string command = "xdotool mousemove --sync " + std::to_string(from.x()) + " " + std::to_string(from.y()) +
                                " mousedown 1 mousemove --sync " + std::to_string(to.x()) + " " +
                                std::to_string(to.y()) + " mouseup 1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(test::PumpUntil(finished)) << command;
  }

  void Stroke(QPoint a, QPoint b) {
    const int position = window_->PaintEngine->UndoPosition();
    DragOnViewer(a, b, [&] { return window_->PaintEngine->UndoPosition() > position; });
  }

  QImage Picture() const { return window_->Picture()->MemoryImage().copy(); }

  // The pixels (x, y from the top) in which two pictures of one size differ.
  static Pixels Changed(const QImage& before, const QImage& after) {
    Pixels changed;
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x)
        if (before.pixel(x, y) != after.pixel(x, y)) changed.insert({x, y});
    return changed;
  }

  // The viewer shows the window's picture, and the paint engine edits that same picture.
  bool OneOwner() const {
    const TRawBMP* picture = window_->Picture();
    return picture && window_->Viewer()->Bitmap() == picture && window_->PaintEngine->Picture() == picture;
  }

  std::unique_ptr<TFormRaveloMain> window_;
};

// The bitmap pixel whose painted area holds the centre of the viewer's pixel at, for a picture
// of size painted over the rectangle shown.
QPoint PixelUnder(QPoint at, QRect shown, QSize size) {
  const auto scale = [](int v, int origin, int extent, int pixels) {
    return static_cast<int>(std::floor((v + 0.5 - origin) * pixels / extent));
  };
  return {scale(at.x(), shown.x(), shown.width(), size.width()),
          scale(at.y(), shown.y(), shown.height(), size.height())};
}

TEST_F(ViewerOnDisplay, AStrokeChangesThePixelsUnderThePointerAtEveryZoom) {
  TFormRaveloMain& w = *window_;
  w.ImageEdit().SelectDrawTool(TDrawer::ToolLine);
  const auto zoomTo = [&w](int percent) {
    return [&w, percent] {
      while (w.CatalogView().ZoomPercent < percent) test::Component<QToolButton>(w, "BtnZoomIn")->click();
      while (w.CatalogView().ZoomPercent > percent) test::Component<QToolButton>(w, "BtnZoomOut")->click();
    };
  };
  const auto fit = [&w](QToolButton* on, QToolButton* off) {
    return [on, off] {
      if (off->isChecked()) off->click();
      if (!on->isChecked()) on->click();
    };
  };
  const struct Case {
    const char* name;
    std::function<void()> zoom;
    QSize viewer;         // empty when it depends on the window
    QPoint from, to;      // viewer points; none: at a fifth and four fifths of the picture
    QPoint first, last;   // the pixels under them; none: worked out from where the picture is
  } cases[] = {
      {"50 %", zoomTo(50), {32, 24}, {4, 10}, {20, 10}, {9, 21}, {41, 21}},
      {"200 %", zoomTo(200), {128, 96}, {21, 31}, {61, 31}, {10, 15}, {30, 15}},
      {"fit with margins",
       fit(test::Component<QToolButton>(w, "BtnZoomMargini"), test::Component<QToolButton>(w, "BtnZoomAdatta")),
       {},
       {},
       {},
       {},
       {}},
      {"fit stretched",
       fit(test::Component<QToolButton>(w, "BtnZoomAdatta"), test::Component<QToolButton>(w, "BtnZoomMargini")),
       {},
       {},
       {},
       {},
       {}},
  };
  const QImage original = Picture();
  const QSize size = original.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.zoom();
    QApplication::processEvents();
    if (!c.viewer.isEmpty()) {
      ASSERT_EQ(w.Viewer()->size(), c.viewer);
    }
    const QRect shown = w.Viewer()->PictureRect();
    QPoint from = c.from, to = c.to, first = c.first, last = c.last;
    if (c.viewer.isEmpty()) {
      ASSERT_GT(shown.width(), 2 * size.width());  // the box is larger than the picture
      from = shown.topLeft() + QPoint(shown.width() / 5, shown.height() * 2 / 5);
      to = QPoint(shown.x() + shown.width() * 4 / 5, from.y());
      first = PixelUnder(from, shown, size);
      last = PixelUnder(to, shown, size);
    }
    Stroke(from, to);
    // A stroke stamps after its first point, up to and with its last.
    Pixels expected;
    for (int x = first.x() + 1; x <= last.x(); ++x) expected.insert({x, first.y()});
    EXPECT_EQ(Changed(original, Picture()), expected);
    test::Component<QToolButton>(w, "BtnUndo")->click();
    ASSERT_EQ(Picture(), original);
  }
}

TEST_F(ViewerOnDisplay, AnUndoneSizeChangeLeavesThePictureWithItsOneOwner) {
  test::BoxRecorder boxes{kIdYes};
  TFormRaveloMain& w = *window_;
  const auto size = [&w] { return QSize(w.Picture()->Width(), w.Picture()->Height()); };

  w.ImageEdit().SelectDrawTool(TDrawer::ToolSelection);
  DragOnViewer({5, 5}, {30, 20}, [&w] { return w.PaintEngine->HasSelection() && w.PaintEngine->IsIdle(); });
  w.ImageEdit().PopImgSelRitagliaClick();
  const QSize cropped = size();
  EXPECT_EQ(cropped, QSize(26, 16));
  ASSERT_TRUE(OneOwner());

  test::Component<QToolButton>(w, "BtnUndo")->click();
  EXPECT_EQ(size(), QSize(64, 48));
  ASSERT_TRUE(OneOwner());
  test::Component<QToolButton>(w, "BtnRedo")->click();
  EXPECT_EQ(size(), cropped);
  ASSERT_TRUE(OneOwner());

  test::WhenModal([](QWidget* dialog) {
    test::Child<QSpinBox>(dialog, "EditS_Larghezza")->setValue(52);
    test::Child<QAbstractButton>(dialog, "BtnConferma")->click();
  });
  w.ImageEdit().PopDimensioniClick();
  EXPECT_EQ(size().width(), 52);
  ASSERT_TRUE(OneOwner());
  test::Component<QToolButton>(w, "BtnUndo")->click();
  EXPECT_EQ(size(), cropped);
  ASSERT_TRUE(OneOwner());

  // Another capture, dropping the changes, and back to its file.
  w.CatalogView().ScrollAnteprimeKeyUp(Qt::Key_Down, Qt::NoModifier);
  EXPECT_EQ(w.CatalogView().CurrentIndex, 1);
  ASSERT_TRUE(OneOwner());
  test::Component<QToolButton>(w, "BtnReset")->click();
  EXPECT_EQ(size(), QSize(64, 48));
  EXPECT_TRUE(OneOwner());
  EXPECT_EQ(boxes.boxes.size(), 2u);  // drop the changes, restore the picture
}

}  // namespace
}  // namespace ravelo
