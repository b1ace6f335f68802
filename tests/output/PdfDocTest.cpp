/*
 * Checks how a TPdfDoc numbers its objects, answers calls made in the wrong state and writes
 * itself out, whole or page by page. A document goes through InitDocument, then AddPage and
 * drawing, then either SaveToStream or BeginSave, SaveStep after each page and EndSave. The
 * expected texts hold exact object numbers, so they depend on the order in which the document
 * creates its objects. Pictures with promised bytes let the tests decide when a step may go on.
 * The finished files are compared byte by byte or read back with outside PDF tools, and the
 * fixture's fixed clock keeps the creation date the same on each run.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <filesystem>
#include <future>

#include "foundation/Clock.h"
#include "output/PdfDoc.h"
#include "output/PdfImages.h"
#include "tests/output/PdfTestSupport.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::Written;
using test::WrittenValue;

// Every offset of the cross-reference table at the end of pdf points at "<n> 0 obj".
void ExpectOffsetsPointAtObjects(const std::string& pdf) {
  // Searching from the end finds the last startxref. The 11 added below is the length of
  // "startxref\r\n", so the number read there is the byte position of the table.
  const auto startxref = pdf.rfind("startxref\r\n");
  ASSERT_NE(startxref, std::string::npos);
  const std::size_t xrefAt = std::stoul(pdf.substr(startxref + 11));
  ASSERT_EQ(pdf.compare(xrefAt, 6, "xref\r\n"), 0);
  // Skips "xref\r\n" (6 bytes) and the first object number with its space, "0 " (2 bytes), to
  // reach the count of entries.
  const std::size_t countAt = xrefAt + 8;
  const int count = std::stoi(pdf.substr(countAt));
  std::size_t line = pdf.find("\r\n", countAt) + 2;
  // An entry is 20 bytes: ten digits of offset, a space, five digits of generation, a space, a
  // letter and the line end. The stride works only while the writer keeps to that width.
  for (int i = 0; i < count; ++i, line += 20) {
    // Entry 0 heads the list of free objects and has no object to point at.
    if (i == 0) continue;
    const std::size_t offset = std::stoul(pdf.substr(line, 10));
    const std::string head = std::to_string(i) + " 0 obj\r\n";
    EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << i << " at " << offset;
  }
}

// The fill matters: a QImage made from a size and a format starts with undefined pixels.
QImage SolidImage(int w, int h, QRgb color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// The numbers of the objects of pdf in the order they are written.
std::vector<int> ObjectOrder(const std::string& pdf) {
  std::vector<int> numbers;
  // The leading " 0 " keeps "endobj" from matching, and going on from at + 1 keeps the same match
  // from being found again.
  for (std::size_t at = pdf.find(" 0 obj\r\n"); at != std::string::npos; at = pdf.find(" 0 obj\r\n", at + 1)) {
    // The number starts after the line end before it: "\n12 0 obj" gives 12. With no line end
    // before it, rfind returns npos, and npos + 1 wraps to 0, the start of the text.
    const std::size_t start = pdf.rfind('\n', at) + 1;
    numbers.push_back(std::stoi(pdf.substr(start, at - start)));
  }
  return numbers;
}

// The bytes of a picture given when the test says, as if made on another thread.
struct MadeLater {
  std::string bytes;
  std::promise<std::string> promise;
  // A promise takes one result, so a picture gets either Finish or Fail, and once; a second call
  // would throw std::future_error.
  void Finish() { promise.set_value(bytes); }
  void Fail(const std::string& message) { promise.set_exception(std::make_exception_ptr(Exception(message))); }
};

// Makes a real picture, takes its bytes away and gives it a future for them instead, so the
// document sees a picture still in the making. The caller has to call Finish or Fail before
// anything waits for the bytes, since the tests run the save on the same thread and would hang.
MadeLater AddImageMadeLater(TPdfDoc& doc, const std::string& name, QRgb color) {
  std::unique_ptr<TPdfImage> image = CreatePdfImage(SolidImage(4, 3, color), "Pdf-Bitmap");
  MadeLater made;
  made.bytes = std::move(image->Bytes());
  // A moved-from string is valid but may hold anything; clearing it makes sure the picture starts
  // out empty.
  image->Bytes().clear();
  image->MakeBytesLater(made.promise.get_future());
  doc.AddImage(name, std::move(image));
  // The promise makes MadeLater movable but not copyable. The future stays tied to the promise
  // through the move.
  return made;
}

class PdfDocTest : public ::testing::Test {
 protected:
  // The clock is lent by pointer, so TearDown takes it back before the fixture and its clock_ are
  // destroyed.
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override { SetClock(nullptr); }
  FixedClock clock_{EncodeDateTime({2005, 3, 21, 14, 30, 5, 0})};
};

// The numbers follow the order of creation in InitDocument. With outlines the outline root takes
// number 2 and moves Info and the pages node up by one, which is why UseOutlines is set before
// InitDocument.
TEST_F(PdfDocTest, NewDocumentNumbersCatalogInfoAndPagesNode) {
  TPdfDoc doc;
  doc.InitDocument();
  EXPECT_EQ(doc.Root().Dictionary()->ObjectNumber(), 1);
  EXPECT_EQ(doc.Info().Dictionary()->ObjectNumber(), 2);
  EXPECT_EQ(doc.PagesNode()->ObjectNumber(), 3);
  EXPECT_EQ(WrittenValue(*doc.Info().Dictionary()),
            "<<\r\n/Producer (Lumivex version 0.9)\r\n/CreationDate (D:20050321143005)\r\n>>");

  TPdfDoc outlined;
  outlined.UseOutlines = true;
  outlined.InitDocument();
  EXPECT_EQ(outlined.Root().Dictionary()->ObjectNumber(), 1);
  EXPECT_EQ(outlined.OutlineRoot().Dictionary()->ObjectNumber(), 2);
  EXPECT_EQ(outlined.Info().Dictionary()->ObjectNumber(), 3);
  EXPECT_EQ(outlined.PagesNode()->ObjectNumber(), 4);
}

// Goes through three states: before InitDocument, after it but with no page, and after
// FreeDocument, which brings back the message of a document never begun.
TEST_F(PdfDocTest, CallsInTheWrongStateRaiseTheirMessages) {
  TPdfDoc doc;
  test::ExpectError<EPdfInvalidOperation>([&] { doc.AddPage(); }, "AddPage --current pages null.");
  test::ExpectError<EPdfInvalidOperation>([&] { doc.Canvas(); }, "GetCanvas --Document is null");
  test::ExpectError<EPdfInvalidOperation>([&] { doc.Info(); },
                                          "GetInfo --this method can not use this state..");
  test::ExpectError<EPdfInvalidOperation>([&] { doc.Root(); },
                                          "GetRoot --this method can not use this state..");
  test::ExpectError<EPdfInvalidOperation>([&] { doc.OutlineRoot(); }, "GetOutlineRoot --document is null..");
  test::ExpectError<EPdfInvalidOperation>([&] { doc.GetFont("Arial"); }, "GetFont --document is null.");
  TPdfMemoryOutput out;
  test::ExpectError<EPdfInvalidOperation>([&] { doc.SaveToStream(out); },
                                          "SaveToStream --there is no document to save.");
  doc.InitDocument();
  test::ExpectError<EPdfInvalidOperation>([&] { doc.OutlineRoot(); },
                                          "GetOutlineRoot --not use outline mode..");
  // The document exists now but has no page, so a whole save fails with a different message from
  // the one above.
  test::ExpectError<EPdfInvalidOperation>([&] { doc.SaveToStream(out); }, "GetPage --the Page is nil");
  test::ExpectError<EPdfInvalidOperation>([&] { doc.SaveStep(out); }, "SaveStep --BeginSave was not called.");
  test::ExpectError<EPdfInvalidOperation>([&] { doc.EndSave(out); }, "EndSave --BeginSave was not called.");
  doc.FreeDocument();
  test::ExpectError<EPdfInvalidOperation>([&] { doc.AddPage(); }, "AddPage --current pages null.");
  // The refused saves all had this output; none wrote a byte to it before failing.
  EXPECT_TRUE(out.Data().empty());
}

// Setting PageMode a second time leaves it ahead of PageLayout, although putting a key again into
// a plain TPdfDictionary moves it to the end.
TEST_F(PdfDocTest, CatalogPropertiesKeepTheirPlaceWhenChanged) {
  TPdfDoc doc;
  doc.InitDocument();
  TPdfCatalog& root = doc.Root();
  root.SetPageMode(TPdfPageMode::pmUseNone);
  root.SetPageLayout(TPdfPageLayout::plSinglePage);
  root.SetPageMode(TPdfPageMode::pmUseThumbs);
  EXPECT_EQ(WrittenValue(*root.Dictionary()),
            "<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n/PageMode /UseThumbs\r\n/PageLayout /SinglePage\r\n>>");

  root.SetNonFullScreenPageMode(TPdfPageMode::pmUseOutlines);
  // The entries come out in an order of the catalog's own: HideToolbar precedes FitWindow whatever
  // the order of the bits here.
  root.SetViewerPreference(ViewerPreferenceBit(TPdfViewerPreference::vpFitWindow) |
                           ViewerPreferenceBit(TPdfViewerPreference::vpHideToolbar));
  EXPECT_EQ(Written(*root.Dictionary()->DictionaryEntry("ViewerPreferences")),
            "<<\r\n/NonFullScreenPageMode /UseOutlines\r\n/HideToolbar true\r\n/FitWindow true\r\n>>");
  // Full screen is no valid answer to what follows full screen, so the entry is taken out. A
  // preference of 0 takes out the flags too, but the emptied dictionary stays in the catalog.
  root.SetNonFullScreenPageMode(TPdfPageMode::pmFullScreen);
  root.SetViewerPreference(0);
  EXPECT_EQ(Written(*root.Dictionary()->DictionaryEntry("ViewerPreferences")), "<<\r\n>>");
}

// After catalog, Info and pages node (1 to 3), the first page takes number 4, its contents 5 and
// the default font 6. Written gives an indirect object as a reference, WrittenValue gives its
// body.
TEST_F(PdfDocTest, PageHasBoxResourcesAndContentsWithTheDefaultFont) {
  TPdfDoc doc;
  doc.CompressionMethod = TPdfCompressionMethod::cmFlateDecode;
  doc.InitDocument();
  doc.AddPage();
  TPdfDictionary& page = doc.Canvas().Page();
  EXPECT_EQ(page.ObjectNumber(), 4);
  EXPECT_EQ(Written(page), "4 0 R");
  EXPECT_EQ(WrittenValue(page),
            "<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n/MediaBox [0 0 596 842 ]\r\n"
            "/Resources <<\r\n/Font <<\r\n/F0 6 0 R\r\n>>\r\n/XObject <<\r\n>>\r\n/ProcSet [/PDF /Text "
            "/ImageC ]\r\n>>\r\n"
            "/Contents 5 0 R\r\n>>");
  // Bytes holds the plain operators even with compression chosen; the stream's Filter entry tells
  // that they are to be deflated when written.
  EXPECT_EQ(doc.Canvas().Contents()->Bytes(), "/F0 10 Tf\n");
  EXPECT_NE(doc.Canvas().Contents()->Attributes().ArrayEntry("Filter")->FindNameItem("FlateDecode"), nullptr);
  // Asking for "Arial" gives the font the page already has as /F0, whose PDF name is Helvetica.
  EXPECT_EQ(WrittenValue(*doc.GetFont("Arial").Dictionary()),
            "<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n"
            "/LastChar 255\r\n/BaseFont /Helvetica\r\n/Name /F0\r\n>>");
  EXPECT_EQ(Written(*doc.PagesNode()), "3 0 R");
  EXPECT_EQ(doc.PagesNode()->NumberEntry("Count")->Value, 1);
}

TEST_F(PdfDocTest, UnknownFontNameIsRefused) {
  TPdfDoc doc;
  doc.InitDocument();
  test::ExpectError<EPdfInvalidValue>([&] { doc.GetFont("Comic"); }, "CreateFont --InvalidFontName:Comic");
}

// The pages node has number 3 but is held back to the end, because its Kids and Count grow with
// each page. The other five objects go out in the step.
TEST_F(PdfDocTest, OnePageIncrementalSaveWritesThePagesNodeLast) {
  TPdfDoc doc;
  TAbstractRpReport listener;
  std::vector<std::pair<int, int>> progress;
  listener.OnSaveStream = [&](int p, int c) { progress.emplace_back(p, c); };
  doc.AttachReport(&listener);
  doc.InitDocument();
  doc.AddPage();
  TPdfMemoryOutput out;
  doc.BeginSave(out);
  doc.SaveStep(out);
  // One past the highest number, 6: nothing is left for a step to write.
  EXPECT_EQ(doc.NextToWrite(), 7);
  const std::string afterStep = out.Data();
  // A step with no new objects adds no bytes, so calling it again does no harm.
  doc.SaveStep(out);
  EXPECT_EQ(out.Data(), afterStep);
  EXPECT_EQ(ObjectOrder(out.Data()), (std::vector<int>{1, 2, 4, 5, 6}));
  doc.EndSave(out);
  // The listener is called once for each object written, with the number written so far and the
  // total.
  const std::vector<std::pair<int, int>> expected = {{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}};
  EXPECT_EQ(progress, expected);
  const std::string& pdf = out.Data();
  EXPECT_EQ(pdf.substr(0, 11), "%PDF-1.2 \r\n");
  EXPECT_EQ(ObjectOrder(pdf), (std::vector<int>{1, 2, 4, 5, 6, 3}));
  EXPECT_NE(pdf.find("/Kids [4 0 R ]\r\n/Count 1\r\n"), std::string::npos);
  // Size is 7 for six objects, since entry 0 of the table counts too.
  EXPECT_NE(pdf.find("trailer\r\n<<\r\n/Size 7\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\nstartxref\r\n"),
            std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
  ExpectOffsetsPointAtObjects(pdf);
}

// Pages whose pictures are made on other threads: each step writes what is ready, in object
// order, whatever order the pictures end in; the end waits for the rest.
TEST_F(PdfDocTest, StepsWriteInOrderUpToThePictureStillInTheMaking) {
  test::TempDir dir;
  TPdfDoc doc;
  doc.CompressionMethod = TPdfCompressionMethod::cmFlateDecode;
  doc.InitDocument();
  const std::string path = dir.Path() + "three.pdf";
  TPdfFileOutput file(path);
  std::vector<MadeLater> pictures;
  std::vector<int> imageNumbers;
  for (int page = 1; page <= 3; ++page) {
    doc.AddPage();
    pictures.push_back(AddImageMadeLater(doc, "Img" + std::to_string(page), qRgb(page * 60, 0, 0)));
    // EntryCount includes entry 0, so the object added last has the number EntryCount() - 1. The
    // pictures get 7, 10 and 13 here: page 1 also brings the font, later pages use it again.
    imageNumbers.push_back(doc.Xref().EntryCount() - 1);
    doc.Canvas().DrawXObject(10, 10, 40, 30, "Img" + std::to_string(page));
    if (page == 1) doc.BeginSave(file);
    doc.SaveStep(file);
    // The first picture, number 7, blocks each step, so the objects of pages 2 and 3 pile up
    // behind it.
    EXPECT_EQ(doc.NextToWrite(), imageNumbers.front()) << "page " << page;
  }
  // The second picture is ready but stands behind the first, so the next step still writes
  // nothing.
  pictures[1].Finish();
  doc.SaveStep(file);
  EXPECT_EQ(doc.NextToWrite(), imageNumbers[0]);
  // With 7 and 10 both ready, one step writes 7 to 12 and stops at the third picture, 13.
  pictures[0].Finish();
  doc.SaveStep(file);
  EXPECT_EQ(doc.NextToWrite(), imageNumbers[2]);
  // Has to come before EndSave, which waits for the picture on this same thread.
  pictures[2].Finish();
  doc.EndSave(file);
  // Saving page by page leaves the file uncommitted; without Commit nothing would stay under its
  // name.
  file.Commit();

  const std::string pdf = dir.Read("three.pdf");
  // The order expected is 1, 2, 4 to 13 and then the pages node, 3.
  std::vector<int> expected{1, 2};
  for (int n = 4; n < doc.Xref().EntryCount(); ++n) expected.push_back(n);
  expected.push_back(3);
  EXPECT_EQ(ObjectOrder(pdf), expected);
  EXPECT_NE(pdf.find("/Kids [4 0 R 8 0 R 11 0 R ]\r\n/Count 3\r\n>>"), std::string::npos);
  ExpectOffsetsPointAtObjects(pdf);
  EXPECT_EQ(test::QpdfProblems(path), "");
  // The written pictures let their bytes go.
  for (const int n : imageNumbers)
    EXPECT_TRUE(dynamic_cast<TPdfImage&>(*doc.Xref().ObjectByNumber(n)).Bytes().empty()) << "object " << n;
}

TEST_F(PdfDocTest, APictureThatFailsFailsTheSaveAndLeavesNoFile) {
  test::TempDir dir;
  TPdfDoc doc;
  doc.InitDocument();
  doc.AddPage();
  MadeLater picture = AddImageMadeLater(doc, "Img", qRgb(1, 2, 3));
  {
    // The inner block destroys the uncommitted file before the directory is looked at.
    TPdfFileOutput file(dir.Path() + "failed.pdf");
    doc.BeginSave(file);
    picture.Fail("zlib: compression failed");
    test::ExpectError<Exception>([&] { doc.SaveStep(file); }, "zlib: compression failed");
    // The failure is raised again, so a caller that passes over the failed step still cannot end
    // the save as if it were whole.
    test::ExpectError<Exception>([&] { doc.EndSave(file); }, "zlib: compression failed");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A long report holds the pictures of a few pages at most: the fifth picture in the making
// waits for the first.
TEST_F(PdfDocTest, AFifthPictureInTheMakingTakesTheFirstOnesBytes) {
  TPdfDoc doc;
  doc.InitDocument();
  doc.AddPage();
  std::vector<MadeLater> pictures;
  std::vector<TPdfImage*> images;
  for (int i = 0; i < 5; ++i) {
    pictures.push_back(AddImageMadeLater(doc, "Img" + std::to_string(i), qRgb(i, 0, 0)));
    images.push_back(dynamic_cast<TPdfImage*>(doc.FindXObject("Img" + std::to_string(i))));
    // The first four are finished at once, because adding the fifth waits for the first and would
    // hang on an unkept promise.
    if (i < 4) pictures.back().Finish();
  }
  // Only the first has had its bytes taken over. Pictures 1 to 3 are finished but still count as
  // in the making, since nobody has fetched their bytes.
  EXPECT_FALSE(images[0]->BytesInMaking());
  EXPECT_FALSE(images[0]->Bytes().empty());
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(images[i]->BytesInMaking()) << "picture " << i;
  // Keeps the last promise before it is destroyed: pictures is declared after doc and so goes
  // first.
  pictures[4].Finish();
}

// Pages of large captures, their rows made in the background as the report makes them: the
// step after each page writes its picture and lets it go, the pixels and the compressed bytes
// alike, before the next page's picture is read, so that a long export holds one at a time.
TEST_F(PdfDocTest, TheStepAfterALargePicturesPageWritesItAndLetsItGo) {
  // Above the 64 MB of pixels in the making that a step lets wait.
  constexpr int kSide = 4200;
  TPdfDoc doc;
  doc.CompressionMethod = TPdfCompressionMethod::cmFlateDecode;
  doc.InitDocument();
  TPdfMemoryOutput out;
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string name = "Screen" + std::to_string(page);
    // 4200 x 4200 pixels of 4 bytes are 70,560,000 bytes, above 64 MB (67,108,864). The test keeps
    // its own handle on the picture to see below whether the document has let go of its share.
    QImage picture = SolidImage(kSide, kSide, qRgb(page * 60, 90, 30));
    doc.AddPage();
    doc.AddImage(name, CreatePdfImage(picture, "Pdf-Bitmap", TPdfImageRows::MadeInBackground));
    doc.Canvas().DrawXObject(0, 0, 500, 500, name);
    if (page == 1) doc.BeginSave(out);
    doc.SaveStep(out);

    // Nothing is left over, so the step waited for the picture's rows instead of stopping in front
    // of it.
    EXPECT_EQ(doc.NextToWrite(), doc.Xref().EntryCount()) << "the page was not written whole";
    auto& image = dynamic_cast<TPdfImage&>(*doc.FindXObject(name));
    EXPECT_FALSE(image.BytesInMaking()) << "the picture's rows are still in the making";
    EXPECT_TRUE(image.Bytes().empty()) << "the compressed picture is still held";
    // QImage copies share their pixels until one is changed. Detached means that this handle is
    // the last one on them.
    EXPECT_TRUE(picture.isDetached()) << "the document still shares the picture's pixels";
  }
  doc.EndSave(out);
}

TEST_F(PdfDocTest, SaveToStreamWritesAWholeDocumentAndAFailedSaveLeavesNoFile) {
  test::TempDir dir;
  TPdfDoc doc;
  doc.InitDocument();
  const std::string path = dir.Path() + "all.pdf";
  {
    TPdfFileOutput file(path);
    // The save fails and the block's end destroys the file, which must leave nothing behind; the
    // same path is used again below.
    EXPECT_THROW(doc.SaveToStream(file), EPdfInvalidOperation);  // no page yet
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  doc.AddPage();
  doc.Canvas().SetFillRGB(255);
  doc.Canvas().Rectangle(10, 10, 100, 50);
  doc.Canvas().Fill();
  {
    TPdfFileOutput file(path);
    // No Commit follows, unlike after EndSave: the whole save leaves the file finished by itself.
    doc.SaveToStream(file);
  }
  ExpectOffsetsPointAtObjects(dir.Read("all.pdf"));
  EXPECT_EQ(test::QpdfProblems(path), "");
  // A missing folder is reported when the output is opened, before any document is written to it.
  EXPECT_THROW(TPdfFileOutput(dir.Path() + "missing/x.pdf"), Exception);
}

// "Ω" shown before a whole save and "Ł" after it: the second save's embedded font has both.
TEST_F(PdfDocTest, ASecondWholeSaveEmbedsTheLettersShownSinceTheFirst) {
  test::TempDir dir;
  TPdfDoc doc;
  doc.InitDocument();
  const auto showOnNewPage = [&](const std::string& text) {
    doc.AddPage();
    doc.Canvas().BeginText();
    doc.Canvas().MoveTextPosition(10, 700);
    doc.Canvas().ShowText(text);
    doc.Canvas().EndText();
  };
  // The file is closed when the lambda returns, so the caller gets the path of a complete file.
  const auto save = [&](const std::string& name) {
    TPdfFileOutput file(dir.Path() + name);
    doc.SaveToStream(file);
    return dir.Path() + name;
  };
  showOnNewPage("\xCE\xA9");
  save("first.pdf");
  showOnNewPage("\xC5\x81");
  const std::string second = save("second.pdf");
  EXPECT_EQ(test::QpdfProblems(second), "");
  // pdftotext ends each page with a form feed. Both letters coming back shows that the second save
  // kept the first page's letter and added the new one.
  EXPECT_EQ(test::RunTool("pdftotext", {second, "-"}).out, "\xCE\xA9\n\n\f\xC5\x81\n\n\f");
}

// Letters only measured (a text cut off, a width asked for) embed nothing; a letter shown embeds
// the one font that writes it, whole or page by page.
TEST_F(PdfDocTest, OnlyTheEmbeddedFontsOfLettersShownReachTheFile) {
  test::TempDir dir;
  // Measures a letter in Times-Bold and another in Arial, then shows a third, so that a font
  // embedded for measuring alone would show up as an extra one. The same drawing is saved both
  // ways, and the result is the font list of pdffonts.
  const auto fontsOf = [&](bool pageByPage, const std::string& name) {
    TPdfDoc doc;
    doc.InitDocument();
    doc.AddPage();
    TPdfCanvas& canvas = doc.Canvas();
    canvas.UseFont("Times-Bold", 12);
    EXPECT_GT(canvas.MeasureWidth("\xE2\x9C\x93"), 0);
    canvas.UseFont("Arial", 12);
    EXPECT_GT(canvas.MeasureWidth("\xCE\xA9"), 0);
    canvas.BeginText();
    canvas.ShowText("\xC5\x81");
    canvas.EndText();
    TPdfFileOutput file(dir.Path() + name);
    if (pageByPage) {
      doc.BeginSave(file);
      doc.SaveStep(file);
      doc.EndSave(file);
      file.Commit();
    } else {
      doc.SaveToStream(file);
    }
    EXPECT_EQ(test::QpdfProblems(dir.Path() + name), "") << name;
    EXPECT_EQ(test::RunTool("pdftotext", {dir.Path() + name, "-"}).out, "\xC5\x81\n\n\f") << name;
    return test::RunTool("pdffonts", {dir.Path() + name}).out;
  };
  const auto count = [](const std::string& text, const QString& pattern) {
    return QString::fromStdString(text).count(QRegularExpression(pattern));
  };
  for (const bool pageByPage : {false, true}) {
    const std::string name = pageByPage ? "steps.pdf" : "whole.pdf";
    const std::string fonts = fontsOf(pageByPage, name);
    // Six capitals and a plus sign are the tag of a subset font; the three yes columns say
    // embedded, subset and with a map back to Unicode.
    EXPECT_EQ(count(fonts, R"(\n[A-Z]{6}\+\S+ +CID TrueType +Identity-H +yes +yes +yes)"), 1) << fonts;
    // Readers list only the fonts of the pages: the file itself holds no other.
    const std::string pdf = dir.Read(name);
    // Counts in the raw file, where dictionaries stand as plain text. The bytes that are not valid
    // UTF-8 are replaced on the way into the QString, which leaves these ASCII names whole.
    EXPECT_EQ(count(pdf, "/Subtype /Type0\\b"), 1) << name;
    EXPECT_EQ(count(pdf, "/FontFile2\\b"), 1) << name;
  }
}

TEST_F(PdfDocTest, ImagesAreRegisteredOnceUnderUniqueNames) {
  TPdfDoc doc;
  doc.InitDocument();
  doc.AddPage();
  doc.AddImage("Pic", CreatePdfImage(SolidImage(2, 2, qRgb(1, 2, 3)), "Pdf-Bitmap"));
  // The second picture differs in size and colour and is still refused: the name alone decides.
  test::ExpectError<EPdfInvalidValue>(
      [&] { doc.AddImage("Pic", CreatePdfImage(SolidImage(1, 1, 0), "Pdf-Bitmap")); },
      "AddImage --the image named Pic is already exists..");
  test::ExpectError<EPdfInvalidValue>([&] { doc.AddImage("Other", std::make_unique<TPdfStream>()); },
                                      "AddImage --the image is not valid TPdfImage..");
  test::ExpectError<EPdfInvalidValue>([&] { doc.RegisterXObject(nullptr, "X"); },
                                      "RegisterXObject --AObject is null");
  test::ExpectError<EPdfInvalidValue>([&] { doc.RegisterXObject(doc.PagesNode(), "X"); },
                                      "RegisterXObject --not XObject");
  test::ExpectError<EPdfInvalidValue>([&] { doc.Canvas().DrawXObject(0, 0, 1, 1, "Nope"); },
                                      "DrawXObject --XObject not found: Nope");
  test::ExpectError<EPdfInvalidValue>([&] { doc.Canvas().DrawXObjectEx(0, 0, 1, 1, 0, 0, 1, 1, "Nope"); },
                                      "DrawXObjectEx --XObject not found: Nope");
  ASSERT_NE(doc.FindXObject("Pic"), nullptr);
  // Names compare with case.
  EXPECT_EQ(doc.FindXObject("pic"), nullptr);
  // Entry 0, catalog, Info, pages node, page, contents, font and the one picture make 8: the
  // refused objects took no number.
  EXPECT_EQ(doc.Xref().EntryCount(), 8);
}

}  // namespace
}  // namespace ravelo
