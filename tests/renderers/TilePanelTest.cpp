/*
 * Tests the tile panel from the inside out. ParseLine turns source lines into display lines with
 * an alignment, LayoutPanelText places those in a box and returns text pieces with their
 * positions, and Render shows the finished panel. The layout tests use a measurer with fixed
 * character sizes, so positions do not depend on installed fonts. The tile tests write small
 * single-colour PNG files to a temporary directory and load them by path, so a pixel's colour
 * tells which tile painted it.
 */
#include "renderers/TilePanel.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "tests/renderers/RenderTestSupport.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::PixelColor;
using test::Render;
using Lines = std::vector<TDisplayLine>;
using Ops = std::vector<TPanelTextOp>;

// A BR tag opens a further line even at the end of the text, so "text" with a BR after it gives
// two lines. An alignment tag splits only after text: CENTER between a and b gives two lines,
// CENTER before "title" one. An alignment outlives a line break.
TEST(PanelMarkupTest, ParseLineSplitsDisplayLinesAtLineTags) {
  struct Case {
    std::u32string line;
    Lines lines;
  } cases[] = {
      {U"", {{U"", kAlignLeft}}},
      {U"plain text", {{U"plain text", kAlignLeft}}},
      {U"text<BR>", {{U"text", kAlignLeft}, {U"", kAlignLeft}}},
      {U"x<BR><BR>y", {{U"x", kAlignLeft}, {U"", kAlignLeft}, {U"y", kAlignLeft}}},
      {U"<CENTER>", {{U"", kAlignCenter}}},
      {U"<CENTER>title</CENTER>", {{U"title", kAlignCenter}}},
      {U"text</CENTER>", {{U"text", kAlignLeft}}},  // nothing opened: left
      {U"a<CENTER>b</CENTER>c", {{U"a", kAlignLeft}, {U"b", kAlignCenter}, {U"c", kAlignLeft}}},
      {U"<RIGHT>r</LEFT>l", {{U"r", kAlignRight}, {U"l", kAlignLeft}}},  // a closing tag ends the last opened
      {U"<RIGHT>a<BR>b", {{U"a", kAlignRight}, {U"b", kAlignRight}}},
      {U"<center>lower", {{U"lower", kAlignCenter}}},
      {U"<RIGHT>   padded", {{U"padded", kAlignRight}}},
      {U"<CENTER >x", {{U"<CENTER >x", kAlignLeft}}},  // a blank makes it no tag
      {U"a > b", {{U"a > b", kAlignLeft}}},
      {U"a < b <CENTER>c", {{U"a < b ", kAlignLeft}, {U"c", kAlignCenter}}},
      {U"<B>bold</B> <word>", {{U"<B>bold</B> <word>", kAlignLeft}}},  // inline tags stay
      {U"</CENTER>", {{U"", kAlignLeft}}},
  };
  for (const Case& c : cases) {
    Lines out;
    TTilePanel::ParseLine(c.line, out);
    EXPECT_EQ(out, c.lines) << QString::fromStdU32String(c.line).toStdString();
  }
}

// The text must be nothing but bracketed parts, with at least one known inline tag among them. An
// unknown word passes next to a b tag but not alone, a single blank spoils the result, and BR is a
// line tag.
TEST(PanelMarkupTest, OnlyContainsTagsWantsBracketsOnlyAndOneInlineTag) {
  struct Case {
    std::u32string text;
    bool only;
  } cases[] = {
      {U"<B>", true},       {U"</I><U>", true},  {U"<b><word>", true}, {U"<word>", false},
      {U"<B> ", false},     {U"<B>x", false},    {U"", false},         {U"<B", false},
      {U"<STRIKE>", true},  {U"<BR>", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TTilePanel::OnlyContainsTags(c.text), c.only) << QString::fromStdU32String(c.text).toStdString();
}

TEST(PanelMarkupTest, FindNextIsOneBasedFromTheStart) {
  EXPECT_EQ(TTilePanel::FindNext(U"abcabc", U"c", 1), 3);
  EXPECT_EQ(TTilePanel::FindNext(U"abcabc", U"c", 4), 6);
  // 0 means not found, which no one-based position can be; a start past the end is allowed.
  EXPECT_EQ(TTilePanel::FindNext(U"abcabc", U"c", 7), 0);
  EXPECT_EQ(TTilePanel::FindNext(U"abcabc", U"", 1), 0);
}

// Plain characters are 10 wide and 20 high; bold ones 12 and 22.
class FakeMeasurer : public TPanelTextMeasurer {
 public:
  explicit FakeMeasurer(int height = 20) : height_(height) {}
  QSize Extent(std::u32string_view text, TFontStyles styles) const override {
    const bool bold = styles & fsBold;
    // Bold adds 2 to the height only when there is one, so a measurer made with 0 stays flat in
    // bold too.
    return QSize(static_cast<int>(text.size()) * (bold ? 12 : 10), height_ + (bold && height_ > 0 ? 2 : 0));
  }

 private:
  int height_;
};

TEST(PanelMarkupTest, TextExtentExInterpretsInlineTags) {
  const FakeMeasurer m;
  // Three plain characters and two bold ones: 3 x 10 + 2 x 12 = 54; the height is that of the
  // tallest part, 22.
  EXPECT_EQ(TTilePanel::TextExtentEx(U"ab<B>cd</B>e", 0, m), QSize(54, 22));
  EXPECT_EQ(TTilePanel::TextExtentEx(U"cd</B>e", fsBold, m), QSize(34, 22));
  EXPECT_EQ(TTilePanel::TextExtentEx(U"<word>x", 0, m), QSize(70, 20));
  // A lone "<" reads to the next ">", so the tag after it counts as text.
  EXPECT_EQ(TTilePanel::TextExtentEx(U"a<b<B>c", 0, m), QSize(70, 20));
}

TEST(PanelLayoutTest, PlacesLinesByAlignmentAndKeepsTheInlineStyle) {
  const FakeMeasurer m;
  const TRect box{0, 0, 200, 100};
  struct Case {
    const char* what;
    Lines lines;
    // Centred and right-aligned text sits 4 further left than plain arithmetic gives: "mid" is 30
    // wide, (200 - 30) / 2 = 85, placed at 81; "right" is 50 wide, placed at 146 instead of 150. A
    // position of (-1, -1) marks a style change that draws nothing but must keep its place between
    // the texts. An empty line moves the next one down without an entry of its own.
    Ops ops;
  } cases[] = {
      {"alignments",
       {{U"left", kAlignLeft}, {U"mid", kAlignCenter}, {U"right", kAlignRight}},
       {{0, 0, U"left"}, {81, 20, U"mid"}, {146, 40, U"right"}}},
      {"an empty line leaves a gap", {{U"a", 0}, {U"", 0}, {U"b", 0}}, {{0, 0, U"a"}, {0, 40, U"b"}}},
      {"a style-only line takes no room and makes what follows bold",
       {{U"<B>", 0}, {U"xx", kAlignCenter}, {U"</B>", 0}, {U"yy", kAlignRight}},
       {{-1, -1, U"<B>"}, {84, 0, U"xx"}, {-1, -1, U"</B>"}, {176, 20, U"yy"}}},
      {"the box fills up", {{U"a", 0}, {U"b", 0}, {U"c", 0}, {U"d", 0}, {U"e", 0}}, {{0, 0, U"a"}, {0, 20, U"b"}, {0, 40, U"c"}, {0, 60, U"d"}}},
  };
  // In the last case the box of 100 takes four lines of 20: the fifth would end exactly on its
  // lower edge and is left out.
  for (const Case& c : cases) EXPECT_EQ(LayoutPanelText(c.lines, box, 0, true, m), c.ops) << c.what;
}

TEST(PanelLayoutTest, WrapsAtBlanksOrWhereAWordOverflows) {
  const FakeMeasurer m;
  struct Case {
    const char* what;
    TRect box;
    int shadow;
    Lines lines;
    // A width equal to the box still fits: 50 takes "abcde". A cut at a blank drops that blank, a
    // cut inside a word drops nothing. Centred in 100, "aaaa bbbb" is 90 wide and lands at 5 - 4 =
    // 1, and "cccc", 40 wide, at 30 - 4 = 26. When a wrapped piece has no room below, later lines
    // are dropped too, even a style-only one.
    Ops ops;
  } cases[] = {
      {"at the last blank", {0, 0, 100, 100}, 0, {{U"aaaa bbbb cccc", 0}}, {{0, 0, U"aaaa bbbb"}, {0, 20, U"cccc"}}},
      {"the shadow narrows the box", {0, 0, 104, 100}, 4, {{U"aaaa bbbb cccc", 0}}, {{0, 0, U"aaaa bbbb"}, {0, 20, U"cccc"}}},
      {"a long word loses no character",
       {0, 0, 50, 100}, 0, {{U"abcdefghijkl", 0}},
       {{0, 0, U"abcde"}, {0, 20, U"fghij"}, {0, 40, U"kl"}}},
      {"cut pieces are aligned by their own width",
       {0, 0, 100, 100}, 0, {{U"aaaa bbbb cccc", kAlignCenter}},
       {{1, 0, U"aaaa bbbb"}, {26, 20, U"cccc"}}},
      {"a wrap below the box ends all text",
       {0, 0, 100, 30}, 0, {{U"aaaa bbbb cccc dddd eeee", 0}, {U"<B>", 0}},
       {{0, 0, U"aaaa bbbb"}}},
      {"no room for one character", {0, 0, 5, 100}, 0, {{U"abc", 0}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LayoutPanelText(c.lines, c.box, c.shadow, true, m), c.ops) << c.what;
}

TEST(PanelLayoutTest, ATextWithoutHeightCannotLoop) {
  // With height 0 the position never moves down, so a full box cannot end the text, and 5 is too
  // narrow for one character; layout must still stop, with markup or without.
  const FakeMeasurer flat(0);
  EXPECT_EQ(LayoutPanelText({{U"abc def", 0}}, {0, 0, 5, 100}, 0, true, flat), Ops{});
  EXPECT_EQ(LayoutPanelText({{U"abc def", 0}}, {0, 0, 5, 100}, 0, false, flat), Ops{});
}

TEST(PanelLayoutTest, WithoutMarkupTagsAreTextAndLinesStayLeft) {
  const FakeMeasurer m;
  // The B tag is drawn as text here and takes a line of 20, so the next starts at 4 + 20 = 24.
  EXPECT_EQ(LayoutPanelText({{U"<B>", kAlignLeft}, {U"<CENTER>x", kAlignLeft}}, {4, 4, 200, 100}, 0, false, m),
            (Ops{{4, 4, U"<B>"}, {4, 24, U"<CENTER>x"}}));
}

TEST(TilePanelTest, ShadowAndBorderSizes) {
  TTilePanel panel;
  EXPECT_EQ(QSize(panel.Width(), panel.Height()), QSize(200, 200));
  panel.SetShadowSize(8);
  // The size grows by the change in shadow, 8 - 4.
  EXPECT_EQ(QSize(panel.Width(), panel.Height()), QSize(204, 204));
  panel.SetShadowSize(-1);
  panel.SetBorderSize(-1);
  EXPECT_EQ(panel.ShadowSize(), 8);
  EXPECT_EQ(panel.BorderSize(), 10);
}

TEST(TilePanelTest, LinesAreParsedWhenSetOrUpdated) {
  TTilePanel panel;
  EXPECT_FALSE(panel.Parsed().has_value());
  panel.SetLines(TStringList{"<CENTER>a", "b<BR>"});
  EXPECT_EQ(*panel.Parsed(), (Lines{{U"a", kAlignCenter}, {U"b", 0}, {U"", 0}}));
  panel.Lines()[0] = "c";  // edited in place: parsed again only by Update
  EXPECT_EQ(panel.Parsed()->at(0).text, U"a");
  panel.Update();
  EXPECT_EQ(panel.Parsed()->at(0).text, U"c");
  panel.SetHTMLFormatting(false);
  panel.SetLines(TStringList{"d"});
  // With markup off the new lines are not parsed, so the earlier result stays.
  EXPECT_EQ(panel.Parsed()->at(0).text, U"c");
}

QImage Solid(int w, int h, QRgb color) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

std::string WritePng(const test::TempDir& dir, const std::string& name, const QImage& image) {
  const std::string path = dir.Path() + name;
  image.save(QString::fromStdString(path), "PNG");
  return path;
}

TEST(TilePanelTest, TilesFrameTheControl) {
  test::TempDir dir;
  struct Tile {
    TTileSlot slot;
    // The corner sizes all differ, so an edge that takes its thickness or length from the wrong
    // corner shows.
    int w, h;
    QRgb color;
  } tiles[] = {
      {tsTopLeft, 6, 5, 0xFFFF0000},    {tsTopRight, 4, 7, 0xFF00FF00}, {tsBottomLeft, 5, 3, 0xFF0000FF},
      {tsBottomRight, 7, 6, 0xFFFFFF00}, {tsTop, 2, 2, 0xFF00FFFF},     {tsBottom, 3, 1, 0xFFFF00FF},
      {tsLeft, 1, 3, 0xFF808080},        {tsRight, 2, 2, 0xFFFF8000},
  };
  TTilePanel panel;
  panel.SetBounds(0, 0, 40, 30);
  panel.SetDrawTiles(false);  // tiles are drawn all the same; no box
  panel.SetDrawHintBox(false);
  for (const Tile& t : tiles) panel.SetTilePath(t.slot, WritePng(dir, std::to_string(t.slot) + ".png", Solid(t.w, t.h, t.color)));

  // Corners at their natural size, then the edges stretched between them, in that order.
  QImage expected(40, 30, QImage::Format_RGB32);
  expected.fill(Qt::white);
  const auto paint = [&](int left, int top, int right, int bottom, QRgb color) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) expected.setPixel(x, y, color);
  };
  paint(0, 0, 6, 5, tiles[0].color);
  paint(36, 0, 40, 7, tiles[1].color);
  paint(0, 27, 5, 30, tiles[2].color);
  paint(33, 24, 40, 30, tiles[3].color);
  paint(6, 0, 36, 5, tiles[4].color);    // top: from TL's width to TR, TL's height
  // It runs to 36, set by the top right corner's width, and so covers columns 33 to 35 of the
  // bottom right corner; with the corners painted last those columns would differ.
  paint(6, 24, 36, 30, tiles[5].color);  // bottom: BR's height
  paint(0, 5, 6, 24, tiles[6].color);    // left: TL's width, from TL's height to BR
  // It starts at 5, the top left corner's height, and covers rows 5 and 6 of the 7 high top right
  // corner.
  paint(36, 5, 40, 24, tiles[7].color);  // right
  EXPECT_EQ(Render(panel), expected);

  // A control standing out left of its parent starts the top and bottom edges further left.
  panel.SetBounds(-3, 0, 40, 30);
  // The edge now starts at 6 - 3 = 3, so x = 4 shows the top tile instead of the corner.
  EXPECT_EQ(Render(panel).pixel(4, 1), tiles[4].color);

  // With tiles drawn the box sits inside the widest corners, its shadow ShadowSize lower right.
  panel.SetBounds(0, 0, 40, 30);
  panel.SetDrawTiles(true);
  panel.SetTileColor(0x00FF00);
  // The box starts at the larger corner sizes, 6 and 7. Its far sides are 40 - 7 - 4 = 29 and 30 -
  // 6 - 4 = 20, where 4 is the shadow size.
  const QImage boxed = Render(panel);
  EXPECT_EQ(PixelColor(boxed, 6, 7), clBlack);     // border at (6, 7)-(29, 20)
  EXPECT_EQ(PixelColor(boxed, 28, 19), clBlack);
  EXPECT_EQ(PixelColor(boxed, 10, 10), 0x00FF00);  // tile colour inside
  EXPECT_EQ(PixelColor(boxed, 31, 22), clGray);    // shadow out to (33, 24)
  EXPECT_EQ(PixelColor(boxed, 34, 22), clWhite);
  EXPECT_EQ(boxed.pixel(36, 22), tiles[7].color);
}

TEST(TilePanelTest, ATileThatIsNoPngLeavesItsSlotEmpty) {
  test::TempDir dir;
  TTilePanel panel;
  test::CountingView view;
  panel.SetView(&view);
  const std::string bmp = dir.Path() + "tile.png";
  Solid(4, 4, 0xFF000000).save(QString::fromStdString(bmp), "BMP");
  // The content decides, not the name: a BMP called .png is refused, but the path is kept.
  panel.SetTilePath(tsTop, bmp);
  EXPECT_EQ(panel.TilePath(tsTop), bmp);
  EXPECT_TRUE(panel.TilePicture(tsTop).isNull());
  const std::string cut = dir.Write("cut.png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
  panel.SetTilePath(tsLeft, cut);
  EXPECT_TRUE(panel.TilePicture(tsLeft).isNull());
  panel.SetTilePath(tsRight, dir.Path() + "missing.png");
  EXPECT_TRUE(panel.TilePicture(tsRight).isNull());

  // The same path again does not reload a changed file; setting paths does not repaint.
  const std::string good = WritePng(dir, "good.png", Solid(2, 2, 0xFFFF0000));
  panel.SetTilePath(tsTop, good);
  WritePng(dir, "good.png", Solid(3, 3, 0xFF00FF00));
  panel.SetTilePath(tsTop, good);
  EXPECT_EQ(panel.TilePicture(tsTop).size(), QSize(2, 2));
  EXPECT_EQ(view.invalidated + view.repainted, 0);
  // The view is declared after the panel and destroyed first, so the panel must let go of it.
  panel.SetView(nullptr);
}

TEST(TilePanelTest, BoxesOfTheTwoPaintingModes) {
  TTilePanel panel;  // tiles and hint box on: the tile colour, inset by the border size
  const QImage tiled = Render(panel);
  EXPECT_EQ(PixelColor(tiled, 5, 5), clWhite);
  EXPECT_EQ(PixelColor(tiled, 12, 12), clBlack);
  // The box ends at 200 - 10 - 4 = 186 and its shadow at 190, so 188 is shadow.
  EXPECT_EQ(PixelColor(tiled, 188, 188), clGray);

  panel.SetHTMLFormatting(false);  // the hint box over the whole control
  const QImage plain = Render(panel);
  EXPECT_EQ(PixelColor(plain, 0, 0), clBlack);
  EXPECT_EQ(PixelColor(plain, 2, 2), ColorToRGB(clInfoBk));
  EXPECT_EQ(PixelColor(plain, 198, 198), clGray);
  // The shadow is moved down as well as right, so its column is bare at the top.
  EXPECT_EQ(PixelColor(plain, 198, 2), clWhite);
}

TEST(TilePanelTest, MarkupTextIsDrawnInTheBox) {
  TTilePanel panel;
  panel.SetTileColor(clWhite);
  QFont font("DejaVu Sans");
  font.setPixelSize(14);
  panel.SetFont(TFont{font, 0x0000FF});
  panel.SetLines(TStringList{"<CENTER><B>Title</B>", "body text"});
  const QImage image = Render(panel);
  int red = 0;
  for (int y = 10; y < 186; ++y)
    for (int x = 10; x < 186; ++x) red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 100;
  EXPECT_GT(red, 30);
  // The ranges stay inside the border, where only text could change the white.
  for (int y = 50; y < 185; ++y)  // two lines of text, no more
    for (int x = 11; x < 185; ++x) ASSERT_EQ(PixelColor(image, x, y), clWhite) << x << "," << y;
}

}  // namespace
}  // namespace ravelo
