/*
 * Checks how the drawing objects are built from two kinds of source, a schema section given as a
 * list of keys and a palette component file, and how their captions behave afterwards. The
 * component tests write a small file, build an object from it and read back its state, including
 * what it falls back to when a key is missing or unreadable. One test sets both sources side by
 * side, because their defaults and their strictness differ. The last one pins the accepted number
 * ranges together with the exact error text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "designer/Oggettoforma.h"
#include "designer/Oggettofreccia.h"
#include "designer/Oggettoimmagine.h"
#include "designer/Oggettopannello.h"
#include "designer/Oggettotesto.h"
#include "designer/Oggettovettoriale.h"
#include "tests/designer/DesignerTestSupport.h"

namespace ravelo {
namespace {

using test::DesignerFixture;
using OggettoTest = DesignerFixture;

// Puts a 10 by 10 body at (100, 100) and moves its caption round the four sides. The expected
// corners are computed from the caption's own size, so they do not depend on the font's metrics.
// That size must be read after SetLabelPosition, because turning the caption changes a wide box
// into a tall one.
TEST_F(OggettoTest, CaptionStandsBesideTheBodyByItsPosition) {
  TOggettoForma shape(Section({"X=100", "Y=100", "W=10", "H=10", "Shape=0", "PenColor=0", "PenStyle=0",
                               "SurfaceType=1", "Pattern=1", "BackColor=0", "ForeColor=0", "Label=Didascalia"}));
  struct Case {
    int position;
    TLabelDirection direction;
  };
  // Positions 0 and 3 share adEast, so the direction alone cannot tell them apart; the corner
  // checked below does.
  for (const Case c : {Case{0, TLabelDirection::adEast}, Case{1, TLabelDirection::adNoth},
                       Case{2, TLabelDirection::adSouth}, Case{3, TLabelDirection::adEast}}) {
    shape.SetLabelPosition(c.position);
    const TAngleLabel& caption = shape.Caption();
    const QSize size = caption.Size();
    EXPECT_EQ(caption.Direction, c.direction) << c.position;
    // Indexed by position: 0 is above, 1 left, 2 right and 3 below, so the order of the entries
    // matters. Right and below start at 100 + 10 = 110. Along the other axis the caption is
    // centred, and one wider than the body sticks out on both sides: a width of 25 gives (10 - 25)
    // / 2 = -7, so it starts at 93.
    const QPoint expected[] = {{100 + (10 - size.width()) / 2, 100 - size.height()},
                               {100 - size.width(), 100 + (10 - size.height()) / 2},
                               {110, 100 + (10 - size.height()) / 2},
                               {100 + (10 - size.width()) / 2, 110}};
    EXPECT_EQ(QPoint(caption.Left, caption.Top), expected[c.position]) << c.position;
  }
  // Position 3 is still in force from the last round of the loop, so the caption lies flat here.
  EXPECT_GT(shape.Caption().Size().width(), shape.Caption().Size().height());
  shape.SetLabelPosition(1);
  EXPECT_LT(shape.Caption().Size().width(), shape.Caption().Size().height()) << "a turned caption stands upright";
  // 7 is outside 0 to 3. The adNoth expected next is the direction position 1 gave just above,
  // which shows the call was ignored rather than reset to a default.
  shape.SetLabelPosition(7);
  EXPECT_EQ(shape.Caption().Direction, TLabelDirection::adNoth) << "another position leaves the caption";
}

// The first SetName makes name and caption equal. Once the caption is changed to Altro it no
// longer matches the old name Riquadro, so the second SetName must leave it alone.
TEST_F(OggettoTest, NamingFollowsTheCaptionOnlyWhenItShowedTheOldName) {
  TOggettoForma shape(TComponentFile(Component("Box", "Label=Riquadro\r\n")));
  shape.SetName("Riquadro");
  EXPECT_EQ(shape.GetLabelCaption(), "Riquadro");
  shape.SetLabelCaption("Altro");
  shape.SetName("Box_2");
  EXPECT_EQ(shape.GetLabelCaption(), "Altro");
}

TEST_F(OggettoTest, ComponentCommonKeys) {
  struct Case {
    std::string lines;
    std::string caption;
    int position;
    bool visible;
  };
  // Keys that cannot be read fall back like missing ones: LabelPos=x gives 3 and LabelVis=x gives
  // visible, while LabelVis=0 is a proper value and hides the caption. The caption BogusValue also
  // counts as no caption and reads as Label.
  const Case cases[] = {
      {"", "Label", 3, true},
      {"Label=BogusValue\r\n", "Label", 3, true},
      {"Label=Freccia\r\nLabelPos=1\r\n", "Freccia", 1, true},
      {"LabelPos=x\r\nLabelVis=0\r\n", "Label", 3, false},
      {"LabelVis=x\r\n", "Label", 3, true},
  };
  for (const Case& c : cases) {
    // Each case's lines end in a line break, so the Type and RefBase keys appended here start on a
    // line of their own.
    TOggettoFreccia line(TComponentFile(Component("Line", c.lines + "Type=Frecce\r\nRefBase=Freccia\r\n")));
    EXPECT_EQ(line.GetLabelCaption(), c.caption) << c.lines;
    EXPECT_EQ(line.GetLabelPosition(), c.position) << c.lines;
    EXPECT_EQ(line.IsLabelVisible(), c.visible) << c.lines;
    EXPECT_EQ(line.GetType(), "Frecce");
    EXPECT_EQ(line.GetRefBase(), "Freccia");
  }
}

TEST_F(OggettoTest, ComponentClassDefaults) {
  // A missing file reads as a file of defaults.
  const TComponentFile missing(temp_.Path() + "none.cmp");
  // The vector has no drawing yet still gets a size of 65 by 65, and its base is the path it was
  // asked to read, even though no file is there.
  TOggettoVettoriale vector(missing);
  EXPECT_EQ(vector.Shape().Shape(), pstUser);
  EXPECT_EQ(vector.Shape().VectorCount(), 0);
  EXPECT_EQ(vector.GetSize(), QSize(65, 65));
  EXPECT_EQ(vector.GetBase(), missing.Path());
  TOggettoForma shape(missing);
  EXPECT_EQ(shape.Shape().Shape(), gstRectangle);
  EXPECT_EQ(shape.GetPen()->width, 1);
  TOggettoFreccia line(missing);
  EXPECT_EQ(line.Line().Cutter(), 50);
  EXPECT_EQ(line.Line().Direction(), drUpDown);
  EXPECT_EQ(line.GetSize(), QSize(65, 4));
  // The callback stands for asking the user for a picture. With no Transparent key in the file the
  // picture stays null and the size is 0 by 0.
  TOggettoImmagine image(missing, [] { return std::string("/never/asked.png"); });
  EXPECT_TRUE(image.Picture().Picture().isNull());
  EXPECT_EQ(image.GetSize(), QSize(0, 0));
  TOggettoTesto text(missing);
  EXPECT_TRUE(text.Label().WordWrap());
  EXPECT_EQ(text.GetText().Texts(), std::vector<std::string>{"Label"});
  TOggettoPannello panel(missing);
  EXPECT_TRUE(panel.Panel().TilePicture(tsTop).isNull());

  // Shape=3 is overruled, but Libreria and Sezione are still followed: the count goes from 0 for
  // the missing file to 1 here.
  TOggettoVettoriale shape3(TComponentFile(Component("V", "Shape=3\r\nLibreria=Frecce.lib\r\nSezione=Freccia\r\n")));
  EXPECT_EQ(shape3.Shape().Shape(), pstUser) << "a palette vector is always of the user kind";
  EXPECT_EQ(shape3.Shape().VectorCount(), 1);
  // The text (None) is not a number and gives 50, the same as a missing Cutter, while Direction
  // and ArrowFactor1 are taken from the file.
  TOggettoFreccia cutter(TComponentFile(Component("L", "Cutter=(None)\r\nDirection=5\r\nArrowFactor1=7\r\n")));
  EXPECT_EQ(cutter.Line().Cutter(), 50);
  EXPECT_EQ(cutter.Line().Direction(), drVStepTopLeftBottomRight);
  EXPECT_EQ(cutter.Line().ArrowFactor1(), 7);
  TOggettoImmagine noTransparent(TComponentFile(Component("I", "Image=.\\Pics\\Logo.bmp\r\n")), {});
  EXPECT_TRUE(noTransparent.Picture().Picture().isNull()) << "without Transparent nothing further is read";
  TOggettoImmagine logo(TComponentFile(Component("I2", "Transparent=False\r\nImage=.\\Pics\\Logo.bmp\r\n")), {});
  EXPECT_EQ(logo.GetSize(), QSize(60, 40));
  EXPECT_EQ(logo.StoredPath(), ".\\Pics\\Logo.bmp");
  // Transparent is present but Image is not, so the path comes from the callback; the 60 by 40
  // size shows that the picture it names was loaded.
  TOggettoImmagine asked(TComponentFile(Component("I3", "Transparent=True\r\n")),
                         [&] { return userData_ + "Pics/Logo.png"; });
  EXPECT_EQ(asked.GetSize(), QSize(60, 40));
  // AllowsAlign=False switches Align off, so CENTER is read as left. The next object allows it,
  // and its lower-case true and right are accepted as well.
  TOggettoTesto centre(TComponentFile(Component("T", "AllowsAlign=False\r\nAlign=CENTER\r\nLabel=Titolo\r\n")));
  EXPECT_EQ(centre.GetAlignment(), taLeftJustify);
  EXPECT_EQ(centre.GetText().Texts(), std::vector<std::string>{"Titolo"});
  TOggettoTesto right(TComponentFile(Component("T2", "AllowsAlign=true\r\nAlign=right\r\nMultiLine=no\r\n")));
  EXPECT_EQ(right.GetAlignment(), taRightJustify);
  EXPECT_FALSE(right.Label().WordWrap());
  // Within one component the keys differ in strictness: BorderSize=x quietly becomes 0, whereas
  // BackColor=x throws, as checked below.
  TOggettoPannello tiles(TComponentFile(Component("P", "PathT=Bordo.png\r\nBackColor=255\r\nBorderSize=x\r\n")));
  EXPECT_FALSE(tiles.Panel().TilePicture(tsTop).isNull());
  EXPECT_EQ(tiles.Panel().TileColor(), 255);
  EXPECT_EQ(tiles.Panel().BorderSize(), 0);

  // These keys have no fallback for text that is not a number. A missing key takes its default, a
  // malformed one refuses the whole object.
  EXPECT_THROW(TOggettoForma(TComponentFile(Component("F", "PenColor=rosso\r\n"))), EConvertError);
  EXPECT_THROW(TOggettoFreccia(TComponentFile(Component("L2", "Direction=x\r\n"))), EConvertError);
  EXPECT_THROW(TOggettoPannello(TComponentFile(Component("P2", "BackColor=x\r\n"))), EConvertError);
}

TEST_F(OggettoTest, SchemaSectionsDifferFromComponentFilesInTheirDefaults) {
  // A component file without the keys against a section without them.
  TOggettoTesto component{TComponentFile(temp_.Path() + "none.cmp")};
  TOggettoTesto section(Section({"X=1", "Y=2", "W=30", "H=20"}));
  struct Case {
    const char* key;
    std::function<std::string(const TOggettoTesto&)> read;
    std::string fromComponent, fromSection;
  };
  // Each row gives the value from the component, then the value from the section. The text of a
  // component falls back to its caption, and the encoding closes the line with a section sign (the
  // bytes C2 A7 in UTF-8), so one line Label becomes Label plus that sign; a text without lines
  // encodes to nothing. Transparent and Align are listed because they agree in both sources.
  const Case cases[] = {
      {"LabelPos", [](const TOggettoTesto& o) { return std::to_string(o.GetLabelPosition()); }, "3", "0"},
      {"LabelVis", [](const TOggettoTesto& o) { return std::string(BoolText(o.IsLabelVisible())); }, "True", "False"},
      {"Label", [](const TOggettoTesto& o) { return o.GetLabelCaption(); }, "Label", ""},
      {"Text", [](const TOggettoTesto& o) { return EncodeTextValue(o.GetText()); }, "Label\xC2\xA7", ""},
      {"MultiLine", [](const TOggettoTesto& o) { return std::string(BoolText(o.Label().WordWrap())); }, "True", "False"},
      {"Transparent", [](const TOggettoTesto& o) { return std::string(BoolText(o.Label().Transparent())); }, "False", "False"},
      {"Align", [](const TOggettoTesto& o) { return AlignmentWord(o.GetAlignment()); }, "LEFT", "LEFT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(component), c.fromComponent) << c.key;
    EXPECT_EQ(c.read(section), c.fromSection) << c.key;
  }
  const TStringList bare = Section({"X=1", "Y=2", "W=30", "H=20"});
  // The braces are needed: with round brackets the statement would declare a new variable called
  // bare instead of building an object from the list.
  EXPECT_THROW(TOggettoFreccia{bare}, EConvertError) << "a section's line keys are all required";
  EXPECT_NO_THROW(TOggettoFreccia{TComponentFile(temp_.Path() + "none.cmp")}) << "a component's are not";
  EXPECT_THROW(TOggettoForma(Section({"X=1", "Y=2", "W=x", "H=20"})), EConvertError);
  TOggettoPannello panel(Section({"X=1", "Y=2", "W=30", "H=20", "BackColor=x"}));
  EXPECT_EQ(panel.Panel().TileColor(), 0) << "a section's BackColor is lenient, a component's strict";
}

// Numbers beyond what the designers write refuse their section or component before any
// arithmetic uses them; the designers' own extremes load.
TEST_F(OggettoTest, NumbersBeyondTheDesignersRangeRefuseTheirSection) {
  // Both ends of each range are inclusive: -32767 and 32767 are good coordinates, and a size may
  // be 0 but not negative.
  TOggettoPannello extremes(Section({"X=-32767", "Y=32767", "W=32767", "H=0", "BorderSize=32767"}));
  EXPECT_EQ(extremes.GetPosition(), QPoint(-kMaxObjectCoordinate, kMaxObjectCoordinate));
  EXPECT_EQ(extremes.GetSize(), QSize(kMaxObjectCoordinate, 0));
  // The line keys that stay valid in the cases below. Each case adds the pen width and arrow keys,
  // one of them out of range, so the error can come from that key alone.
  const std::vector<std::string> line = {"X=1", "Y=2", "W=30", "H=20", "Direction=0", "Cutter=50", "PenColor=0",
                                         "PenStyle=0"};
  // Takes the base list by value, so adding keys for one case does not leak into the next.
  const auto with = [](std::vector<std::string> lines, std::vector<std::string> more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  // Construction is wrapped in a function so that the exception is raised inside the try below and
  // not while the table is built. Pen widths stop at 1000, the other sizes at 32767. 99999999999
  // does not fit a 32-bit integer, so it fails as a number before any range is looked at and
  // carries a different message.
  const struct Case {
    std::function<void()> read;
    std::string message;
  } cases[] = {
      {[&] { TOggettoPannello(Section({"X=-2147483648", "Y=0", "W=30", "H=20"})); },
       "'-2147483648' is not within -32767 and 32767"},
      {[&] { TOggettoPannello(Section({"X=0", "Y=99999999", "W=30", "H=20"})); }, "'99999999' is not within -32767 and 32767"},
      {[&] { TOggettoPannello(Section({"X=0", "Y=0", "W=2147483647", "H=20"})); }, "'2147483647' is not within 0 and 32767"},
      {[&] { TOggettoPannello(Section({"X=0", "Y=0", "W=30", "H=-5"})); }, "'-5' is not within 0 and 32767"},
      {[&] { TOggettoPannello(Section({"X=1", "Y=2", "W=99999999999", "H=5"})); },
       "'99999999999' is not a valid integer value"},
      {[&] { TOggettoPannello(Section({"X=1", "Y=2", "W=30", "H=20", "BorderSize=40000"})); },
       "'40000' is not within 0 and 32767"},
      {[&] { TOggettoFreccia(TStringList(with(line, {"PenWidth=1", "ArrowFactor1=2147483647", "ArrowFactor2=0"}))); },
       "'2147483647' is not within 0 and 32767"},
      {[&] { TOggettoFreccia(TStringList(with(line, {"PenWidth=1001", "ArrowFactor1=0", "ArrowFactor2=0"}))); },
       "'1001' is not within 0 and 1000"},
      {[&] {
         TOggettoFreccia(TStringList(with(line, {"PenWidth=1", "ArrowFactor1=0", "ArrowFactor2=0", "ArrowEnd=-1"})));
       },
       "'-1' is not within 0 and 32767"},
      {[&] { TOggettoFreccia(TComponentFile(Component("L", "ArrowFactor2=99999\r\n"))); }, "'99999' is not within 0 and 32767"},
      {[&] { TOggettoForma(TComponentFile(Component("F", "PenWidth=-3\r\n"))); }, "'-3' is not within 0 and 1000"},
      {[&] { TOggettoVettoriale(TComponentFile(Component("V", "PenWidth=2147483647\r\n"))); },
       "'2147483647' is not within 0 and 1000"},
      {[&] { TOggettoPannello(TComponentFile(Component("P", "BorderSize=-1\r\n"))); }, "'-1' is not within 0 and 32767"},
  };
  for (const Case& c : cases) {
    try {
      c.read();
      // Reached when the object was built without an exception. The failure is recorded and the
      // loop goes on, so the remaining cases are still tried.
      ADD_FAILURE() << "read: " << c.message;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace ravelo
