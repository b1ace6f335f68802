#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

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
  const auto startxref = pdf.rfind("startxref\r\n");
  ASSERT_NE(startxref, std::string::npos);
  const std::size_t xrefAt = std::stoul(pdf.substr(startxref + 11));
  ASSERT_EQ(pdf.compare(xrefAt, 6, "xref\r\n"), 0);
  const std::size_t countAt = xrefAt + 8;
  const int count = std::stoi(pdf.substr(countAt));
  std::size_t line = pdf.find("\r\n", countAt) + 2;
  for (int i = 0; i < count; ++i, line += 20) {
    if (i == 0) continue;
    const std::size_t offset = std::stoul(pdf.substr(line, 10));
    const std::string head = std::to_string(i) + " 0 obj\r\n";
    EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << i << " at " << offset;
  }
}

QImage SolidImage(int w, int h, QRgb color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

class PdfDocTest : public ::testing::Test {
 protected:
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override { SetClock(nullptr); }
  FixedClock clock_{EncodeDateTime({2005, 3, 21, 14, 30, 5, 0})};
};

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
  test::ExpectError<EPdfInvalidOperation>([&] { doc.SaveToStream(out); }, "GetPage --the Page is nil");
  test::ExpectError<EPdfInvalidOperation>([&] { doc.CopyWithPageTree(TPdfMemoryOutput(), out); },
                                          "CopyWithPageTree --the pages node is not written yet.");
  doc.FreeDocument();
  test::ExpectError<EPdfInvalidOperation>([&] { doc.AddPage(); }, "AddPage --current pages null.");
  EXPECT_TRUE(out.Data().empty());
}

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
  root.SetViewerPreference(ViewerPreferenceBit(TPdfViewerPreference::vpFitWindow) |
                           ViewerPreferenceBit(TPdfViewerPreference::vpHideToolbar));
  EXPECT_EQ(Written(*root.Dictionary()->DictionaryEntry("ViewerPreferences")),
            "<<\r\n/NonFullScreenPageMode /UseOutlines\r\n/HideToolbar true\r\n/FitWindow true\r\n>>");
  root.SetNonFullScreenPageMode(TPdfPageMode::pmFullScreen);
  root.SetViewerPreference(0);
  EXPECT_EQ(Written(*root.Dictionary()->DictionaryEntry("ViewerPreferences")), "<<\r\n>>");
}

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
  EXPECT_EQ(doc.Canvas().Contents()->Bytes(), "/F0 10 Tf\n");
  EXPECT_NE(doc.Canvas().Contents()->Attributes().ArrayEntry("Filter")->FindNameItem("FlateDecode"), nullptr);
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

TEST_F(PdfDocTest, OnePageIncrementalSaveMovesNoOffset) {
  TPdfDoc doc;
  TAbstractRpReport listener;
  std::vector<std::pair<int, int>> progress;
  listener.OnSaveStream = [&](int p, int c) { progress.emplace_back(p, c); };
  doc.AttachReport(&listener);
  doc.InitDocument();
  doc.AddPage();
  TPdfMemoryOutput buffer;
  doc.BeginSave(buffer);
  doc.SaveStep(buffer);
  EXPECT_EQ(doc.NextToWrite(), 7);
  const std::vector<std::pair<int, int>> expected = {{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}};
  EXPECT_EQ(progress, expected);
  const std::string afterStep = buffer.Data();
  doc.SaveStep(buffer);
  EXPECT_EQ(buffer.Data(), afterStep);
  EXPECT_EQ(doc.NextToWrite(), 7);

  std::vector<std::int64_t> offsets;
  for (int i = 0; i < doc.Xref().EntryCount(); ++i) offsets.push_back(doc.Xref().EntryAt(i).ByteOffset);
  TPdfMemoryOutput file;
  doc.CopyWithPageTree(buffer, file);
  EXPECT_EQ(file.Data(), buffer.Data());
  for (int i = 0; i < doc.Xref().EntryCount(); ++i) EXPECT_EQ(doc.Xref().EntryAt(i).ByteOffset, offsets[i]);
  doc.WriteXrefAndTrailer(file);
  const std::string pdf = file.Data();
  EXPECT_EQ(pdf.substr(0, 11), "%PDF-1.2 \r\n");
  EXPECT_NE(pdf.find("trailer\r\n<<\r\n/Size 7\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\nstartxref\r\n"),
            std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
  ExpectOffsetsPointAtObjects(pdf);
}

TEST_F(PdfDocTest, TenPageIncrementalSaveRewritesKidsAndShiftsOffsets) {
  test::TempDir dir;
  TPdfDoc doc;
  doc.CompressionMethod = TPdfCompressionMethod::cmFlateDecode;
  doc.InitDocument();
  TPdfMemoryOutput buffer;
  for (int page = 1; page <= 10; ++page) {
    doc.AddPage();
    doc.Canvas().BeginText();
    doc.Canvas().MoveTextPosition(72, 700);
    doc.Canvas().ShowText("Page " + std::to_string(page));
    doc.Canvas().EndText();
    doc.AddImage("Img" + std::to_string(page),
                 CreatePdfImage(SolidImage(4, 3, qRgb(page, 0, 0)), "Pdf-Bitmap"));
    doc.Canvas().DrawXObject(10, 10, 40, 30, "Img" + std::to_string(page));
    if (page == 1) doc.BeginSave(buffer);
    doc.SaveStep(buffer);
  }
  const std::int64_t nodeOffset = doc.Xref().EntryAt(3).ByteOffset;
  const std::int64_t lastOffset = doc.Xref().EntryAt(doc.Xref().EntryCount() - 1).ByteOffset;
  const std::string path = dir.Path() + "ten.pdf";
  {
    TPdfFileOutput file(path);
    doc.CopyWithPageTree(buffer, file);
    doc.WriteXrefAndTrailer(file);
    file.Commit();
  }
  const std::string pdf = dir.Read("ten.pdf");
  const std::string kids =
      "/Kids [4 0 R 8 0 R 11 0 R 14 0 R 17 0 R 20 0 R 23 0 R 26 0 R 29 0 R 32 0 R ]\r\n/Count 10\r\n>>";
  EXPECT_NE(pdf.find(kids, static_cast<std::size_t>(nodeOffset)), std::string::npos);
  const std::int64_t added =
      static_cast<std::int64_t>(kids.size() - std::string("/Kids [4 0 R ]\r\n/Count 1\r\n>>").size());
  EXPECT_EQ(doc.Xref().EntryAt(3).ByteOffset, nodeOffset);
  EXPECT_EQ(doc.Xref().EntryAt(doc.Xref().EntryCount() - 1).ByteOffset, lastOffset + added);
  ExpectOffsetsPointAtObjects(pdf);
  EXPECT_EQ(test::QpdfProblems(path), "");
  // The written images released their pixels.
  for (int i = 1; i < doc.Xref().EntryCount(); ++i)
    if (auto* image = dynamic_cast<TPdfImage*>(doc.Xref().ObjectByNumber(i))) {
      EXPECT_TRUE(image->Bytes().empty());
    }
}

TEST_F(PdfDocTest, SaveToStreamWritesAWholeDocumentAndAFailedSaveLeavesNoFile) {
  test::TempDir dir;
  TPdfDoc doc;
  doc.InitDocument();
  const std::string path = dir.Path() + "all.pdf";
  {
    TPdfFileOutput file(path);
    EXPECT_THROW(doc.SaveToStream(file), EPdfInvalidOperation);  // no page yet
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  doc.AddPage();
  doc.Canvas().SetFillRGB(255);
  doc.Canvas().Rectangle(10, 10, 100, 50);
  doc.Canvas().Fill();
  {
    TPdfFileOutput file(path);
    doc.SaveToStream(file);
  }
  ExpectOffsetsPointAtObjects(dir.Read("all.pdf"));
  EXPECT_EQ(test::QpdfProblems(path), "");
  EXPECT_THROW(TPdfFileOutput(dir.Path() + "missing/x.pdf"), Exception);
}

TEST_F(PdfDocTest, ImagesAreRegisteredOnceUnderUniqueNames) {
  TPdfDoc doc;
  doc.InitDocument();
  doc.AddPage();
  doc.AddImage("Pic", CreatePdfImage(SolidImage(2, 2, qRgb(1, 2, 3)), "Pdf-Bitmap"));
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
  EXPECT_EQ(doc.FindXObject("pic"), nullptr);
  EXPECT_EQ(doc.Xref().EntryCount(), 8);
}

}  // namespace
}  // namespace ravelo
