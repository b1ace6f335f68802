#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <ranges>
#include <set>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <QImage>

#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/Clock.h"
#include "foundation/AtomicFile.h"
#include "foundation/DateTime.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Settings.h"
#include "foundation/StopRequest.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Pngcodec.h"
#include "output/Esportaimmaginithread.h"
#include "output/Funzioniesportazione.h"
#include "output/Pdfcanvas.h"
#include "output/Sceltaschemanomefile.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/catalog/JobDriver.h"
#include "tests/output/PdfTestSupport.h"
#include "tests/support/FileErrors.h"
#include "tests/support/KilledWrite.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

class ExportNames : public test::CatalogFixture {
 protected:
  // One capture taken on 7 March 2009 at 09:05:31.250 with the given index and title.
  void Capture(int index, const std::string& title) {
    CaptureRow row;
    row.ImgIndex = index;
    row.Date = EncodeDateTime({2009, 3, 7, 9, 5, 31, 250});
    row.Path = ScreensFolder() + CaptureFileName(index) + ".bmp";
    CatalogStore::Live().Append(row);
    test::SetCaptureMetadata(index, title);
  }
  std::string Name(const std::string& scheme, int digits, const std::string& ext = "PNG") {
    return ExportFileName(*DC->TblScreens, *DC->TblExtra, folder_.Path(), scheme, digits, ext);
  }
  test::TempDir folder_;
};

TEST_F(ExportNames, TokensExpandAsTheSchemeSays) {
  FixedClock clock(EncodeDateTime({2024, 12, 31, 23, 59, 58, 7}));
  SetClock(&clock);
  Capture(7, "Report: Q1 / final");
  const struct {
    std::string scheme;
    int digits;
    std::string name;
  } cases[] = {
      {"Capture [Index]", 3, "Capture 007"},
      {"Capture [Index]", 1, "Capture 7"},
      {"Capture.[Date].[Time].[Index]", 2, "Capture.2009_3_7.09_05_31.07"},
      {"[TimeStamp]", 1, "20090307090531250"},
      {"[ExportTimeStamp]", 1, "20241231235958007"},
      {"[Title]", 1, "Report_Q1__final"},
      {"no tokens", 4, "no tokens"},
      {"[index] [Index][Index]", 2, "[index] 0707"},
      // A scheme from elsewhere than the dialog never names another folder.
      {"../up/[Index]", 1, "..up7"},
  };
  for (const auto& c : cases) EXPECT_EQ(Name(c.scheme, c.digits), c.name) << c.scheme;
  SetClock(nullptr);
}

TEST_F(ExportNames, ProgressiveTakesTheFirstFreeNumberForTheExtension) {
  Capture(1, "[Progressive] and [Date]");
  for (const char* file : {"Img0.PNG", "Img1.PNG", "Img2.JPG"}) folder_.Write(file, "x");
  EXPECT_EQ(Name("Img[Progressive]", 1), "Img2");
  EXPECT_EQ(Name("Img[Progressive]", 1, "JPG"), "Img0");
  // The title is expanded before the numbering, so its "[Progressive]" is numbered too, and
  // its "[Date]" stays as it is.
  EXPECT_EQ(Name("[Title]", 1), "0_and_[Date]");
}

TEST(NameScheme, BlankSchemesAndForbiddenCharactersAreRefused) {
  EXPECT_EQ(NameSchemeError("   "), "E' necessario specificare uno schema nome valido");
  EXPECT_EQ(NameSchemeError("a<b"), "Carattere non valido: <");
  // The first forbidden character in the order of the list is named, wherever it stands.
  EXPECT_EQ(NameSchemeError("a>b\\c"), "Carattere non valido: \\");
  EXPECT_EQ(NameSchemeError("Capture [Index]"), "");
}

// A layer whose one shape fills (2, 2)-(10, 6) with green.
constexpr const char* kGreenLayer =
    "[*Generale*]\r\nScala=10\r\n[Forma_1]\r\nX=2\r\nY=2\r\nW=8\r\nH=4\r\nLabel=\r\nLabelVis=0\r\nShape=0\r\n"
    "PenColor=65280\r\nPenStyle=0\r\nSurfaceType=1\r\nPattern=1\r\nBackColor=65280\r\nForeColor=0\r\n"
    "KindOf=Forma\r\n";
// A section that cannot make its object.
constexpr const char* kBrokenSection = "[Rotta]\r\nX=1\r\nY=1\r\nW=x\r\nH=1\r\nKindOf=Forma\r\n";

bool IsLayerGreen(QRgb pixel) { return qGreen(pixel) > 200 && qRed(pixel) < 60 && qBlue(pixel) < 60; }

// Captures 0 to 3: 0 a BMP, 2 a transparent PNG, 3 a BMP; 0, 1, 2 and 3 are selected, and the
// file of 1 is gone. 0, 1 and 2 have a layer.
class ExportJob : public test::CatalogFixture {
 protected:
  ExportJob() {
    ProgramSettings.ColoreSfondo = 0x0000FF;  // red
    for (int n : {0, 1, 3}) {
      QImage picture(30, 20, QImage::Format_RGB32);
      picture.fill(QColor(10 * n, 100, 200));
      StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), picture, n, false, false, 0, 0);
    }
    QImage white(16, 8, QImage::Format_RGB32);
    white.fill(Qt::white);
    auto png = std::make_unique<TPngPicture>();
    png->AssignHandle(white);
    png->CreateAlpha();
    for (int y = 0; y < 8; ++y) std::fill_n(png->AlphaScanline(y), 16, 0);  // wholly transparent
    StoreCapturePng(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), std::move(png), 2, false, false, 0,
                    0);
    fs::remove(ScreensFolder() + "Capture_1.bmp");
    test::SelectCaptures({0, 1, 2, 3});
    DC->SaveCatalog();  // as the starter does
    ForceDirectories(DescriptorsFolder());
    for (int n : {0, 1, 2}) WriteFileAtomically(DescriptorFile(n), kGreenLayer);
  }
  TStringList Export(const std::string& ext, bool keepAlpha, bool withLayer = false) {
    TStringList written;
    auto job = std::make_unique<TEsportaImmaginiThread>(ScreensDatPath(), true, &written, ExtraDatPath());
    job->Folder = out_.Path();
    job->NameScheme = "Shot [Index]";
    job->Extension = ext;
    job->KeepAlpha = keepAlpha;
    job->WithLayer = withLayer;
    test::RunDriven(std::move(job), false);
    return written;
  }
  std::string Identify(const std::string& file) {
    const test::ToolResult r = test::RunTool("identify", {"-format", "%m %wx%h", file});
    return r.out;
  }
  test::TempDir out_;
  test::JobBoxRecorder boxes;
  test::TrayRecorder tray;
};

TEST_F(ExportJob, WritesEverySelectedCaptureWithOrWithoutLayerAndReportsTheMissingOne) {
  for (const bool withLayer : {false, true})
    for (const auto& [ext, format] : {std::pair{"BMP", "BMP3"}, {"JPG", "JPEG"}, {"PNG", "PNG"}}) {
      SCOPED_TRACE(std::string(ext) + (withLayer ? " with layer" : " without layer"));
      boxes.boxes.clear();
      const TStringList written = Export(ext, false, withLayer);
      ASSERT_EQ(written.Count(), 3);
      for (const int n : {0, 2, 3}) {
        const std::string file = out_.Path() + "Shot " + std::to_string(n) + "." + ext;
        EXPECT_EQ(Identify(file), std::string(format) + (n == 2 ? " 16x8" : " 30x20")) << file;
        const QImage exported(QString::fromStdString(file));
        ASSERT_FALSE(exported.isNull()) << file;
        // The layer's shape where the capture has one and it is shown; the picture elsewhere.
        EXPECT_EQ(IsLayerGreen(exported.pixel(5, 4)), withLayer && n != 3) << file;
        EXPECT_FALSE(IsLayerGreen(exported.pixel(14, 7))) << file;
      }
      if (std::string(ext) == "PNG") {
        EXPECT_EQ(test::RunTool("pngcheck", {"-q", out_.Path() + "Shot 0.PNG", out_.Path() + "Shot 2.PNG",
                                             out_.Path() + "Shot 3.PNG"})
                      .exitCode,
                  0);
      }
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_NE(boxes.boxes[0].text.find("Capture_1.bmp"), std::string::npos);
      EXPECT_TRUE(tray.Hinted("Operazione in corso: Esportazione immagine 4/4"));
    }
  // Without keeping the transparency, the PNG capture is flattened over the background colour.
  const QImage flat = LoadBmpFile(out_.Path() + "Shot 2.BMP");
  EXPECT_EQ(flat.pixel(14, 7) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(ExportJob, AMissingCaptureIsReportedInABoxOwnedByTheProgressWindow) {
  // The progress window stays on top: a box without it as owner opens behind it.
  std::vector<std::pair<QWidget*, QWidget*>> owners;  // the box's owner, the progress window then
  SetMessageBoxHook([&owners](QWidget* owner, const std::string& text, const std::string&, int) {
    if (text.find("Capture_1.bmp") != std::string::npos) owners.emplace_back(owner, FormVisualProgress);
    return kIdOk;
  });
  Export("BMP", false);
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_NE(owners[0].first, nullptr);
  EXPECT_EQ(owners[0].first, owners[0].second);
}

TEST_F(ExportJob, ALayerThatCannotBeDrawnIsReportedAndThePictureStillGoesOut) {
  const struct {
    const char* what;
    std::function<void()> spoil;
    bool greenKept;  // the shapes that could be drawn
  } cases[] = {
      {"a broken section", [] { WriteFileAtomically(DescriptorFile(0), std::string(kGreenLayer) + kBrokenSection); },
       true},
      {"no work file", [] { fs::create_directories(GetTempFolder() + "CurrentScreen.bmp"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(ScreensFolder() + "Capture_2.png");  // 0 alone goes out
    c.spoil();
    boxes.boxes.clear();
    const TStringList written = Export("BMP", false, true);
    ASSERT_EQ(written.Count(), 2);
    const QImage exported = LoadBmpFile(out_.Path() + "Shot 0.BMP");
    EXPECT_EQ(exported.size(), QSize(30, 20));
    EXPECT_EQ(IsLayerGreen(exported.pixel(5, 4)), c.greenKept);
    const auto layerBox = std::find_if(boxes.boxes.begin(), boxes.boxes.end(), [](const auto& box) {
      return box.text.find("Il livello della cattura") != std::string::npos;
    });
    ASSERT_NE(layerBox, boxes.boxes.end());
    EXPECT_NE(layerBox->text.find("Capture_0.bmp"), std::string::npos) << layerBox->text;
    EXPECT_EQ(boxes.boxes.size(), 3u) << "the missing captures 1 and 2 as well";
    fs::remove_all(GetTempFolder() + "CurrentScreen.bmp");
  }
}

TEST_F(ExportJob, PreparedFilesFollowKeepAlphaLayerAndMissingPictures) {
  const std::string png = ScreensFolder() + "Capture_2.png";
  const std::string flattened = GetTempFolder() + "CurrentScreenPng.bmp";
  const std::string layered = GetTempFolder() + "CurrentScreen.bmp";
  const struct {
    int index;
    std::string file;
    bool withLayer, keepAlpha;
    std::string result;
    QSize size;
    bool green;
  } cases[] = {
      {2, png, false, false, flattened, {16, 8}, false},
      {2, png, true, true, png, {16, 8}, false},
      {2, png, true, false, layered, {16, 8}, true},
      {3, ScreensFolder() + "Capture_3.bmp", true, false, ScreensFolder() + "Capture_3.bmp", {30, 20}, false},
      // A missing picture: the layer alone, at the capture's size.
      {1, ScreensFolder() + "Capture_1.bmp", true, false, layered, {30, 20}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + (c.withLayer ? " with layer" : "") + (c.keepAlpha ? " keeping alpha" : ""));
    fs::remove(layered);
    ASSERT_TRUE(CatalogStore::Live().Locate(c.index));
    std::vector<std::string> failures;
    {
      const TWorkFile work = PrepareImageForExport(c.file, *DC->TblScreens, c.withLayer, c.keepAlpha, &failures);
      EXPECT_EQ(work.Path(), c.result);
      EXPECT_TRUE(failures.empty());
      const QImage prepared(QString::fromStdString(c.result));
      EXPECT_EQ(prepared.size(), c.size);
      EXPECT_EQ(IsLayerGreen(prepared.pixel(5, 4)), c.green);
    }
    // A work file goes with its handle; the capture's own file stays.
    EXPECT_EQ(FileExists(c.result), c.result == c.file) << c.result;
    EXPECT_FALSE(FileExists(flattened));
  }
}

TEST_F(ExportJob, KeepingAlphaCopiesPngCapturesAndConvertsBmpCaptures) {
  ASSERT_EQ(Export("PNG", true).Count(), 3);
  std::string original, copy;
  ASSERT_TRUE(ReadWholeFile(ScreensFolder() + "Capture_2.png", original));
  ASSERT_TRUE(ReadWholeFile(out_.Path() + "Shot 2.PNG", copy));
  EXPECT_EQ(copy, original);
  // A BMP capture becomes a real PNG file, not BMP bytes under a PNG name.
  EXPECT_EQ(Identify(out_.Path() + "Shot 0.PNG"), "PNG 30x20");
}

// A folder where the file should go, in each picture format: the box names the file and why.
TEST_F(ExportJob, AFileThatCannotBeWrittenIsReportedWithItsReasonAndNotListed) {
  for (const char* extension : {"BMP", "JPG", "PNG"}) {
    SCOPED_TRACE(extension);
    const std::string target = out_.Path() + "Shot 0." + extension;
    fs::create_directory(target);
    boxes.boxes.clear();
    const TStringList written = Export(extension, false);
    EXPECT_EQ(written.Count(), 2);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, FileErrorText("Cannot create file", target, EISDIR));
  }
}

// A folder that takes no file stops the export at its first capture with one box that says how
// many captures were done and which were not, and the job does not end as a success.
TEST_F(ExportJob, AFolderThatTakesNoFileStopsTheExportWithOneBox) {
  test::ReadOnlyFolder folder(out_);
  if (!folder.Ready()) GTEST_SKIP() << folder.Why();
  TStringList written;
  auto job = std::make_unique<TEsportaImmaginiThread>(ScreensDatPath(), true, &written, ExtraDatPath());
  job->Folder = folder.Path();
  job->NameScheme = "Shot [Index]";
  job->Extension = "PNG";
  TProgressModel ended;
  test::RunDriven(std::move(job), false, [&](TFormVisualProgress& w) {
    ended = w.Model();
    test::CloseWhenFinished(w);
  });
  EXPECT_EQ(written.Count(), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Il lavoro \xC3\xA8 stato interrotto: nella cartella " + folder.Path() +
                                     " non si possono scrivere file (" + SystemErrorText(folder.Error()) +
                                     "). Catture elaborate: 0 su 4. Non elaborate (4): Capture_0.bmp, "
                                     "Capture_1.bmp, Capture_3.bmp, Capture_2.png");
  EXPECT_EQ(ended.ErrorText, FileErrorText("Cannot create file", folder.Path() + "/Shot 0.PNG", folder.Error()));
  EXPECT_EQ(ended.Label, "Elaborazione terminata con errori");
}

// An export killed at any of twenty moments while it writes over an earlier export leaves the
// earlier file or the new one, whole, and the next start leaves no temporary file behind.
TEST_F(ExportJob, AnExportKilledWhileItReplacesAFileLeavesTheOldFileOrTheNew) {
  const std::string capture = ScreensFolder() + "Capture_0.bmp", target = out_.Path() + "Shot 0.BMP";
  QImage large(1200, 900, QImage::Format_RGB32);
  for (int y = 0; y < large.height(); ++y) large.setPixel(y % large.width(), y, qRgb(y, 255 - y % 256, 7));
  SaveBmpFile(large, capture);
  std::string fresh, old;
  ASSERT_TRUE(ReadWholeFile(capture, fresh));
  ASSERT_TRUE(ReadWholeFile(ScreensFolder() + "Capture_3.bmp", old));  // an earlier export
  test::ExpectKillsLeaveTheOldFileOrTheNew(
      target, old, fresh, TemporaryFilesJournal(), [&] { ConvertExportFile(capture, target, "BMP", false); },
      RemoveInterruptedWrites, 40);
}

// A capture's conversion that is asked to stop stops between its rows or pieces: the target
// is not made, or an earlier file of its name stays as it was, and no temporary file is left.
TEST_F(ExportJob, AConversionAskedToStopLeavesTheTargetAsItWas) {
  const std::string capture = ScreensFolder() + "Capture_0.bmp";
  QImage large(1200, 900, QImage::Format_RGB32);
  large.fill(qRgb(20, 90, 160));
  SaveBmpFile(large, capture);
  const std::atomic<bool> stop{true};
  for (const char* ext : {"BMP", "JPG", "PNG"}) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(ext) + (earlier ? " over an earlier file" : " as a new file"));
      test::TempDir folder;
      const std::string target = folder.Path() + "Shot 0." + ext;
      if (earlier) ASSERT_TRUE(WriteFileAtomically(target, "the earlier export"));
      bool stopped = false;
      try {
        const TStopScope stoppable(&stop);
        ConvertExportFile(capture, target, ext, false);
      } catch (const EStopped&) {
        stopped = true;
      }
      EXPECT_TRUE(stopped) << "the conversion ran to its end";
      std::string kept;
      EXPECT_EQ(ReadWholeFile(target, kept), earlier);
      if (earlier) EXPECT_EQ(kept, "the earlier export");
      EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), earlier ? 1 : 0);
    }
  }
}

TEST(XmlText, EscapesMarkupAndDropsWhatXmlForbids) {
  EXPECT_EQ(XmlText("Tom & Jerry <3>"), "Tom &amp; Jerry &lt;3&gt;");
  EXPECT_EQ(XmlText("a\x01" "b\tc\r\nd\x1f"), "ab\tc\r\nd");
  EXPECT_EQ(XmlText("Снимки"), "Снимки");
}

TEST_F(ExportJob, XmlHoldsOneElementPerCaptureWhoseFileExists) {
  for (const auto& [n, title, text] : {std::tuple{0, "Tom & Jerry", "line one\r\nline two"},
                                       {3, "Снимок <3>", "\x02"}}) {
    test::SetCaptureMetadata(n, title, text, "k1,k2");
  }
  DC->SaveCatalog();
  TStringList written;
  auto job = std::make_unique<TEsportaImmaginiThread>(ScreensDatPath(), true, &written, ExtraDatPath());
  job->Extension = "XML";
  job->SingleFile = out_.Path() + "catalog.xml";
  job->SingleFileMode = true;
  test::RunDriven(std::move(job), false);
  ASSERT_EQ(written.Count(), 1);
  EXPECT_EQ(written[0], out_.Path() + "catalog.xml");
  EXPECT_EQ(test::RunTool("xmllint", {"--noout", out_.Path() + "catalog.xml"}).exitCode, 0);
  const auto query = [&](const std::string& xpath) {
    std::string value = test::RunTool("xmllint", {"--xpath", xpath, out_.Path() + "catalog.xml"}).out;
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  };
  EXPECT_EQ(query("count(//screenshot)"), "3");
  EXPECT_EQ(query("string(//screenshot[@id='0']/title)"), "Tom & Jerry");
  EXPECT_EQ(query("string(//screenshot[@id='0']/text)"), "line one\nline two");
  EXPECT_EQ(query("string(//screenshot[@id='3']/title)"), "Снимок <3>");
  EXPECT_EQ(query("string(//screenshot[@id='2']/keys)"), "");
  EXPECT_EQ(query("string(//screenshot[@id='3']/path)"), ScreensFolder() + "Capture_3.bmp");
  EXPECT_EQ(query("string(//screenshot[@id='3']/selected)"), "True");
  // A file that cannot be written is reported and not listed.
  TStringList none;
  auto failing = std::make_unique<TEsportaImmaginiThread>(ScreensDatPath(), true, &none, ExtraDatPath());
  failing->Extension = "XML";
  failing->SingleFile = out_.Path() + "missing/folder/catalog.xml";
  failing->SingleFileMode = true;
  boxes.boxes.clear();
  test::RunDriven(std::move(failing), false);
  EXPECT_EQ(none.Count(), 0);
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().text,
            "Cannot create file \"" + out_.Path() + "missing/folder/catalog.xml\". No such file or directory");
}

TEST(FitScreenshotSize, FitsLargerPicturesAndScalesByTheReferenceWidth) {
  const struct {
    int w, h, panelW, panelH;
    bool proportional, inScale;
    int reference;
    QSize expected;
  } cases[] = {
      {1200, 900, 400, 300, true, false, 1200, {400, 300}},
      {300, 900, 400, 300, true, false, 1200, {100, 300}},
      {600, 300, 800, 600, true, true, 1200, {300, 150}},
      {1200, 900, 400, 300, false, false, 1200, {400, 300}},
      {200, 100, 400, 300, true, false, 1200, {200, 100}},
      {600, 300, 800, 600, true, true, 0, {600, 300}},  // no reference: no scaling, no division by 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitScreenshotSize(c.w, c.h, c.panelW, c.panelH, c.proportional, c.inScale, c.reference), c.expected)
        << c.w << "x" << c.h << " in " << c.panelW << "x" << c.panelH;
}

// The PDF exports of the same captures, laid out by a template with a title, a picture, an
// image, field-filled texts and sections that make nothing.
class PdfExport : public ExportJob {
 protected:
  PdfExport() {
    for (int n : {0, 2, 3}) {
      test::SetCaptureMetadata(n, "Titolo" + std::to_string(n) + "x");
    }
    DC->SaveCatalog();
    template_ = out_.Path() + "Test.scm";
    QImage logo(5, 4, QImage::Format_RGB32);
    logo.fill(Qt::green);
    logo.save(QString::fromStdString(out_.Path() + "logo.png"));
    WriteFileAtomically(template_,
                   "[*Generale*]\r\nWidth=596\r\n"
                   "[A]\r\nType=SCREENSHOT\r\nX=32\r\nY=100\r\nW=400\r\nH=300\r\n"
                   "[B]\r\nType=TEXT\r\nRefBase=FIELDREF\r\nX=32\r\nY=32\r\nW=500\r\nH=60\r\n"
                   "Text=Titolo: [TblExtra.Title]\xA7[tblextra.title] [TblScreens.Width]\r\nFont=Times New Roman,10,0,\r\n"
                   "[C]\r\nType=LABEL\r\nRefBase=FIELDREF\r\nX=32\r\nY=420\r\nW=500\r\nH=30\r\n"
                   "Text=Indice [TblScreens.ImgIndex]\r\nFont=Verdana,12,255,Bold,\r\n"
                   "[D]\r\nType=IMAGE\r\nImagePath=/no/such/picture.bmp\r\nX=0\r\nY=0\r\nW=10\r\nH=10\r\n"
                   "[E]\r\nType=OTHER\r\n"
                   "[F]\r\nType=TEXT\r\nX=32\r\nY=460\r\nW=500\r\nH=30\r\nText=Fisso\r\nFont=Arial,1000,0,\r\n"
                   "[G]\r\nType=IMAGE\r\nX=500\r\nY=32\r\nW=40\r\nH=30\r\nImagePath=" +
                       out_.Path() + "logo.png\r\n");
    ProgramSettings.ImmagineProporzionale = true;
    ProgramSettings.ImmagineInScala = false;
    canvas_.LoadReportTemplate(template_);
  }
  std::unique_ptr<TEsportaImmaginiThread> Job(TStringList& written) {
    auto job = std::make_unique<TEsportaImmaginiThread>(ScreensDatPath(), true, &written, ExtraDatPath());
    job->Extension = "PDF";
    job->PdfCanvas = &canvas_;
    return job;
  }
  // All captures into out_/name; the files listed.
  TStringList ExportSingle(const std::string& name) {
    TStringList written;
    auto job = Job(written);
    job->SingleFile = out_.Path() + name;
    job->SingleFileMode = true;
    test::RunDriven(std::move(job), false, [this](TFormVisualProgress& window) {
      shown_.insert(window.Model().JobCaption + "|" + window.Model().Label);
      bars_.emplace_back(window.Model().Max, window.Model().Position);
      test::CloseWhenFinished(window);
    });
    return written;
  }
  std::string Text(const std::string& pdf) { return test::RunTool("pdftotext", {"-layout", pdf, "-"}).out; }
  std::string Images(const std::string& pdf) { return test::RunTool("pdfimages", {"-list", pdf}).out; }
  std::string template_;
  TFormPdfCanvas canvas_;
  std::set<std::string> shown_;  // caption and text of the progress window, as it was seen
  std::vector<std::pair<int, int>> bars_;  // the end and the position of its bar, as they were seen
};

TEST_F(PdfExport, TemplateSectionsBecomeNamedItemsOnNumberedPanels) {
  const TRpPage& page = canvas_.Page();
  std::vector<std::string> names;
  for (int i = 0; i < page.ControlCount(); ++i)
    names.push_back(page.Controls(i)->Name() + ":" + page.Controls(i)->Controls(0)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Pnl_1:Screen_1", "Pnl_2:DynTxt_2", "Pnl_3:DynLbl_3", "Pnl_6:Txt_6", "Pnl_7:Img_7"}));
  const auto* times = static_cast<const TRpText*>(page.Controls(1)->Controls(0));
  EXPECT_EQ(times->FontName(), TRpFontName::fnTimesRoman);
  EXPECT_FLOAT_EQ(times->FontSize(), 13);
  const auto* verdana = static_cast<const TRpLabel*>(page.Controls(2)->Controls(0));
  EXPECT_EQ(verdana->FontName(), TRpFontName::fnArial);
  EXPECT_TRUE(verdana->FontBold());
  EXPECT_FLOAT_EQ(verdana->FontSize(), 15.6f);
  EXPECT_EQ(verdana->FontColor(), 255);
  EXPECT_FLOAT_EQ(static_cast<const TRpText*>(page.Controls(3)->Controls(0))->FontSize(), 300);
}

// Numbers beyond what the template designer writes refuse their section, which is named; the
// others make their items and the report is written.
TEST_F(PdfExport, SectionsWithNumbersBeyondTheDesignerAreRefusedByName) {
  const std::string file = out_.Path() + "Hostile.scm";
  WriteFileAtomically(file,
                      "[*Generale*]\r\n"
                      "[Tall]\r\nType=SCREENSHOT\r\nX=64\r\nY=64\r\nW=100\r\nH=2147483647\r\n"
                      "[Far]\r\nType=LABEL\r\nX=-2147483648\r\nY=0\r\nW=10\r\nH=10\r\nText=x\r\n"
                      "[Wide]\r\nType=TEXT\r\nX=0\r\nY=0\r\nW=32768\r\nH=10\r\nText=x\r\n"
                      "[Colour]\r\nType=TEXT\r\nX=0\r\nY=0\r\nW=10\r\nH=10\r\nText=x\r\nFont=Arial,10,2147483647,\r\n"
                      "[Edge]\r\nType=TEXT\r\nX=-32767\r\nY=32767\r\nW=32767\r\nH=0\r\nText=Fuori\r\n"
                      "[Picture]\r\nType=SCREENSHOT\r\nX=32\r\nY=32\r\nW=300\r\nH=200\r\n"
                      "[Lenient]\r\nType=LABEL\r\nX=abc\r\nY=400\r\nW=200\r\nH=20\r\nText=Fisso\r\n");
  EXPECT_EQ(canvas_.LoadReportTemplate(file),
            (std::vector<std::string>{"[Tall] '2147483647' is not within 0 and 32767",
                                      "[Far] '-2147483648' is not within -32767 and 32767",
                                      "[Wide] '32768' is not within 0 and 32767",
                                      "[Colour] the color you selected is not allowed."}));
  const TRpPage& page = canvas_.Page();
  std::vector<std::string> names;
  for (int i = 0; i < page.ControlCount(); ++i) names.push_back(page.Controls(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Pnl_5", "Pnl_6", "Pnl_7"}));
  EXPECT_EQ(page.Controls(2)->Left(), 0) << "a number that is no number reads as 0";
  const TStringList written = ExportSingle("hostile.pdf");
  ASSERT_EQ(written.Count(), 1);
  EXPECT_EQ(test::QpdfProblems(written[0]), "");
  EXPECT_NE(Text(written[0]).find("Fisso"), std::string::npos);
}

TEST_F(PdfExport, OneDocumentHoldsAPagePerCaptureWithFilledFieldsAndPictures) {
  const TStringList written = ExportSingle("all.pdf");
  ASSERT_EQ(written.Count(), 1);
  EXPECT_EQ(test::QpdfProblems(written[0]), "");
  const std::string text = Text(written[0]);
  for (const char* filled : {"Titolo: Titolo0x", "Titolo: Titolo2x", "Titolo: Titolo3x", "[tblextra.title] 30",
                             "[tblextra.title] 16", "Indice 3"})
    EXPECT_NE(text.find(filled), std::string::npos) << filled << "\n" << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
  const std::string images = Images(written[0]);
  const auto count = [&](const std::string& size) {
    int n = 0;
    for (std::size_t at = images.find(size); at != std::string::npos; at = images.find(size, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("image      30    20"), 2) << images;
  EXPECT_EQ(count("image      16     8"), 1) << images;
  EXPECT_EQ(count("image       5     4"), 3) << images;
  // While the pages are saved, the progress window counts the objects written.
  const auto saving = std::find_if(shown_.begin(), shown_.end(), [](const std::string& seen) {
    return seen.rfind("Creazione PDF|Compressi ", 0) == 0 && seen.find(" elementi su ") != std::string::npos;
  });
  EXPECT_NE(saving, shown_.end()) << ::testing::PrintToString(shown_);
  // The bar counts the four selected captures (one without its file) throughout and never falls back.
  // Before the captures are counted the window shows its bar as it opens, empty.
  const auto counted = std::find_if(bars_.begin(), bars_.end(), [](const auto& bar) { return bar.first == 4; });
  EXPECT_TRUE(std::all_of(bars_.begin(), counted, [](const auto& bar) { return bar.second == 0; }))
      << ::testing::PrintToString(bars_);
  int last = 0;
  for (const auto& [max, position] : std::ranges::subrange(counted, bars_.end())) {
    EXPECT_EQ(max, 4) << ::testing::PrintToString(bars_);
    EXPECT_GE(position, last) << ::testing::PrintToString(bars_);
    last = position;
  }
}

TEST_F(PdfExport, OneDocumentPerCaptureIsNamedByTheScheme) {
  TStringList written;
  auto job = Job(written);
  job->Folder = out_.Path();
  job->NameScheme = "Shot [Index]";
  test::RunDriven(std::move(job), false);
  ASSERT_EQ(written.Count(), 3);
  for (const char* n : {"0", "2", "3"}) {
    const std::string file = out_.Path() + "Shot " + n + ".PDF";
    EXPECT_EQ(test::QpdfProblems(file), "") << file;
    EXPECT_NE(Text(file).find(std::string("Titolo: Titolo") + n + "x"), std::string::npos) << file;
  }
  EXPECT_NE(Images(out_.Path() + "Shot 2.PDF").find("image      16     8"), std::string::npos);
}

TEST_F(PdfExport, ADocumentWithoutPagesIsReportedAndNotListed) {
  CatalogStore store = CatalogStore::Live();
  for (int n : {0, 2, 3}) fs::remove(store.Locate(n) ? store.Path() : std::string());
  boxes.boxes.clear();
  const TStringList written = ExportSingle("empty.pdf");
  EXPECT_EQ(written.Count(), 0);
  EXPECT_FALSE(FileExists(out_.Path() + "empty.pdf"));
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_NE(boxes.boxes.back().text.find("PDF"), std::string::npos) << boxes.boxes.back().text;
}

// A work file made for one capture's export (a PNG capture flattened, a layer drawn in) goes
// with the job that made it, whether the job finished or was stopped by Annulla or by the exit
// at the box of the missing capture 1; the captures' own files stay.
TEST_F(PdfExport, WorkFilesDoNotOutliveTheExportThatMadeThem) {
  const struct {
    const char* what;
    std::string extension;
    bool singleFile;
  } exports[] = {{"PNG", "PNG", false},           {"JPEG", "JPG", false},         {"BMP", "BMP", false},
                 {"PDF per capture", "PDF", false}, {"one PDF", "PDF", true}};
  enum class End { Finished, Annulla, Exit };
  const auto temporary = [] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(GetTempFolder())) names.insert(entry.path().filename().string());
    return names;
  };
  const std::set<std::string> before = temporary();
  for (const auto& e : exports)
    for (const bool withLayer : {false, true})
      for (const End end : {End::Finished, End::Annulla, End::Exit}) {
        SCOPED_TRACE(std::string(e.what) + (withLayer ? " with layer, " : ", ") +
                     (end == End::Finished ? "finished" : end == End::Annulla ? "Annulla" : "the exit"));
        SetMessageBoxHook([end](QWidget*, const std::string& text, const std::string&, int) {
          TProgressThread* job = FormVisualProgress ? FormVisualProgress->Job() : nullptr;
          if (job && text.find("Capture_1.bmp") != std::string::npos) {
            if (end == End::Exit) {
              FormVisualProgress->AutoClose = true;
              job->Cancel();
            } else if (end == End::Annulla) {
              FormVisualProgress->BtnAnnulla()->click();
            }
          }
          return kIdOk;
        });
        TStringList written;
        auto job = Job(written);
        job->Extension = e.extension;
        job->Folder = out_.Path();
        job->NameScheme = "Shot [Index]";
        job->SingleFile = out_.Path() + "all.pdf";
        job->SingleFileMode = e.singleFile;
        job->WithLayer = withLayer;
        test::RunDriven(std::move(job), false);
        SetMessageBoxHook(nullptr);
        if (end == End::Finished) EXPECT_EQ(written.Count(), e.singleFile ? 1 : 3);
        EXPECT_EQ(temporary(), before) << "a work file outlived its export";
        for (const char* capture : {"Capture_0.bmp", "Capture_2.png", "Capture_3.bmp"})
          EXPECT_TRUE(FileExists(ScreensFolder() + capture)) << capture;
      }
}

// Annulla, or the exit (which closes the window once the job has ended), while the one
// document is made: nothing is written, the earlier file of its name stays as it was, and no
// partial file is left beside it. The stop comes while the missing capture 1 is reported: the
// page of capture 0 is made, those of captures 2 and 3 never are.
TEST_F(PdfExport, AStoppedDocumentKeepsTheEarlierFileWholeAndLeavesNoPartialFile) {
  const std::string target = out_.Path() + "all.pdf";
  for (const bool byExit : {false, true}) {
    SCOPED_TRACE(byExit ? "the exit" : "Annulla");
    ASSERT_TRUE(WriteFileAtomically(target, "the earlier document"));
    std::set<std::string> before;
    for (const auto& entry : fs::directory_iterator(out_.Path())) before.insert(entry.path().filename().string());
    SetMessageBoxHook([byExit](QWidget*, const std::string& text, const std::string&, int) {
      TProgressThread* job = FormVisualProgress ? FormVisualProgress->Job() : nullptr;
      if (job && text.find("Capture_1.bmp") != std::string::npos) {
        if (byExit) {
          FormVisualProgress->AutoClose = true;
          job->Cancel();
        } else {
          FormVisualProgress->BtnAnnulla()->click();
        }
      }
      return kIdOk;
    });
    TStringList written;
    auto job = Job(written);
    job->SingleFile = target;
    job->SingleFileMode = true;
    int highest = 0;
    TProgressModel end;
    test::RunDriven(std::move(job), false, [&](TFormVisualProgress& window) {
      const std::string& label = window.Model().Label;
      if (label.rfind("Esportazione immagine ", 0) == 0) highest = std::max(highest, std::atoi(label.c_str() + 22));
      if (window.Model().ChiudiEnabled) end = window.Model();
      test::CloseWhenFinished(window);
    });
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(written.Count(), 0);
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(target, kept));
    EXPECT_EQ(kept, "the earlier document");
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(out_.Path())) after.insert(entry.path().filename().string());
    EXPECT_EQ(after, before) << "a partial file is left";
    EXPECT_LE(highest, 2) << "captures after the stop were exported";
    if (!byExit) EXPECT_EQ(end.Label, "Interrotto dall'utente");
  }
}

// The pages' pictures are made under the stop request of the work that asked for them: a
// document whose work is stopped is never saved, and dropping it leaves the earlier file.
TEST_F(PdfExport, ADocumentWhoseWorkIsStoppedIsNeverSaved) {
  const std::string target = out_.Path() + "stopped.pdf";
  ASSERT_TRUE(WriteFileAtomically(target, "the earlier document"));
  CatalogStore store = CatalogStore::Live();
  ASSERT_TRUE(store.Locate(0));
  const std::atomic<bool> stop{true};
  bool stopped = false;
  canvas_.BeginReport(target, true, 30, 20);
  try {
    const TStopScope stoppable(&stop);
    canvas_.RenderReportPage(*DC->TblScreens, *DC->TblExtra, false);
    canvas_.EndReport();
  } catch (const EStopped&) {
    stopped = true;
  }
  EXPECT_TRUE(stopped) << "the document was saved";
  canvas_.AbortReport();
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(target, kept));
  EXPECT_EQ(kept, "the earlier document");
  for (const auto& entry : fs::directory_iterator(out_.Path()))
    EXPECT_EQ(entry.path().string().find(".ravelo-tmp-"), std::string::npos) << entry.path();
}

// The document is saved page by page from its first page on; a file that cannot be created
// is still reported once, at the end, and nothing is listed.
TEST_F(PdfExport, ADocumentThatCannotBeCreatedIsReportedOnceAndNotListed) {
  boxes.boxes.clear();
  const TStringList written = ExportSingle("no/such/folder/all.pdf");
  EXPECT_EQ(written.Count(), 0);
  EXPECT_FALSE(fs::exists(out_.Path() + "no"));
  std::vector<std::string> saveErrors;
  for (const auto& box : boxes.boxes)
    if (box.text.find("Capture_1.bmp") == std::string::npos) saveErrors.push_back(box.text);  // not the missing capture
  ASSERT_EQ(saveErrors.size(), 1u) << ::testing::PrintToString(saveErrors);
  EXPECT_NE(saveErrors[0].find("Cannot create file"), std::string::npos) << saveErrors[0];
}

// A template saved with letters beyond Windows-1252: the letters reach every page, and the one
// no font has is named once for the document.
TEST_F(PdfExport, LettersBeyondTheStandardFontsReachThePdfAndOneNoFontHasIsNamedOnce) {
  const std::string letters = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC \xC3\xA8 \xE2\x9C\x93 \xCE\xA9";
  WriteFileAtomically(template_, "\xEF\xBB\xBF[A]\r\nType=LABEL\r\nX=32\r\nY=32\r\nW=500\r\nH=30\r\nText=" + letters +
                                     "\r\n[B]\r\nType=TEXT\r\nX=32\r\nY=80\r\nW=500\r\nH=30\r\n"
                                     "Text=Fine \xEE\x80\x80.\r\nFont=Times New Roman,10,0,\r\n");
  canvas_.LoadReportTemplate(template_);
  boxes.boxes.clear();
  const TStringList written = ExportSingle("letters.pdf");
  ASSERT_EQ(written.Count(), 1);
  EXPECT_EQ(test::QpdfProblems(written[0]), "");
  const std::string text = Text(written[0]);
  int pages = 0;
  for (std::size_t at = text.find(letters); at != std::string::npos; at = text.find(letters, at + 1)) ++pages;
  EXPECT_EQ(pages, 3) << text;
  EXPECT_NE(text.find("Fine ?."), std::string::npos) << text;
  std::vector<std::string> named;
  for (const auto& box : boxes.boxes)
    if (box.text.find("U+E000") != std::string::npos) named.push_back(box.text);
  ASSERT_EQ(named.size(), 1u) << ::testing::PrintToString(boxes.boxes.size());
  EXPECT_NE(named[0].find(written[0]), std::string::npos) << named[0];
}

TEST_F(PdfExport, TheShippedDefaultTemplateShowsTitlesAndFields) {
  const std::string file = ReportTemplatePath("%BogusValue%");
  ASSERT_EQ(file, GetAppSubFolder("Report") + "Default.scm");
  fs::create_directories(GetAppSubFolder("Report"));
  fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Report/Default.scm", file,
                fs::copy_options::overwrite_existing);
  canvas_.LoadReportTemplate(file);
  const TStringList written = ExportSingle("default.pdf");
  ASSERT_EQ(written.Count(), 1);
  EXPECT_EQ(test::QpdfProblems(written[0]), "");
  const std::string text = Text(written[0]);
  for (const char* filled : {"Titolo2x", "Cattura n. 3", "Dimensioni: 16 x 8"})
    EXPECT_NE(text.find(filled), std::string::npos) << filled << "\n" << text;
  EXPECT_NE(Images(written[0]).find("image      16     8"), std::string::npos);
}

}  // namespace
}  // namespace ravelo
