/*
 * Checks how a tree of report controls becomes PDF pages and in which states the report accepts a
 * call. The tests put panels, grids and labels on a page, open a document with BeginDoc, let Print
 * turn the page's current state into a PDF page, and write the file through BeginSave, SaveStep
 * and EndSave. They then compare canvas bytes, callback records, or the finished file as qpdf and
 * pdftotext read it. The fixture supplies the report, page, folder and fixed clock; the worker
 * thread test builds its own page and report, and the design view test paints without a document.
 */
#include <QFont>
#include <QRawFont>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "foundation/Clock.h"
#include "output/RpItem.h"
#include "output/RpReport.h"
#include "tests/output/PdfTestSupport.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// Hands the new control to its parent and returns a plain pointer for further setup; the parent
// owns it from then on. Left and top are relative to that parent.
template <class T>
T* Add(TRpControl& parent, const std::string& name, int left, int top, int width, int height) {
  auto control = std::make_unique<T>();
  control->SetName(name);
  control->SetBounds(left, top, width, height);
  return parent.InsertControl(std::move(control));
}

// Needs an open document, so call it after BeginDoc and before EndSave or Abort, which leave
// Document() null.
std::string ContentOf(const TRpReport& report) { return report.Document()->Canvas().Contents()->Bytes(); }

// The clock is installed by address, so TearDown takes it out before the members are destroyed.
// Members go in reverse order, so the report is gone before the temporary folder is removed.
class RpReportTest : public ::testing::Test {
 protected:
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override { SetClock(nullptr); }
  // This moment reappears as the ModDate D:20240506070809 in the saved report.
  FixedClock clock_{EncodeDateTime({2024, 5, 6, 7, 8, 9, 0})};
  test::TempDir dir_;
  TRpReport report_;
  TRpPage page_;
};

TEST_F(RpReportTest, PageSizeBecomesTheMediaBox) {
  report_.BeginDoc();
  report_.Print(page_);
  EXPECT_EQ(test::Written(*report_.Document()->Canvas().Page().ArrayEntry("MediaBox")), "[0 0 596 842 ]");
  // The size is read when the page is printed, so the same page object gives a landscape sheet the
  // second time and counts as a second page.
  page_.SetBounds(0, 0, 842, 596);
  report_.Print(page_);
  EXPECT_EQ(test::Written(*report_.Document()->Canvas().Page().ArrayEntry("MediaBox")), "[0 0 842 596 ]");
  EXPECT_EQ(report_.PageCount(), 2);
}

TEST_F(RpReportTest, PanelsAndItemsPrintInChildOrderAndSkipUnprintableItems) {
  std::vector<std::string> printed;
  // Records the rectangle as the panel's print event receives it, which is in page coordinates and
  // not relative to the parent.
  const auto note = [&](TRpPanel& sender, TRpCanvas&, const TRect& r) {
    printed.push_back(sender.Name() + "@" + std::to_string(r.Left) + "," + std::to_string(r.Top));
  };
  // Second is added first although it lies lower on the page, so the expected list tells insertion
  // order apart from order by position.
  auto* second = Add<TRpLayoutPanel>(page_, "Second", 50, 300, 200, 100);
  auto* first = Add<TRpLayoutPanel>(page_, "First", 50, 100, 200, 100);
  auto* inner = Add<TRpLayoutPanel>(*first, "Inner", 10, 20, 100, 50);
  second->BeforePrint = first->BeforePrint = inner->BeforePrint = note;
  auto* shown = Add<TRpLabel>(*second, "Shown", 0, 0, 100, 20);
  shown->SetCaption("Yes");
  auto* hidden = Add<TRpLabel>(*second, "Hidden", 0, 20, 100, 20);
  hidden->SetCaption("No");
  hidden->Printable = false;

  report_.BeginDoc();
  report_.Print(page_);
  // Inner sits at 10,20 inside First at 50,100, which gives 60,120. It follows First because a
  // panel's children print after its own event.
  const std::vector<std::string> expected = {"Second@50,300", "First@50,100", "Inner@60,120"};
  EXPECT_EQ(printed, expected);
  const std::string content = ContentOf(report_);
  EXPECT_NE(content.find("(Yes) Tj"), std::string::npos);
  EXPECT_EQ(content.find("(No) Tj"), std::string::npos);
}

TEST_F(RpReportTest, GridPanelPrintsItsCellsInTheChosenOrder) {
  auto* grid = Add<TRpGridPanel>(page_, "Grid", 10, 20, 300, 200);
  grid->SetColCount(3);
  grid->SetRowCount(2);
  // The inner panel has the size of one cell: 300 / 3 columns and 200 / 2 rows both give 100.
  EXPECT_EQ(grid->InnerPanel().Width(), 100);
  EXPECT_EQ(grid->InnerPanel().Height(), 100);
  std::string cells;
  grid->BeforePrintChild = [&](TRpGridPanel&, TRpCanvas&, int col, int row, const TRect& r) {
    cells += "(" + std::to_string(col) + "," + std::to_string(row) + ")@" + std::to_string(r.Left) + "," +
             std::to_string(r.Top) + " ";
  };
  report_.BeginDoc();
  // pdVert runs down a column before moving to the next one. Cell (1,1) starts at 10 + 1 * 100 =
  // 110 and 20 + 1 * 100 = 120 in both directions; the order of the visits is what differs.
  grid->PrintDirection = TPrintDirection::pdVert;
  report_.Print(page_);
  EXPECT_EQ(cells, "(0,0)@10,20 (0,1)@10,120 (1,0)@110,20 (1,1)@110,120 (2,0)@210,20 (2,1)@210,120 ");
  // The callback appends to this string, so it must be emptied before the second print.
  cells.clear();
  grid->PrintDirection = TPrintDirection::pdHorz;
  report_.Print(page_);
  EXPECT_EQ(cells, "(0,0)@10,20 (1,0)@110,20 (2,0)@210,20 (0,1)@10,120 (1,1)@110,120 (2,1)@210,120 ");
}

TEST_F(RpReportTest, GridSizesAndParentsAreChecked) {
  auto* grid = Add<TRpGridPanel>(page_, "Grid", 0, 0, 300, 200);
  test::ExpectError<Exception>([&] { grid->SetColCount(0); }, "invalid colcount");
  test::ExpectError<Exception>([&] { grid->SetColCount(31); }, "invalid colcount");
  test::ExpectError<Exception>([&] { grid->SetRowCount(21); }, "invalid rowcount");
  // A refused count leaves the previous one in force, here the initial single column and row.
  EXPECT_EQ(grid->ColCount(), 1);
  EXPECT_EQ(grid->RowCount(), 1);

  // Children of a grid go to its inner panel.
  auto* label = Add<TRpLabel>(*grid, "Lbl", 0, 0, 50, 20);
  auto* panel = Add<TRpLayoutPanel>(*grid, "Pnl", 0, 0, 50, 20);
  EXPECT_EQ(label->Parent(), &grid->InnerPanel());
  EXPECT_EQ(panel->Parent(), &grid->InnerPanel());

  auto item = std::make_unique<TRpLabel>();
  // std::move merely offers the pointer. InsertControl throws before it takes ownership, so the
  // label is still held here afterwards.
  test::ExpectError<Exception>([&] { page_.InsertControl(std::move(item)); },
                               "this component must set on TRpPanel");
  ASSERT_NE(item, nullptr);  // a refused control stays with its owner
  auto layout = std::make_unique<TRpLayoutPanel>();
  test::ExpectError<Exception>([&] { label->InsertControl(std::move(layout)); },
                               "TRpPage can not set on TRpLabel");
  auto nested = std::make_unique<TRpGridPanel>();
  test::ExpectError<Exception>([&] { label->InsertControl(std::move(nested)); },
                               "TRpPage can not set on TRpLabel");
  // A nested grid is the exception to the inner panel rule: it becomes a direct child of the outer
  // grid.
  EXPECT_EQ(grid->InsertControl(std::make_unique<TRpGridPanel>())->Parent(), grid);

  auto loose = std::make_unique<TRpLayoutPanel>();
  // The owner page is found through the parents, so a panel without a parent has none and throws.
  // The label does reach the page, by way of the inner panel and the grid.
  test::ExpectError<Exception>([&] { loose->OwnerPage(); }, "Invalid class typecast");
  EXPECT_EQ(&label->OwnerPage(), &page_);
}

TEST_F(RpReportTest, MarginsBelowHalfTheWidthAlignTheChildren) {
  auto* body = Add<TRpLayoutPanel>(page_, "Body", 0, 0, 10, 10);
  // Client alignment replaces the 10 by 10 bounds with the area inside the margins, which start at
  // 32.
  body->SetAlign(TRpAlign::alClient);
  EXPECT_EQ(body->BoundsRect().Left, 32);
  EXPECT_EQ(body->BoundsRect().Bottom, 842 - 32);
  // Out-of-range margins are ignored without an error: 300 is above 596 / 2 = 298 and -1 is
  // negative, so the top margin remains 32.
  page_.SetMarginTop(300);  // half the width is 298
  page_.SetMarginTop(-1);
  EXPECT_EQ(page_.MarginTop(), 32);
  // An accepted margin moves the aligned children at once, with no print or explicit layout call
  // in between.
  page_.SetMarginTop(200);
  page_.SetMarginLeft(0);
  EXPECT_EQ(body->Top(), 200);
  EXPECT_EQ(body->Left(), 0);
  auto* header = Add<TRpLayoutPanel>(page_, "Header", 0, 0, 10, 40);
  header->SetAlign(TRpAlign::alTop);
  EXPECT_EQ(header->Top(), 200);
  // The left margin is now 0 and the right one still 32, so the header is 564 wide. It takes the
  // 40 pixels from 200 to 240, and the client panel moves down to start below it.
  EXPECT_EQ(header->Width(), 596 - 32);
  EXPECT_EQ(body->Top(), 240);
}

TEST_F(RpReportTest, DocumentPropertiesChangeOnlyWhileIdle) {
  report_.BeginDoc();
  // Pairs a setter call with the exact text of its refusal. The texts are literal, including
  // SetKeyWords for SetKeywords.
  const std::pair<std::function<void()>, const char*> setters[] = {
      {[&] { report_.SetAuthor("a"); }, "SetAuthor --invalid operation."},
      {[&] { report_.SetCreationDate(1); }, "SetCreationDate --invalid operation."},
      {[&] { report_.SetCreator("c"); }, "SetCreator --invalid operation."},
      {[&] { report_.SetKeywords("k"); }, "SetKeyWords --invalid operation."},
      {[&] { report_.SetModDate(1); }, "SetModDate --invalid operation."},
      {[&] { report_.SetSubject("s"); }, "SetSubject --invalid operation."},
      {[&] { report_.SetTitle("t"); }, "SetTitle --invalid operation."},
      {[&] { report_.SetPageLayout(TPdfPageLayout::plOneColumn); }, "SetPageLayout --invalid operation."},
      {[&] { report_.SetPageMode(TPdfPageMode::pmUseThumbs); }, "SetPageMode --invalid operation."},
      {[&] { report_.SetNonFullScreenPageMode(TPdfPageMode::pmUseThumbs); },
       "SetNonFullScreenPageMode --invalid operation."},
      {[&] { report_.SetUseOutlines(true); }, "SetUseOutlines --invalid operation."},
      {[&] { report_.SetViewerPreference(1); }, "SetViewerPreference --invalid operation."},
  };
  for (const auto& [call, message] : setters) test::ExpectError<EPdfInvalidOperation>(call, message);
  // The refused SetTitle must not have stored its value before throwing.
  EXPECT_EQ(report_.Title(), "");
  // The file name and the compression method may still be set while a document is open, unlike the
  // properties above.
  report_.SetFileName(dir_.Path() + "props.pdf");
  report_.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
  report_.Print(page_);
  report_.BeginSave();
  report_.SaveStep();
  report_.EndSave();
  // EndSave closes the document, so the report is idle again and takes the title.
  report_.SetTitle("Now");
  EXPECT_EQ(report_.Title(), "Now");
  // Full screen is no valid mode for leaving full screen; the setter accepts the call but stores
  // pmUseNone.
  report_.SetNonFullScreenPageMode(TPdfPageMode::pmFullScreen);
  EXPECT_EQ(report_.NonFullScreenPageMode(), TPdfPageMode::pmUseNone);
}

TEST_F(RpReportTest, SavingWithoutADocumentIsRefused) {
  // Without BeginDoc there is no document, and these four calls must say so with an exception
  // instead of using a null pointer.
  for (const auto& call :
       std::vector<std::function<void()>>{[&] { report_.BeginSave(); }, [&] { report_.SaveStep(); },
                                          [&] { report_.EndSave(); }, [&] { report_.Print(page_); }})
    test::ExpectError<EPdfInvalidOperation>(call, "document is null..");
}

TEST_F(RpReportTest, SavedReportListsInformationAndCatalogInOrder) {
  report_.SetFileName(dir_.Path() + "info.pdf");
  report_.SetAuthor("Ann");
  // The title is given as UTF-8, where the accented letter takes the two bytes C3 A9. In the file
  // it is expected as the single byte E9.
  report_.SetTitle("Caf\xC3\xA9 report");
  report_.SetCreationDate(EncodeDateTime({2020, 1, 2, 3, 4, 5, 0}));
  std::vector<std::pair<int, int>> progress;
  report_.OnSaveStream = [&](int p, int c) { progress.emplace_back(p, c); };
  report_.BeginDoc();
  // Saving begins while pages are still being printed: BeginSave runs once, after the first page,
  // and a SaveStep follows each print.
  for (int i = 0; i < 3; ++i) {
    report_.Print(page_);
    if (i == 0) report_.BeginSave();
    report_.SaveStep();
  }
  report_.EndSave();
  EXPECT_EQ(report_.Document(), nullptr);
  const std::string pdf = dir_.Read("info.pdf");
  // The properties left unset appear as empty strings. CreationDate is the value set above, while
  // ModDate comes from the fixture's clock.
  EXPECT_NE(
      pdf.find(
          "<<\r\n/Producer (Lumivex version 0.9)\r\n/Author (Ann)\r\n/CreationDate (D:20200102030405)\r\n"
          "/Creator ()\r\n/Keywords ()\r\n/Subject ()\r\n/Title (Caf\xE9 report)\r\n"
          "/ModDate (D:20240506070809)\r\n>>"),
      std::string::npos);
  EXPECT_NE(
      pdf.find("<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n/PageMode /UseNone\r\n/PageLayout /SinglePage\r\n>>"),
      std::string::npos);
  EXPECT_NE(pdf.find("/Kids [4 0 R 7 0 R 9 0 R ]\r\n/Count 3\r\n"), std::string::npos);
  ASSERT_EQ(progress.size(), 10u);
  // The total grows from 6 to 10 because pages are added after the save has begun, so a progress
  // display can't treat the first total as final.
  EXPECT_EQ(progress.front(), std::make_pair(1, 6));
  EXPECT_EQ(progress.back(), std::make_pair(10, 10));
  EXPECT_EQ(test::QpdfProblems(dir_.Path() + "info.pdf"), "");
}

// The caption changes between the two prints. The first page must keep the old text, and the
// second, printed after the last SaveStep, must still reach the file through EndSave.
TEST_F(RpReportTest, EndSaveWritesThePagesPrintedAfterTheLastStep) {
  auto* label = Add<TRpLabel>(*Add<TRpLayoutPanel>(page_, "Panel", 50, 50, 300, 100), "Label", 0, 0, 200, 20);
  const std::string path = dir_.Path() + "unstepped.pdf";
  report_.SetFileName(path);
  report_.BeginDoc();
  label->SetCaption("first");
  report_.Print(page_);
  report_.BeginSave();
  report_.SaveStep();
  label->SetCaption("second");
  report_.Print(page_);
  report_.EndSave();
  EXPECT_EQ(test::QpdfProblems(path), "");
  // The dash makes pdftotext write to standard output, where the test can read it.
  const auto text = test::RunTool("pdftotext", {path, "-"});
  ASSERT_EQ(text.exitCode, 0) << text.out;
  EXPECT_NE(text.out.find("first"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("second"), std::string::npos) << text.out;
}

// Right-to-left and joined scripts are laid out as the screen shows them: readers get the words in
// the order they are typed, drawn with the joined forms of their letters.
TEST_F(RpReportTest, RightToLeftAndJoinedScriptsKeepTheirOrderAndJoins) {
  const char* const arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";  // marhaba
  const char* const hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";              // shalom
  auto* panel = Add<TRpLayoutPanel>(page_, "Panel", 50, 50, 400, 200);
  Add<TRpLabel>(*panel, "Arabic", 0, 0, 300, 30)->SetCaption(arabic);
  Add<TRpLabel>(*panel, "Hebrew", 0, 60, 300, 30)->SetCaption(hebrew);
  const std::string path = dir_.Path() + "rtl.pdf";
  report_.SetFileName(path);
  report_.BeginDoc();
  report_.Print(page_);
  report_.BeginSave();
  // No SaveStep is called here, so EndSave has the whole document to write.
  report_.EndSave();
  EXPECT_EQ(test::QpdfProblems(path), "");
  const auto text = test::RunTool("pdftotext", {path, "-"});
  ASSERT_EQ(text.exitCode, 0) << text.out;
  EXPECT_NE(text.out.find(arabic), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(hebrew), std::string::npos) << text.out;
  // The Arabic letters all join, so none is drawn with the glyph of its isolated form.
  const std::string pdf = dir_.Read("rtl.pdf");
  // The first glyph array in the file belongs to the Arabic label, which was added first.
  // Searching back from its closing bracket to the nearest opening one cuts out its glyph codes.
  const std::size_t shown = pdf.find("] TJ");
  ASSERT_NE(shown, std::string::npos);
  const std::string glyphs = pdf.substr(pdf.rfind('[', shown), shown - pdf.rfind('[', shown));
  const QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("DejaVu Sans")));
  // glyphIndexesForString maps characters to glyphs without shaping, so it yields the isolated
  // forms. They are written as in the PDF, four upper-case hex digits in angle brackets: glyph
  // 1234 becomes <04D2>.
  for (const quint32 isolated : font.glyphIndexesForString(QString::fromUtf8(arabic)))
    EXPECT_EQ(glyphs.find(QStringLiteral("<%1>").arg(isolated, 4, 16, QLatin1Char('0')).toUpper().toStdString()),
              std::string::npos)
        << glyphs;
}

TEST_F(RpReportTest, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  const std::string target = dir_.Write("old.pdf", "old contents");
  report_.SetFileName(target);
  report_.BeginDoc();
  report_.Print(page_);
  EXPECT_THROW(report_.EndSave(), EPdfInvalidOperation);  // nothing was saved yet
  EXPECT_EQ(dir_.Read("old.pdf"), "old contents");
  // Counts the folder's entries. One means that old.pdf is alone, with no temporary file beside
  // it.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(dir_.Path()), std::filesystem::directory_iterator()),
      1);

  // The file is opened, beside its target, when the save begins.
  report_.SetFileName(dir_.Path() + "no/such/folder.pdf");
  EXPECT_THROW(report_.BeginSave(), Exception);
  // A BeginSave that failed must not count as begun, so a step after it is refused too.
  EXPECT_THROW(report_.SaveStep(), EPdfInvalidOperation);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() + "no"));
  // Abort drops the document without saving, the way out when a save can't be completed.
  report_.Abort();
  EXPECT_EQ(report_.Document(), nullptr);
}

TEST_F(RpReportTest, ReportPrintsAndSavesOnAWorkerThread) {
  const std::string path = dir_.Path() + "worker.pdf";
  std::string error;
  // An exception leaving a thread function would end the whole program, so it is caught and kept
  // as text. The string needs no lock because it is read after the join.
  std::thread worker([&] {
    try {
      TRpPage page;
      auto* panel = page.InsertControl(std::make_unique<TRpLayoutPanel>());
      auto* image = panel->InsertControl(std::make_unique<TRpImage>());
      QImage picture(64, 48, QImage::Format_RGB32);
      picture.fill(Qt::darkCyan);
      image->SetPicture(picture);
      image->SharedImage = false;
      TRpReport report;
      report.SetFileName(path);
      report.BeginDoc();
      report.Print(page);
      report.BeginSave();
      report.SaveStep();
      report.EndSave();
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  worker.join();
  EXPECT_EQ(error, "");
  EXPECT_EQ(test::QpdfProblems(path), "");
}

TEST_F(RpReportTest, DesignViewShowsGridAndPanelFrame) {
  auto* panel = Add<TRpLayoutPanel>(page_, "Pnl", 100, 100, 60, 40);
  QImage pageImage(596, 842, QImage::Format_RGB32);
  QPainter painter(&pageImage);
  page_.Paint(painter);
  painter.end();
  // Whole centimetres fall at 37 and 113 pixels, matching 37.8 and 113.4 at 96 pixels per inch
  // with the fraction cut off. Row 500 lies between two horizontal lines, so the grey comes from a
  // vertical one.
  EXPECT_EQ(pageImage.pixel(37, 500), qRgb(0xC0, 0xC0, 0xC0));  // the first whole centimetre
  EXPECT_EQ(pageImage.pixel(300, 500), qRgb(255, 255, 255));

  QImage panelImage(60, 40, QImage::Format_RGB32);
  QPainter panelPainter(&panelImage);
  // Keeps the panel's name from being drawn over the pixels that are sampled.
  panel->SetShowName(false);
  panel->Paint(panelPainter);
  panelPainter.end();
  EXPECT_EQ(panelImage.pixel(0, 0), qRgb(0, 0x80, 0));
  // The page's line at 113 pixels continues across the panel at 13.
  EXPECT_EQ(panelImage.pixel(13, 20), qRgb(0xC0, 0xC0, 0xC0));
  // The grid switches belong to the page, yet the panel must follow them. It is painted on a fresh
  // image so that no earlier line can remain.
  page_.SetShowVGrid(false);
  page_.SetShowHGrid(false);
  QImage plain(60, 40, QImage::Format_RGB32);
  QPainter plainPainter(&plain);
  panel->Paint(plainPainter);
  plainPainter.end();
  EXPECT_EQ(plain.pixel(13, 20), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace ravelo
