/*
 * Tests the magnifier from its arithmetic up to its window: placing the lens, combining pixels by
 * raster operation, stretching them, and recording colours. The plain tests call functions with
 * fixed numbers, while those on the fake desktop move its pointer, refresh the magnifier and
 * compare its canvas with the pattern. The window tests also work through global settings, hot
 * keys, the clipboard and the list of captured colours, so what they change there is put back or
 * cleared at the end.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "capture/Coloricatturati.h"
#include "capture/Cppmagnifier.h"
#include "capture/Magnify.h"
#include "capture/Pickform.h"
#include "controls/FlatPanel.h"
#include "foundation/Settings.h"
#include "platform/ShortcutText.h"
#include "tests/capture/headless/FakeDesktop.h"
#include "tests/support/EventPump.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

using MagnifierOnFake = test::FakeDesktopTest;

// The lens is the control's size divided by the zoom, centred on the cursor and then pushed back
// inside the monitor. For a 144 x 160 control at zoom 2 that is 72 x 80, and a cursor at (500,
// 400) puts its corner at (500 - 36, 400 - 40) = (464, 360). At (1279, 1023) the corner stops at
// 1280 - 72 = 1208 and 1024 - 80 = 944.
TEST(Magnifier, LensCentredOnTheCursorAndKeptOnTheMonitor) {
  const QRect screen(0, 0, 1280, 1024), right(1280, 0, 1024, 768);
  // The later cases are the limits: zoom 0 counts as 1, a control wider than the monitor gets a
  // lens of the monitor's width, and 20 pixels at zoom 32 still give a lens of one pixel, not
  // none. A cursor left of the second monitor has its lens moved to that monitor's left edge,
  // 1280.
  struct Case {
    QPoint cursor;
    QSize control;
    int zoom;
    QRect monitor;
    QRect lens;
  } const cases[] = {
      {{500, 400}, {144, 160}, 2, screen, {464, 360, 72, 80}},
      {{0, 0}, {144, 160}, 2, screen, {0, 0, 72, 80}},
      {{1279, 1023}, {144, 160}, 2, screen, {1208, 944, 72, 80}},
      {{500, 400}, {144, 160}, 0, screen, {428, 320, 144, 160}},
      {{500, 400}, {3000, 160}, 1, screen, {0, 320, 1280, 160}},
      {{500, 400}, {20, 20}, 32, screen, {500, 400, 1, 1}},
      {{100, 700}, {100, 100}, 1, right, {1280, 650, 100, 100}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LensRect(c.cursor, c.control, c.zoom, c.monitor), c.lens) << c.cursor.x() << "," << c.cursor.y();
}

TEST(Magnifier, RasterOperationsCombineSourceDestinationAndPattern) {
  // Inverting a 24-bit colour also sets the unused top byte, so the expected values are masked: ~s
  // | d is 0xFF0FFF0F and is compared as 0x0FFF0F.
  const std::uint32_t s = 0xF0F0F0, d = 0x00FF00, p = 0x123456;
  struct Case {
    ThkCopyMode mode;
    std::uint32_t result;
  } const cases[] = {
      {ThkCopyMode::thkBlackness, 0},           {ThkCopyMode::thkDstInvert, 0xFF00FF},
      {ThkCopyMode::thkMergeCopy, p & s},       {ThkCopyMode::thkMergePaint, (~s | d) & 0xFFFFFF},
      {ThkCopyMode::thkNotSrcCopy, 0x0F0F0F},   {ThkCopyMode::thkNotSrcErase, ~(s | d) & 0xFFFFFF},
      {ThkCopyMode::thkPatCopy, p},             {ThkCopyMode::thkPatInvert, p ^ d},
      {ThkCopyMode::thkPatPaint, (p | ~s | d) & 0xFFFFFF}, {ThkCopyMode::thkSrcAnd, s & d},
      {ThkCopyMode::thkSrcCopy, s},             {ThkCopyMode::thkSrcErase, s & ~d & 0xFFFFFF},
      {ThkCopyMode::thkSrcInvert, s ^ d},       {ThkCopyMode::thkSrcPaint, s | d},
      {ThkCopyMode::thkWhiteness, 0xFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyRasterOp(c.mode, s, d, p), c.result) << static_cast<int>(c.mode);

  TRawBMP source;
  source.SetSize(2, 1);
  source.Bits()[3 + 2] = 0xFF;  // the second pixel red
  QImage target(8, 4, QImage::Format_RGB32);
  target.fill(Qt::black);
  // Two source pixels spread over eight columns take four each, so column 3 is the last black one
  // and column 4 the first red one.
  StretchLens(source, target, ThkCopyMode::thkSrcCopy, 0);
  EXPECT_EQ(target.pixel(3, 3) & 0xFFFFFF, 0u);
  EXPECT_EQ(target.pixel(4, 0) & 0xFFFFFF, 0xFF0000u);
}

TEST(CapturedColors, RecordsFieldsAndExport) {
  EXPECT_EQ(ColorRecord(0xFFFFFF, QPoint(100, 200)), "COLOR=16777215, COORDS=100.200, R=255, G=255, B=255, HEX=#FFFFFF");
  // COLOR holds red in its lowest byte while HEX writes red first, so pure red is 255 in one and
  // #FF0000 in the other. White, above, would not tell the two orders apart.
  const std::string red = ColorRecord(0xFF0000, QPoint(10, 20));
  EXPECT_EQ(red, "COLOR=255, COORDS=10.20, R=255, G=0, B=0, HEX=#FF0000");
  EXPECT_EQ(ColorRecordValue(red, "HEX"), "#FF0000");
  EXPECT_EQ(ColorRecordValue(red, "COORDS"), "10.20");
  // A field the record does not hold reads as an empty string, not as an error.
  EXPECT_EQ(ColorRecordValue(red, "ALPHA"), "");

  std::vector<std::string> colors{red, ColorRecord(0x0000FF, QPoint(1, 2)), ColorRecord(0, QPoint(3, 4))};
  const test::TempDir dir;
  ExportColors(colors, dir.Path() + "colors.txt");
  // The last record ends with a line break too.
  EXPECT_EQ(dir.Read("colors.txt"), colors[0] + "\r\n" + colors[1] + "\r\n" + colors[2] + "\r\n");
  // The directory does not exist, and the export reports that by throwing instead of creating it.
  EXPECT_THROW(ExportColors(colors, dir.Path() + "missing/colors.txt"), std::exception);

  // The dialog works on the caller's vector itself: clearing the colours in it empties this one,
  // so the vector has to outlive the dialog.
  auto* dialog = new TFormColoriCatturati(colors);
  dialog->show();
  const auto* title = dialog->findChild<QWidget*>("PnlTtlCampi");
  // Showing takes effect through events, so they are pumped until the title is visible, for ten
  // seconds at most, before its height is measured.
  ASSERT_TRUE(test::PumpUntil([&] { return title->isVisible(); }, 10000));
  EXPECT_GE(title->height(), title->fontMetrics().height()) << "the title shows its caption";
  dialog->FillGrid();
  EXPECT_EQ(dialog->Grid()->rowCount(), 3);
  EXPECT_EQ(dialog->Grid()->item(0, 0)->background().color(), QColor(255, 0, 0));
  // Details are counted from 1 while grid rows are counted from 0: number 1 is the red record at
  // (10, 20), the same one as grid row 0.
  dialog->ShowColorDetails(1);
  for (const auto& [field, value] : {std::pair{"EditS_Colore", "255"}, {"EditS_R", "255"}, {"EditS_G", "0"},
                                     {"EditS_B", "0"}, {"EditS_X", "10"}, {"EditS_Y", "20"}, {"EditS_Hex", "#FF0000"}})
    EXPECT_EQ(dialog->Field(field)->text(), QString::fromUtf8(value)) << field;
  dialog->BtnClearColorsClick();
  EXPECT_TRUE(colors.empty());
  EXPECT_EQ(dialog->Grid()->rowCount(), 0);
  delete dialog;
}

TEST_F(MagnifierOnFake, PanelsCollapseAndExpandBackToTheSameSize) {
  test::BoxRecorder boxes;  // no hot-spot picture here
  const auto owned = std::make_unique<TFormMagnify>(TMagnifyHost{});
  TFormMagnify* form = owned.get();
  ShowExposed(*form);
  // The layouts follow through posted events.
  const auto settled = [] {
    // Handling one posted event may post another, so a single pass could measure a layout that is
    // still changing.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };
  settled();
  const QSize full = form->size(), lens = form->Magnifier()->size();
  EXPECT_EQ(lens.height() % form->Magnifier()->Zoom(), 0) << "the lens shows whole pixels";
  struct Step {
    const char* name;
    void (TFormMagnify::*click)();
  };
  const Step lensButton{"lens", &TFormMagnify::BtnMinimizzaLenteClick},
      colourButton{"colour", &TFormMagnify::BtnMinimizzaColoreClick};
  // Repeated so that a pixel gained or lost in one collapse and expansion would show against the
  // sizes taken at the start.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Each button alone and both in either order. The same click collapses and expands, and the
    // panels are opened again in the order they were closed.
    for (const auto& order : {std::vector<Step>{lensButton}, std::vector<Step>{colourButton},
                              std::vector<Step>{lensButton, colourButton}, std::vector<Step>{colourButton, lensButton}}) {
      for (const Step& step : order) (form->*step.click)();
      settled();
      EXPECT_LT(form->height(), full.height()) << order.front().name << " collapsed";
      for (const Step& step : order) (form->*step.click)();
      settled();
      EXPECT_EQ(form->size(), full) << order.front().name << " expanded again";
      EXPECT_EQ(form->Magnifier()->size(), lens);
    }
  }
  // Closed collapsed, the window has its full size when its place is stored.
  form->BtnMinimizzaLenteClick();
  form->BtnMinimizzaColoreClick();
  form->close();
  EXPECT_EQ(form->size(), full);
}

TEST_F(MagnifierOnFake, TheLensShowsTheScreenAroundThePointerEnlarged) {
  TCppMagnifier magnifier;
  magnifier.resize(100, 100);
  magnifier.SetZoom(2);
  fake_->pointer = QPoint(500, 400);
  magnifier.Refresh();
  EXPECT_EQ(magnifier.LastCursor(), QPoint(500, 400));
  // 100 pixels at zoom 2 show 50, centred on (500, 400): 500 - 25 = 475 and 400 - 25 = 375.
  const QRect lens(475, 375, 50, 50);
  EXPECT_EQ(magnifier.LastLens(), lens);
  EXPECT_EQ(test::BitmapMismatch(magnifier.LensPixels(), test::DesktopPattern(lens)), "");
  const QImage& canvas = magnifier.Canvas();
  // Each lens pixel fills a 2 x 2 block: (0, 0) and (1, 1) show the same one, and (99, 99) shows
  // lens pixel (49, 49), which is desktop (524, 424).
  for (const QPoint at : {QPoint(0, 0), QPoint(1, 1), QPoint(99, 99), QPoint(40, 60)})
    EXPECT_EQ(canvas.pixel(at), test::DesktopPatternAt(lens.topLeft() + QPoint(at.x() / 2, at.y() / 2))) << at.x() << "," << at.y();

  // One monitor of several: the lens stays on it; a pointer that cannot be read leaves the
  // lens where it was.
  magnifier.SetMultiMonitor(true);
  // The pointer at x = 500 is left of this monitor, so the lens stops at its left edge, 640, while
  // the vertical place stays 375.
  magnifier.SetMonitor(QRect(640, 0, 640, 512));
  magnifier.Refresh();
  EXPECT_EQ(magnifier.LastLens(), QRect(640, 375, 50, 50));
  fake_->pointer.reset();
  magnifier.Refresh();
  EXPECT_EQ(magnifier.LastCursor(), QPoint(500, 400));
}

// The window's hot keys exist while it does: the lens key stores the lens's rectangle, the
// colour key takes the colour under the pointer; the cursor is drawn into the lens on demand.
TEST_F(MagnifierOnFake, HotKeysCursorAndColourOfTheWindow) {
  test::BoxRecorder boxes;  // no hot-spot picture here
  // The settings are global, so the keys are kept here and put back at the end of the test.
  const std::string lensKey = ProgramSettings.KeyCatturaLente, colourKey = ProgramSettings.KeyCatturaColore;
  ProgramSettings.KeyCatturaLente = "Ctrl+F8";
  ProgramSettings.KeyCatturaColore = "Shift+F9";
  // The hot keys must exist before the window that registers with them, yet their callback needs
  // that window. It therefore captures this pointer by reference, and the pointer is filled in
  // before a key is pressed.
  TFormMagnify* form = nullptr;
  const auto hotKeys = fake_->CreateHotKeys([&](int id) { form->HotKeyPressed(id); });
  std::vector<QRect> captured;
  auto owned = std::make_unique<TFormMagnify>(
      TMagnifyHost{hotKeys.get(), 31, 32, [&](const QRect& lens) { captured.push_back(lens); }, {}});
  form = owned.get();
  ShowExposed(*form);
  EXPECT_EQ(fake_->HotKeyOf(31), platform::ParseShortcutText("Ctrl+F8"));
  EXPECT_EQ(fake_->HotKeyOf(32), platform::ParseShortcutText("Shift+F9"));

  platform::CursorImage shape;
  shape.width = shape.height = 4;
  shape.xHot = shape.yHot = 1;
  shape.argb.assign(16, 0xFFFF0000u);
  fake_->cursor = shape;
  fake_->pointer = QPoint(300, 200);
  // The cursor is left out of the lens until this menu action is checked.
  form->PopupMenu()->findChild<QAction*>("PopMostraCursore")->setChecked(true);
  TCppMagnifier& magnifier = *form->Magnifier();
  magnifier.Refresh();
  const QRect lens = magnifier.LastLens();
  const int zoom = magnifier.Zoom();
  // The window's layout decides the lens, so the place is worked out from the lens actually used:
  // the pointer relative to it, less the hot spot, times the zoom. That is the canvas pixel of the
  // shape's top-left corner.
  const QPoint hot = (QPoint(300, 200) - lens.topLeft() - QPoint(1, 1)) * zoom;
  EXPECT_EQ(magnifier.Canvas().pixel(hot), 0xFFFF0000u) << "the cursor's top-left at its hot spot";
  // Enlarged, the 4 pixels span 4 * zoom on the canvas, so this is the shape's last pixel at the
  // bottom right.
  EXPECT_EQ(magnifier.Canvas().pixel(hot + QPoint(4 * zoom - 1, 4 * zoom - 1)), 0xFFFF0000u);
  const QPoint before = hot - QPoint(1, 1);
  EXPECT_EQ(magnifier.Canvas().pixel(before),
            test::DesktopPatternAt(lens.topLeft() + QPoint(before.x() / zoom, before.y() / zoom)));

  EXPECT_TRUE(fake_->PressHotKey(*platform::ParseShortcutText("Ctrl+F8")));
  EXPECT_EQ(captured, std::vector<QRect>{lens});
  EXPECT_TRUE(fake_->PressHotKey(*platform::ParseShortcutText("Shift+F9")));
  // The shown colour has no alpha, whereas the pattern's top byte is 0xFF and has to be masked
  // off.
  EXPECT_EQ(form->ShownColor(), test::DesktopPatternAt(QPoint(300, 200)) & 0xFFFFFF);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), ColorRecord(form->ShownColor(), QPoint(300, 200)));
  // The captured colours are held outside the window, so they are emptied here and not left for a
  // later test.
  CapturedColors().clear();

  // The hot-key object lives on after the window, so the checks below see what the window's
  // destruction released.
  owned.reset();
  EXPECT_FALSE(fake_->HotKeyOf(31)) << "released with the window";
  EXPECT_FALSE(fake_->HotKeyOf(32));

  // Titled with the keys, without one where there is none.
  ProgramSettings.KeyCatturaColore = "(None)";
  // The ids 31 and 32 can be used again because the first window has given them up.
  TFormMagnify titled(TMagnifyHost{hotKeys.get(), 31, 32, {}, {}});
  ShowExposed(titled);
  EXPECT_EQ(titled.findChild<TFlatPanel*>("PnlTtlLente")->Caption(), QStringLiteral(" Lente - Ctrl+F8"));
  EXPECT_EQ(titled.findChild<TFlatPanel*>("PnlTtlColore")->Caption(), QStringLiteral(" Colore"));
  ProgramSettings.KeyCatturaLente = lensKey;
  ProgramSettings.KeyCatturaColore = colourKey;
}

}  // namespace
}  // namespace ravelo
