#include "imaging/Drawer.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "imaging/Brush.h"
#include "imaging/Effects.h"
#include "imaging/Rawdraw.h"
#include "imaging/Rawimg.h"
#include "tests/imaging/PixelModel.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::FromBitmap;
using test::GradientModel;
using test::Model;
using test::Rgb;
using test::SamePixels;

constexpr int kW = 20, kH = 10;
constexpr std::uint32_t kInk = 0x112233;  // pixel value: blue 0x33, green 0x22, red 0x11
const Rgb kInkRgb{0x33, 0x22, 0x11};

// The engine on a 20 x 10 gradient shown in a view, with an opaque 1-pixel square brush, run
// once with raw and once with compressed snapshots. The test owns the picture as the main
// window does: the view shows it, the engine edits it and hands replacements back.
class PaintEngine : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    SetUserDataDir(dir_.Path());
    ProgramSettings.LimiteUndo = 9;
    ProgramSettings.CompressedUndo = GetParam();
    auto bitmap = std::make_unique<TRawBMP>();
    test::ToBitmap(GradientModel(kW, kH), *bitmap);
    Show(std::move(bitmap));
    drawer_ = std::make_unique<TDrawer>([this](std::unique_ptr<TRawBMP> picture) { Show(std::move(picture)); });
    TRawBrush& brush = drawer_->GetBrush();
    brush.Style = 0;
    brush.Width = brush.Height = 1;
    brush.Color = kInk;
    drawer_->SetImage(&view_);
  }
  void TearDown() override {
    drawer_.reset();
    view_.SetBitmap(nullptr);
    FreeBrushLists();
    FreeEffectLists();
    SetUserDataDir("");
  }

  // picture becomes the one on display; the one before is freed.
  void Show(std::unique_ptr<TRawBMP> picture) {
    view_.SetBitmap(picture.get());
    picture_ = std::move(picture);
  }
  TRawBMP& Bitmap() { return *picture_; }
  Model Pixels() { return FromBitmap(Bitmap()); }
  // A drag in view coordinates: press, moves, release.
  void Drag(std::initializer_list<std::pair<int, int>> points) {
    auto it = points.begin();
    ASSERT_TRUE(drawer_->MouseDown(it->first, it->second));
    for (++it; it != points.end(); ++it) drawer_->MouseMove(it->first, it->second);
    drawer_->MouseUp();
  }
  // A horizontal line at view row y from x1 to x2 (stamps after the start point).
  void Line(int y, int x1, int x2) {
    drawer_->Tool = TDrawer::ToolLine;
    Drag({{x1, y}, {x2, y}});
  }
  static Model WithInk(Model m, std::initializer_list<std::pair<int, int>> pixels) {
    for (auto [x, row] : pixels) m.at(x, row) = kInkRgb;
    return m;
  }

  test::TempDir dir_;
  TRawIMG view_;
  std::unique_ptr<TRawBMP> picture_;
  std::unique_ptr<TDrawer> drawer_;
};

TEST_P(PaintEngine, AFreshImageHasNothingToUndoOrRedo) {
  EXPECT_EQ(drawer_->UndoPosition(), 0);
  EXPECT_EQ(drawer_->UndoCount(), 1);
  EXPECT_FALSE(drawer_->Undo());
  EXPECT_FALSE(drawer_->Redo());
}

TEST_P(PaintEngine, UndoAndRedoBringBackPixelsAndSliders) {
  const Model clean = Pixels();
  drawer_->Attributes().Red = 7;
  Line(6, 2, 5);  // row 10 - 1 - 6 = 3, stamps at x = 3, 4, 5
  const Model drawn = WithInk(clean, {{3, 3}, {4, 3}, {5, 3}});
  EXPECT_TRUE(SamePixels(drawn, Pixels()));
  ASSERT_TRUE(drawer_->Undo());
  EXPECT_TRUE(SamePixels(clean, Pixels()));
  EXPECT_EQ(drawer_->Attributes().Red, 0);
  ASSERT_TRUE(drawer_->Redo());
  EXPECT_TRUE(SamePixels(drawn, Pixels()));
  EXPECT_EQ(drawer_->Attributes().Red, 7);
  EXPECT_FALSE(drawer_->Redo());
}

TEST_P(PaintEngine, TheHistoryIsTrimmedAtTheUndoLimit) {
  const Model clean = Pixels();
  for (int i = 0; i < 15; ++i) Line(1 + i % 9, 0, 1 + i);
  EXPECT_EQ(drawer_->UndoCount(), 10);
  int undone = 0;
  while (drawer_->Undo()) ++undone;
  EXPECT_EQ(undone, 9);
  EXPECT_FALSE(SamePixels(clean, Pixels()));  // the first image is out of reach
  while (drawer_->Redo()) {
  }

  // A lowered limit holds from the next edit on.
  ProgramSettings.LimiteUndo = 3;
  Line(2, 0, 3);
  EXPECT_EQ(drawer_->UndoCount(), 4);
  EXPECT_EQ(drawer_->UndoPosition(), 3);
}

TEST_P(PaintEngine, ANewShapeDropsTheRedoTailAtThePress) {
  for (int i = 0; i < 4; ++i) Line(2 + i, 0, 5);
  ASSERT_EQ(drawer_->UndoCount(), 5);
  drawer_->Undo();
  drawer_->Undo();
  drawer_->Tool = TDrawer::ToolLine;
  ASSERT_TRUE(drawer_->MouseDown(1, 1));
  EXPECT_EQ(drawer_->UndoCount(), 3);
  drawer_->MouseUp();
  EXPECT_EQ(drawer_->UndoCount(), 4);
  EXPECT_FALSE(drawer_->Redo());
}

TEST_P(PaintEngine, ShapesThatDrawNothingStillAddASnapshot) {
  const Model clean = Pixels();
  drawer_->Tool = TDrawer::ToolFreehand;
  Drag({{4, 4}});  // a press without movement stamps nothing
  drawer_->Tool = TDrawer::ToolEllipse;
  Drag({{2, 5}, {12, 5}});  // ry = 0
  drawer_->Tool = TDrawer::ToolLine;
  Drag({{3, kH}, {8, kH}});  // y = Height is below the picture
  EXPECT_TRUE(SamePixels(clean, Pixels()));
  EXPECT_EQ(drawer_->UndoCount(), 4);
  drawer_->Tool = TDrawer::ToolNone;
  EXPECT_FALSE(drawer_->MouseDown(3, 3));
  EXPECT_EQ(drawer_->UndoCount(), 4);
}

TEST_P(PaintEngine, PolylinesFollowTheirClicksAndPolygonsClose) {
  const Model clean = Pixels();
  // Three clicks with the mouse moving between them, then a double-click.
  auto threeClicks = [&](std::uint8_t tool) {
    drawer_->Tool = tool;
    for (auto [x, y] : {std::pair{2, 7}, std::pair{6, 7}, std::pair{6, 3}}) {
      drawer_->MouseMove(x, y);
      drawer_->MouseDown(x, y);
      drawer_->MouseUp();
    }
    drawer_->DblClick();
  };
  threeClicks(TDrawer::ToolPolyline);
  // Segments (2, 2) -> (6, 2) and (6, 2) -> (6, 6), each without its start point.
  const Model polyline = WithInk(clean, {{3, 2}, {4, 2}, {5, 2}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6}});
  EXPECT_TRUE(SamePixels(polyline, Pixels()));
  EXPECT_EQ(drawer_->UndoCount(), 2);
  EXPECT_TRUE(drawer_->IsIdle());

  drawer_->Undo();
  threeClicks(TDrawer::ToolPolygon);
  // The closing segment runs from the first point (2, 2) to the last (6, 6).
  EXPECT_TRUE(SamePixels(WithInk(polyline, {{3, 3}, {4, 4}, {5, 5}}), Pixels()));
}

TEST_P(PaintEngine, ALongPolylineKeepsAllItsPoints) {
  drawer_->Tool = TDrawer::ToolPolyline;
  for (int i = 0; i < 100; ++i) {  // 200 recorded points
    drawer_->MouseDown(1 + i % 18, 1 + (i / 18) % 8);
    drawer_->MouseUp();
  }
  drawer_->MouseMove(19, 9);
  drawer_->DblClick();
  EXPECT_EQ(drawer_->UndoCount(), 2);
}

TEST_P(PaintEngine, TheSelectionOverlayNeverStaysInThePixels) {
  const Model clean = Pixels();
  drawer_->Tool = TDrawer::ToolSelection;
  Drag({{2, 7}, {9, 2}});
  ASSERT_TRUE(drawer_->HasSelection());
  EXPECT_EQ(drawer_->GetSelectionRect().Left, 2);
  EXPECT_EQ(drawer_->GetSelectionRect().Top, 2);
  EXPECT_EQ(drawer_->GetSelectionRect().Right, 9);
  EXPECT_EQ(drawer_->GetSelectionRect().Bottom, 7);
  EXPECT_FALSE(SamePixels(clean, Pixels()));  // the overlay is painted
  EXPECT_EQ(drawer_->UndoCount(), 1);         // a selection adds no snapshot

  // The selection's pixels come without the overlay, corners included.
  const auto piece = drawer_->GetSelectionBitmap();
  ASSERT_EQ(piece->Width(), 8);
  ASSERT_EQ(piece->Height(), 6);
  EXPECT_EQ(FromBitmap(*piece).at(0, 0), clean.at(2, 2));
  EXPECT_EQ(FromBitmap(*piece).at(7, 5), clean.at(9, 7));
  drawer_->DrawSelectionOverlay();

  // A drag with no tool takes the overlay away.
  drawer_->Tool = TDrawer::ToolNone;
  drawer_->MouseMove(5, 5);
  EXPECT_FALSE(drawer_->HasSelection());
  EXPECT_TRUE(SamePixels(clean, Pixels()));
}

TEST_P(PaintEngine, UndoUnderASelectionRedrawsTheOverlayOverTheRestoredPixels) {
  const Model clean = Pixels();
  Line(6, 2, 5);
  drawer_->Tool = TDrawer::ToolSelection;
  Drag({{1, 8}, {6, 5}});
  ASSERT_TRUE(drawer_->Undo());
  EXPECT_TRUE(drawer_->HasSelection());
  EXPECT_TRUE(SamePixels(clean, FromBitmap(*drawer_->GetBackup())));
  drawer_->ClearSelection();
  EXPECT_TRUE(SamePixels(clean, Pixels()));
}

TEST_P(PaintEngine, UndoAfterACropBringsBackTheOldSize) {
  const Model clean = Pixels();
  drawer_->Tool = TDrawer::ToolSelection;
  Drag({{2, 7}, {9, 2}});
  // The main window's crop: the selection becomes the picture.
  std::unique_ptr<TRawBMP> piece = drawer_->GetSelectionBitmap();
  drawer_->ClearSelection();
  Show(std::move(piece));
  drawer_->PushUndo();
  ASSERT_EQ(Bitmap().Width(), 8);
  EXPECT_EQ(drawer_->GetCurrentUndoBitmap()->Width(), 8);

  ASSERT_TRUE(drawer_->Undo());
  // The old size came back as a new picture, handed to its one owner.
  EXPECT_EQ(view_.Bitmap(), picture_.get());
  EXPECT_EQ(drawer_->Picture(), picture_.get());
  EXPECT_TRUE(SamePixels(clean, Pixels()));
  EXPECT_EQ(drawer_->GetCurrentUndoBitmap()->Width(), kW);
  ASSERT_TRUE(drawer_->Redo());
  EXPECT_EQ(Bitmap().Width(), 8);
  EXPECT_EQ(Bitmap().Height(), 6);
  EXPECT_EQ(Pixels().at(0, 0), clean.at(2, 2));
}

TEST_P(PaintEngine, ASnapshotOfTheSameByteSizeButAnotherShapeIsRestoredAtItsShape) {
  // 4 x 6 and 8 x 3 both hold 72 bytes (rows of 12 and 24 bytes).
  auto tall = std::make_unique<TRawBMP>();
  test::ToBitmap(GradientModel(4, 6), *tall);
  const std::size_t size = tall->Size();
  Show(std::move(tall));
  drawer_->SetImage(&view_);
  auto wide = std::make_unique<TRawBMP>();
  test::ToBitmap(GradientModel(8, 3), *wide);
  ASSERT_EQ(wide->Size(), size);
  Show(std::move(wide));
  drawer_->PushUndo();
  ASSERT_TRUE(drawer_->Undo());
  EXPECT_EQ(Bitmap().Width(), 4);
  EXPECT_TRUE(SamePixels(GradientModel(4, 6), Pixels()));
}

TEST_P(PaintEngine, PasteFitsTheClipboardPictureIntoTheSelection) {
  const Model clean = Pixels();
  QImage big(30, 30, QImage::Format_RGB32);
  big.fill(qRgb(200, 100, 50));
  QGuiApplication::clipboard()->setImage(big);
  drawer_->Tool = TDrawer::ToolSelection;
  Drag({{2, 7}, {9, 2}});  // rows 2 ... 7, columns 2 ... 9
  // The main window's paste: paste, record, keep the pasted pixels as the clean backup.
  auto paste = [&](int fit) {
    drawer_->PasteFromClipboard(Bitmap(), fit);
    drawer_->PushUndo();
    drawer_->SaveBackup();
    drawer_->DrawSelectionOverlay();
    drawer_->ClearSelection();
  };
  paste(TDrawer::FitNone);
  // Width and height are right - left and bottom - top: 7 x 5 pixels from (2, 2).
  Model expected = clean;
  for (int y = 2; y < 7; ++y)
    for (int x = 2; x < 9; ++x) expected.at(x, y) = {50, 100, 200};
  EXPECT_TRUE(SamePixels(expected, Pixels()));

  // A smaller picture leaves the rest of the selection as it was.
  drawer_->Tool = TDrawer::ToolSelection;
  Drag({{2, 7}, {9, 2}});
  QImage small(3, 2, QImage::Format_RGB32);
  small.fill(qRgb(1, 2, 3));
  QGuiApplication::clipboard()->setImage(small);
  paste(TDrawer::FitNone);
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 5; ++x) expected.at(x, y) = {3, 2, 1};
  EXPECT_TRUE(SamePixels(expected, Pixels()));

  // Resized, the picture covers the same block.
  Drag({{2, 7}, {9, 2}});
  paste(TDrawer::FitResize);
  for (int y = 2; y < 7; ++y)
    for (int x = 2; x < 9; ++x) expected.at(x, y) = {3, 2, 1};
  EXPECT_TRUE(SamePixels(expected, Pixels()));
}

TEST_P(PaintEngine, BrushesAreChosenByTheirCleanName) {
  dir_.Write("Brushes/Default.bru", "[Pen 2]\r\nWidth=5\r\nColor=255\r\n");
  TDrawer::LoadBrushes();
  drawer_->SelectBrush(*DefaultBrushes(), "Pen2");
  EXPECT_EQ(drawer_->GetBrushName(), "Pen2");
  EXPECT_EQ(drawer_->GetBrush().Width, 5);
  EXPECT_EQ(drawer_->GetBrush().Color, 0xFF0000u);
  drawer_->SelectBrush(*DefaultBrushes(), "Nothing");
  EXPECT_EQ(drawer_->GetBrushName(), "Pen2");
}

INSTANTIATE_TEST_SUITE_P(Snapshots, PaintEngine, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compressed" : "Raw"; });

}  // namespace
}  // namespace ravelo
