/*
 * Takes designer objects from key=value sections to live objects and back, and checks what
 * turning, mirroring, connecting and editing do to them on the way. Whole layouts pass through
 * LoadSchemaLayer and SaveSchemaLayer and are compared byte for byte; single kinds are built
 * straight from a TStringList, changed, saved with SaveToStrings and built again from the result.
 * Sections that gave no object travel in Unread beside Objects and have to be handed back when
 * saving. The fixture supplies the temporary directory the files are written to.
 */
#include <gtest/gtest.h>

#include "designer/Oggettoforma.h"
#include "designer/Oggettofreccia.h"
#include "designer/Oggettoimmagine.h"
#include "designer/Oggettopannello.h"
#include "designer/Oggettotesto.h"
#include "designer/Oggettotestopdf.h"
#include "designer/Oggettovettoriale.h"
#include "designer/Schemarender.h"
#include "foundation/AtomicFile.h"
#include "tests/designer/DesignerTestSupport.h"

namespace ravelo {
namespace {

using test::DesignerFixture;
using ObjectsTest = DesignerFixture;

// Uses EXPECT because ASSERT cannot stand in a function that returns a value; after a failed read
// the comparison goes on with what bytes holds.
std::string Bytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
  return bytes;
}

// The layer stays the owner, so it has to outlive the returned pointers.
std::vector<const TOggetto*> Borrowed(const TSchemaLayer& layer) {
  std::vector<const TOggetto*> objects;
  for (const auto& object : layer.Objects) objects.push_back(object.get());
  return objects;
}

// Without end the section has no ArrowEnd key, which is the form of older files. W and H differ so
// that a swap of the two shows up in GetSize.
TStringList LineSection(int direction, int cutter, int a1, int a2, const std::string& end = "") {
  TStringList s{"X=0", "Y=0", "W=40", "H=20", "Direction=" + std::to_string(direction), "Cutter=" + std::to_string(cutter),
                "PenWidth=1", "PenColor=0", "PenStyle=0", "ArrowFactor1=" + std::to_string(a1),
                "ArrowFactor2=" + std::to_string(a2)};
  if (!end.empty()) s.Add("ArrowEnd=" + end);
  return s;
}

TEST_F(ObjectsTest, EveryKindSavesLoadsAndSavesTheSameBytes) {
  const std::string golden = test::GoldenPath("AllKinds.scl");
  const TSchemaLayer layer = LoadSchemaLayer(golden);
  EXPECT_TRUE(layer.Failures.empty());
  ASSERT_EQ(layer.Objects.size(), 9u);
  ASSERT_EQ(layer.Unread.size(), 1u) << "a kind this program does not know is kept";
  const std::string first = temp_.Path() + "first.scl";
  // Unread goes along with the objects; without it the section of the unknown kind would be lost
  // and the bytes would differ.
  SaveSchemaLayer(first, layer.Scala, Borrowed(layer), layer.Unread);
  EXPECT_EQ(Bytes(first), Bytes(golden));
  const TSchemaLayer again = LoadSchemaLayer(first);
  const std::string second = temp_.Path() + "second.scl";
  SaveSchemaLayer(second, again.Scala, Borrowed(again), again.Unread);
  EXPECT_EQ(Bytes(second), Bytes(golden));

  const std::vector<std::string> classes = {"TOggettoForma",    "TOggettoForma",   "TOggettoFreccia",
                                            "TOggettoVettoriale", "TOggettoImmagine", "TOggettoImmagine",
                                            "TOggettoTesto",    "TOggettoTestoPdf", "TOggettoPannello"};
  for (std::size_t i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(layer.Objects[i]->GetClassName(), classes[i]);
    EXPECT_EQ(layer.Objects[i]->GetTag(), static_cast<int>(i));
  }
  // What the stored keys became.
  const auto& tiled = static_cast<const TOggettoForma&>(*layer.Objects[1]);
  EXPECT_EQ(tiled.Shape().Image().size(), QSize(4, 4)) << "a Windows path is read by its file name in Palette";
  const auto& line = static_cast<const TOggettoFreccia&>(*layer.Objects[2]);
  EXPECT_EQ(line.Line().ArrowFactor1(), 12);
  EXPECT_EQ(line.Line().ArrowFactor2(), 8);
  EXPECT_EQ(static_cast<const TOggettoVettoriale&>(*layer.Objects[3]).Shape().VectorCount(), 1);
  const TOggetto& picture = *layer.Objects[4];
  EXPECT_EQ(picture.GetText().Texts(), std::vector<std::string>{"Marchio"});
  ASSERT_NE(picture.GetFont(), nullptr) << "a picture keeps a text and a font, as text objects do";
  EXPECT_EQ(FontToString(*picture.GetFont()), "DejaVu Sans,9,255,Italic,");
  const auto& text = static_cast<const TOggettoTesto&>(*layer.Objects[6]);
  EXPECT_EQ(text.GetText().Texts(), (std::vector<std::string>{"Prima riga", "Seconda riga, centrata"}));
  EXPECT_EQ(text.GetAlignment(), taCenter);
  EXPECT_EQ(text.GetFont()->font.pointSize(), 14);
  EXPECT_EQ(text.GetFont()->color, 128);
  const auto& panel = static_cast<const TOggettoPannello&>(*layer.Objects[8]);
  EXPECT_FALSE(panel.Panel().TilePicture(tsTopLeft).isNull());
  EXPECT_EQ(panel.Panel().BorderColor(), 12648447);
}

TEST_F(ObjectsTest, LoadingNamesObjectsAndKeepsFailingSections) {
  // Two sections become objects. Rotta fails on X=uno and lands in both Failures and Unread;
  // Minuscolo has a kind that differs from Testo in case, which counts as unknown, so it is in
  // Unread without a failure.
  const std::string path = temp_.Write("layer.scl",
                                       "[*Generale*]\r\nScala=15\r\n"
                                       "[Freccia_1]\r\nLabel=Label\r\nX=1\r\nY=1\r\nW=5\r\nH=5\r\nKindOf=Pannello\r\n"
                                       "[Rotta]\r\nX=uno\r\nKindOf=Pannello\r\n"
                                       "[Minuscolo]\r\nX=1\r\nY=1\r\nW=5\r\nH=5\r\nKindOf=testo\r\n"
                                       "[Vuota]\r\nX=1\r\nY=1\r\nW=5\r\nH=5\r\nLabel=\r\nKindOf=Pannello\r\n");
  const TSchemaLayer layer = LoadSchemaLayer(path);
  EXPECT_EQ(layer.Scala, 15);
  ASSERT_EQ(layer.Objects.size(), 2u);
  EXPECT_EQ(layer.Objects[0]->GetName(), "Freccia_1");
  EXPECT_EQ(layer.Objects[0]->GetLabelCaption(), "Freccia_1") << "the caption Label takes the section name";
  // Vuota is the fourth object section but the second to succeed, so its tag is 1.
  EXPECT_EQ(layer.Objects[1]->GetTag(), 1) << "objects count only the objects made";
  ASSERT_EQ(layer.Failures.size(), 1u);
  EXPECT_NE(layer.Failures[0].find("[Rotta]"), std::string::npos);
  ASSERT_EQ(layer.Unread.size(), 2u);
  SaveSchemaLayer(temp_.Path() + "saved.scl", layer.Scala, Borrowed(layer), layer.Unread);
  const std::string saved = Bytes(temp_.Path() + "saved.scl");
  EXPECT_NE(saved.find("[Rotta]\r\nX=uno\r\nKindOf=Pannello\r\n"), std::string::npos) << "nothing is dropped";
  EXPECT_EQ(saved.substr(0, 24), "[*Generale*]\r\nScala=15\r\n");
  EXPECT_THROW(LoadSchemaLayer(temp_.Path() + "missing.scl"), std::exception);
}

// A layout is told by the section every saved layout begins with or by an object's kind; an
// empty layout the designer saved is one, a file of other sections is none.
TEST_F(ObjectsTest, AFileHoldsALayoutByItsGeneralSectionOrAnObjectsKind) {
  // An empty KindOf does not make a layout, while a kind the program cannot build does. The
  // heading of the general section is enough without Scala.
  const struct {
    const char* bytes;
    bool layout;
  } cases[] = {
      {"", false},
      {"Appunti, nessun layout\r\n", false},
      {"[Sezione]\r\nchiave=valore\r\n", false},
      {"[Sezione]\r\nKindOf=\r\n", false},
      {"[*Generale*]\r\nScala=10\r\n", true},
      {"[*Generale*]\r\n", true},
      {"[Forma_1]\r\nX=1\r\nY=1\r\nW=5\r\nH=5\r\nKindOf=Pannello\r\n", true},
      {"[Nuovo]\r\nKindOf=Ologramma\r\n", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadSchemaLayer(temp_.Write("file.scl", c.bytes)).HoldsLayout, c.layout) << c.bytes;
  }
}

TEST_F(ObjectsTest, LineRotateFlipAndHeads) {
  struct Case {
    const char* op;
    int direction, cutter, a1, a2;
    int expDirection, expCutter, expA1, expA2;
    QSize expSize;
  };
  // Quarter turns swap 40 x 20 to 20 x 40; half turns and flips keep the size. Where the operation
  // reverses the course of the line, the heads trade places and the cutter is counted from the
  // other end: a half turn of direction 4 makes heads 10, 5 into 5, 10 and cutter 30 into 100 - 30
  // = 70. A flipH from 5 to 7 changes the direction alone.
  const Case cases[] = {
      {"rotate90", 7, 50, 0, 0, 6, 50, 0, 0, {20, 40}},
      {"rotate270", 6, 50, 0, 0, 7, 50, 0, 0, {20, 40}},
      {"rotate90", 2, 50, 0, 0, 3, 50, 0, 0, {20, 40}},
      {"rotate180", 2, 50, 10, 0, 2, 50, 0, 10, {40, 20}},
      {"rotate180", 4, 30, 10, 5, 4, 70, 5, 10, {40, 20}},
      {"flipH", 5, 30, 10, 0, 7, 30, 10, 0, {40, 20}},
      {"flipH", 4, 30, 10, 0, 6, 70, 0, 10, {40, 20}},
      {"flipH", 2, 30, 10, 0, 3, 30, 10, 0, {40, 20}},
      {"flipH", 0, 30, 10, 0, 0, 30, 10, 0, {40, 20}},
      {"flipV", 2, 30, 10, 0, 3, 30, 10, 0, {40, 20}},
      {"flipV", 6, 30, 10, 0, 4, 30, 10, 0, {40, 20}},
      {"flipV", 5, 30, 10, 0, 5, 70, 0, 10, {40, 20}},
  };
  for (const Case& c : cases) {
    // Both factor keys get the start head and ArrowEnd the end head. Since to_string(0) is not
    // empty, ArrowEnd is written even for no head, so the section reads as one of the newer form.
    TOggettoFreccia line(LineSection(c.direction, c.cutter, c.a1, c.a1, std::to_string(c.a2)));
    const std::string op = c.op;
    if (op == "rotate90") line.Rotate(90);
    if (op == "rotate270") line.Rotate(270);
    if (op == "rotate180") line.Rotate(180);
    if (op == "flipH") line.FlipHorizontal();
    if (op == "flipV") line.FlipVertical();
    EXPECT_EQ(line.Line().Direction(), c.expDirection) << op << " " << c.direction;
    EXPECT_EQ(line.Line().Cutter(), c.expCutter) << op << " " << c.direction;
    EXPECT_EQ(line.Line().ArrowFactor1(), c.expA1) << op << " " << c.direction;
    EXPECT_EQ(line.Line().ArrowFactor2(), c.expA2) << op << " " << c.direction;
    EXPECT_EQ(line.GetSize(), c.expSize) << op << " " << c.direction;
  }
}

TEST_F(ObjectsTest, LineKeepsItsEndHeadThroughTheNewKey) {
  struct Case {
    int a1, a2;
    std::string end;
    int expA1, expA2;
  };
  // A file of older writers has no ArrowEnd: its start head is ArrowFactor2, no end head.
  for (const Case& c : {Case{12, 12, "", 12, 0}, Case{8, 8, "5", 8, 5}, Case{3, 9, "", 9, 0}}) {
    // In the third case the two keys differ, 3 and 9, and 9 becomes the start head, so
    // ArrowFactor1 is not what the reader goes by.
    TOggettoFreccia line(LineSection(2, 50, c.a1, c.a2, c.end));
    EXPECT_EQ(line.Line().ArrowFactor1(), c.expA1);
    EXPECT_EQ(line.Line().ArrowFactor2(), c.expA2);
    TStringList saved;
    line.SaveToStrings(saved);
    // Key and accessor of the same name differ: the key ArrowFactor2 carries the start head, while
    // ArrowFactor2() returns the end head.
    EXPECT_EQ(saved.Value("ArrowFactor2"), std::to_string(c.expA1)) << "older readers find the start head";
    TOggettoFreccia back(saved);
    EXPECT_EQ(back.Line().ArrowFactor2(), c.expA2);
  }
  EXPECT_THROW(TOggettoFreccia(LineSection(2, 150, 0, 0)), EInvalidOperation);
}

TEST_F(ObjectsTest, ConnectingLaysTheLineFromTheFirstObject) {
  const auto box = [](int x, int y, int w, int h) {
    return std::make_unique<TOggettoPannello>(TStringList{"X=" + std::to_string(x), "Y=" + std::to_string(y),
                                                          "W=" + std::to_string(w), "H=" + std::to_string(h)});
  };
  struct Case {
    QRect a, b;
    bool connected;
    int direction;
    QRect line;
  };
  // Direction 2 falls from left to right and 3 rises. In the second case the line runs from the
  // middle of the first box's top, (20, 100), to the middle of the second one's left side, (100,
  // 15), which spans 80 x 85. Level middles give direction 1 and a strip 3 high around y 20, from
  // 19 to 21; boxes above each other give direction 0 and a strip 3 wide around x 30.
  const Case cases[] = {
      {{10, 10, 20, 20}, {100, 100, 10, 10}, true, 2, {20, 30, 80, 80}},
      {{10, 100, 20, 20}, {100, 10, 10, 10}, true, 3, {20, 15, 80, 85}},
      // Where the course from the first would run backwards the line joins the facing sides.
      {{100, 100, 20, 20}, {10, 10, 10, 10}, true, 2, {20, 15, 80, 95}},
      {{10, 10, 20, 40}, {100, 12, 10, 10}, true, 3, {30, 17, 70, 13}},
      {{10, 50, 20, 20}, {100, 40, 10, 30}, true, 3, {30, 55, 70, 5}},
      {{10, 10, 20, 20}, {100, 10, 20, 20}, true, 1, {30, 19, 70, 3}},
      {{10, 10, 40, 40}, {20, 60, 20, 20}, true, 0, {29, 50, 3, 10}},
  };
  for (const Case& c : cases) {
    const auto a = box(c.a.x(), c.a.y(), c.a.width(), c.a.height());
    const auto b = box(c.b.x(), c.b.y(), c.b.width(), c.b.height());
    TOggettoFreccia line(TComponentFile(temp_.Path() + "Connettore.cmp"));
    line.SetConnectedObjects(a.get(), b.get());
    EXPECT_EQ(line.ConnectObjects(), c.connected);
    EXPECT_EQ(line.Line().Direction(), c.direction);
    EXPECT_EQ(QRect(line.GetPosition(), line.GetSize()), c.line);
    EXPECT_GE(line.GetSize().height(), 0);
  }
}

TEST_F(ObjectsTest, ShapesAndVectorsTurnAndKeepTheirPen) {
  TStringList shapeSection{"X=0", "Y=0", "W=40", "H=20", "Shape=0", "PenColor=0", "PenStyle=0", "SurfaceType=1",
                           "Pattern=1", "BackColor=0", "ForeColor=0", "Image=0"};
  TOggettoForma shape(shapeSection);
  EXPECT_EQ(shape.GetPen()->width, 1) << "older files have no PenWidth";
  EXPECT_TRUE(shape.Shape().Image().isNull()) << "Image 0 means no picture";
  // The turns add up on one object: 40 x 20 becomes 20 x 40, stays so after the half turn, goes
  // back with 270 and turns again with -90, so negative angles count too.
  for (const auto& [angle, size] : {std::pair{90, QSize(20, 40)}, {180, QSize(20, 40)}, {270, QSize(40, 20)}, {-90, QSize(20, 40)}}) {
    shape.Rotate(angle);
    EXPECT_EQ(shape.GetSize(), size) << angle;
  }
  TPen pen = *shape.GetPen();
  pen.width = 4;
  EXPECT_EQ(shape.GetPen()->width, 1) << "GetPen hands out a copy";
  shape.SetPen(pen);
  TStringList saved;
  shape.SaveToStrings(saved);
  EXPECT_EQ(TOggettoForma(saved).GetPen()->width, 4);

  TOggettoVettoriale vector(TStringList{"X=0", "Y=0", "W=40", "H=20", "Shape=75", "PenColor=255", "PenWidth=2",
                                        "PenStyle=1", "BrushStyle=0", "BrushColor=65280", "Libreria=Frecce.lib",
                                        "Sezione=Freccia"});
  vector.Rotate(180);
  EXPECT_EQ(vector.GetSize(), QSize(40, 20));
  vector.Rotate(90);
  EXPECT_EQ(vector.GetSize(), QSize(20, 40));
  vector.SaveToStrings(saved);
  const TOggettoVettoriale back(saved);
  EXPECT_EQ(back.Library(), "Frecce.lib");
  EXPECT_EQ(back.Section(), "Freccia");
  EXPECT_EQ(back.GetPen(), (TPen{255, TPenStyle::psDash, 2}));
  EXPECT_EQ(back.GetBrush()->color, 65280);
  EXPECT_EQ(back.Shape().VectorCount(), 1);
  // The outline was turned by 180 and then by 90 before saving, so equality here shows that the
  // section brings back the turned outline and not the one first loaded.
  EXPECT_EQ(back.Shape().Vector(0), vector.Shape().Vector(0));
  // Without Libreria and Sezione the object still loads, with no outline.
  EXPECT_EQ(TOggettoVettoriale(TStringList{"X=0", "Y=0", "W=4", "H=4", "Shape=75", "PenColor=0", "PenWidth=1",
                                           "PenStyle=0", "BrushStyle=0", "BrushColor=0"})
                .Shape()
                .VectorCount(),
            0);
}

TEST_F(ObjectsTest, PictureTurnsAndMirrorsReadBackAsTheyLooked) {
  using Op = void (*)(TOggettoImmagine&);
  const Op rotate90 = [](TOggettoImmagine& o) { o.Rotate(90); };
  const Op rotate270 = [](TOggettoImmagine& o) { o.Rotate(270); };
  const Op rotate180 = [](TOggettoImmagine& o) { o.Rotate(180); };
  const Op mirrorLR = [](TOggettoImmagine& o) { o.FlipHorizontal(); };
  const Op mirrorTB = [](TOggettoImmagine& o) { o.FlipVertical(); };
  struct Case {
    const char* what;
    std::vector<Op> ops;
    QTransform expected;
    bool mirrored;
  };
  // Each expected picture is written as one rotation, then at most one left-right mirror. A mirror
  // before a turn reverses its sense, so mirror then 90 equals 270 then mirror; a top-bottom
  // mirror equals 180 then mirror; both mirrors together make a plain 180.
  const Case cases[] = {
      {"270", {rotate270}, QTransform().rotate(270), false},
      {"90 then mirror", {rotate90, mirrorLR}, QTransform().rotate(90), true},
      {"mirror then 90", {mirrorLR, rotate90}, QTransform().rotate(270), true},
      {"mirror top-bottom", {mirrorTB}, QTransform().rotate(180), true},
      {"both mirrors", {mirrorLR, mirrorTB}, QTransform().rotate(180), false},
      {"180 twice", {rotate180, rotate180}, QTransform(), false},
  };
  for (const char* file : {".\\Pics\\Logo.bmp", ".\\Pics\\Logo.png"}) {
    const QImage original = test::PatternPicture().scaled(60, 40);
    for (const Case& c : cases) {
      TOggettoImmagine image(TStringList{"X=0", "Y=0", "W=60", "H=40", "ImagePath=" + std::string(file)});
      for (const Op op : c.ops) op(image);
      QImage expected = original.transformed(c.expected);
      if (c.mirrored) expected = expected.mirrored(true, false);
      const auto same = [&](const QImage& shown) {
        // Brings both sides to one format, so that the comparison is about pixels and not about
        // how BMP and PNG store them.
        return shown.convertToFormat(QImage::Format_RGB32) == expected.convertToFormat(QImage::Format_RGB32);
      };
      EXPECT_TRUE(same(image.Picture().Picture())) << c.what << " " << file;
      EXPECT_EQ(image.GetSize(), expected.size()) << c.what;
      TStringList saved;
      image.SaveToStrings(saved);
      EXPECT_EQ(saved.Value("O"), "0");
      // The object read back has to apply turn and mirror in the order that gave the first
      // picture, or the mixed cases would differ.
      const TOggettoImmagine back(saved);
      EXPECT_TRUE(same(back.Picture().Picture())) << c.what << " read back " << file;
      EXPECT_EQ(back.Transform(), image.Transform()) << c.what;
    }
  }
  // Values beyond one mirror or one full turn are reduced: V=2 gives 0 and R=450 gives 450 - 360 =
  // 90. W and H are taken as stored, as they already belong to the turned picture.
  TOggettoImmagine twice(TStringList{"X=0", "Y=0", "W=60", "H=40", "V=2", "R=450", "ImagePath=.\\Pics\\Logo.bmp"});
  EXPECT_EQ(twice.GetMirrorV(), 0) << "two mirrors are none";
  EXPECT_EQ(twice.GetRotation(), 90);
  EXPECT_EQ(twice.GetSize(), QSize(60, 40)) << "reading does not change the size";
  EXPECT_THROW(TOggettoImmagine(TStringList{"X=0", "Y=0", "W=1", "H=1", "R=x"}), EConvertError);
  TOggettoImmagine none(TStringList{"X=0", "Y=0", "W=10", "H=10"});
  none.Rotate(90);
  EXPECT_EQ(none.GetSize(), QSize(10, 10)) << "an empty picture does not turn";
  EXPECT_FALSE(none.Picture().Placeholder());
}

TEST_F(ObjectsTest, TextObjectsKeepTheirFontAndPdfTextsOnlyChangeTheFace) {
  const auto section = [](const std::string& kind, const std::string& font) {
    return TStringList{"X=0", "Y=0", "W=100", "H=50", "Text=Uno\xC2\xA7", "Font=" + font, "AllowsAlign=False",
                       "Align=CENTER", "MultiLine=True", "KindOf=" + kind};
  };
  struct Case {
    std::string font;
    std::string face;
  };
  // Times New Roman and Arial keep their face, matched without regard to case, since arial stays
  // in its own spelling. Verdana and DejaVu Sans become Arial, while size, colour, bold and
  // underline stay as read.
  for (const Case& c : {Case{"Times New Roman,14,0,", "Times New Roman"}, Case{"arial,9,255,Italic,", "arial"},
                        Case{"Verdana,18,255,Bold,Underline,", "Arial"}, Case{"DejaVu Sans,7,65280,", "Arial"}}) {
    TOggettoTestoPdf pdf(section("TestoPdf", c.font));
    TFont read;
    StringToFont(c.font, read);
    EXPECT_EQ(pdf.GetFont()->font.family().toStdString(), c.face) << c.font;
    EXPECT_EQ(pdf.GetFont()->font.pointSize(), read.font.pointSize()) << c.font;
    EXPECT_EQ(pdf.GetFont()->color, read.color) << c.font;
    EXPECT_EQ(pdf.GetFont()->font.bold(), read.font.bold()) << c.font;
    EXPECT_EQ(pdf.GetFont()->font.underline(), read.font.underline()) << c.font;
    EXPECT_EQ(pdf.GetSize(), QSize(100, 50));
    EXPECT_EQ(pdf.GetAlignment(), taLeftJustify) << "Align is ignored unless allowed";
    TStringList saved;
    pdf.SaveToStrings(saved);
    EXPECT_EQ(saved.Value("KindOf"), "TestoPdf");
    EXPECT_EQ(CreateObjectByKind("TestoPdf", saved, 0)->GetClassName(), "TOggettoTestoPdf");
  }
  EXPECT_EQ(TOggettoTesto(section("Testo", "Verdana,18,0,")).GetFont()->font.family(), "Verdana");
  EXPECT_EQ(AlignmentWord(2), "CENTER");
  // A number outside the known alignments falls back to LEFT.
  EXPECT_EQ(AlignmentWord(5), "LEFT");
}

TEST_F(ObjectsTest, TextEditsGrowTheObjectOrTakeTheLabelsSize) {
  TOggettoTesto text(TStringList{"X=0", "Y=0", "W=10", "H=200", "Text=Una riga piuttosto lunga\xC2\xA7", "MultiLine=False"});
  const QSize measured = text.Label().MeasuredSize();
  // The measured width has to exceed the 10 of the object, or the growth tested next could not be
  // seen.
  ASSERT_GT(measured.width(), 10);
  // With false a side grows where the text needs more room and does not shrink: the width goes
  // from 10 to the measured one, the height stays at 200.
  text.AfterTextEdit(false);
  EXPECT_EQ(text.GetSize(), QSize(measured.width(), 200));
  // With true the label's size is taken as it is, so the height can also drop from 200.
  text.AfterTextEdit(true);
  EXPECT_EQ(text.GetSize(), measured);
}

}  // namespace
}  // namespace ravelo
