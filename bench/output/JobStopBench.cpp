// Long jobs over large captures (8000 x 6000, a blurred photo with fine noise, as BMP files) run
// as the program runs them, under the progress window: the time from Annulla, pressed while the
// job works on its second capture, to the end of the job (its window closed), for a PDF export,
// a PNG export and a catalog archive; the archive's packing beside zip at the same level; and
// the peak memory of a PDF export of 4 and of 40 such captures.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "catalog/Visualprogress.h"
#include "catalog/Zipperthread.h"
#include "imaging/Bmpfile.h"
#include "output/Esportaimmaginithread.h"
#include "output/Pdfcanvas.h"
#include "tables/Fields.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCaptures = 3;
constexpr int kWidth = 8000, kHeight = 6000;

// A blurred photo: smooth bands of colour with a little noise, as a camera's picture has.
QImage BlurredPhoto(int seed) {
  QImage image(kWidth, kHeight, QImage::Format_RGB888);
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed);
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = image.scanLine(y);
    for (int x = 0; x < kWidth; ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      const int noise = static_cast<int>(state & 7) - 3;
      row[3 * x] = static_cast<std::uint8_t>(((x / 31 + y / 47 + seed * 40) & 255) / 2 + 60 + noise);
      row[3 * x + 1] = static_cast<std::uint8_t>(((x / 53 + seed * 17) & 127) + 70 + noise);
      row[3 * x + 2] = static_cast<std::uint8_t>(((y / 29) & 127) + 90 + noise);
    }
  }
  return image;
}

// The capture folder with its catalog table files, as the jobs read them.
struct TCaptureFolder {
  fs::path root = fs::temp_directory_path() / "ravelo-bench-job-stop";
  std::string folder = (root / "Screenshots").string() + "/";
  std::string screensFile = folder + "Screens.dat", extraFile = folder + "Extra.dat";

  TCaptureFolder() {
    fs::remove_all(root);
    fs::create_directories(folder);
    for (int i = 0; i < kCaptures; ++i) SaveBmpFile(BlurredPhoto(i), CaptureFile(i));
    WriteCatalog(folder, kCaptures);
  }
  ~TCaptureFolder() { fs::remove_all(root); }

  std::uintmax_t Bytes() const {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) bytes += entry.file_size();
    return bytes;
  }
  // An empty folder for one run's output.
  std::string Output(const char* name) const {
    const fs::path out = root / name;
    fs::remove_all(out);
    fs::create_directories(out);
    return out.string() + "/";
  }
  std::string CaptureFile(int i) const { return folder + "Capture_" + std::to_string(i) + ".bmp"; }
  // The table files of a catalog of rows selected captures in tableFolder, the capture files
  // taken in turn; a row's capture file may be another row's too.
  void WriteCatalog(const std::string& tableFolder, int rows) const {
    auto screens = CreateScreensTable();
    auto extra = CreateExtraTable();
    CatalogStore store(*screens, *extra);
    CaptureRow row;
    row.Width = kWidth;
    row.Height = kHeight;
    row.Selected = true;
    for (int i = 0; i < rows; ++i) {
      row.ImgIndex = i;
      row.Path = CaptureFile(i % kCaptures);
      store.Append(row);
    }
    screens->SaveToFileViaFormat(tableFolder + "Screens.dat", CreateCatalogFormat().get());
    extra->SaveToFileViaFormat(tableFolder + "Extra.dat", CreateCatalogFormat().get());
  }
};

TCaptureFolder& Captures() {
  static TCaptureFolder captures;
  return captures;
}

// Runs job under the progress window as a starter does, presses Annulla once press says so
// (never when it is empty) and Chiudi once the job has ended; the time from the press, or from
// the start, to the window's close.
double SecondsToTheEnd(std::unique_ptr<TProgressThread> job, const std::function<bool(const TProgressModel&)>& press,
                       bool* pressedAtAll = nullptr) {
  Clock::time_point pressed{};
  std::string lastError;
  QTimer driver;
  driver.setInterval(1);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (!FormVisualProgress) return;
    TFormVisualProgress& window = *FormVisualProgress;
    if (press && pressed == Clock::time_point{} && window.Job() && press(window.Model())) {
      pressed = Clock::now();
      window.BtnAnnulla()->click();
    }
    lastError = window.Model().ErrorText;
    if (!window.Job() && window.Model().ChiudiEnabled) window.BtnChiudi()->click();
  });
  driver.start();
  const Clock::time_point start = Clock::now();
  RunJob(std::move(job), false);
  const Clock::time_point end = Clock::now();
  if (pressedAtAll) *pressedAtAll = pressed != Clock::time_point{};
  if (!lastError.empty()) std::fprintf(stderr, "the job's error line: %s\n", lastError.c_str());
  return std::chrono::duration<double>(end - (press ? pressed : start)).count();
}

// Annulla while the second capture is worked on.
bool AtTheSecondCapture(const TProgressModel& model) {
  return model.Label.rfind("Esportazione immagine 1/", 0) == 0;
}

void ReportStop(benchmark::State& state, double seconds, bool pressed) {
  if (!pressed) state.SkipWithError("the job ended before Annulla");
  state.SetIterationTime(seconds);
}

// The export job writing every capture of the catalog in tableFolder into one PDF file.
std::unique_ptr<TEsportaImmaginiThread> PdfExportJob(const std::string& tableFolder, const std::string& file,
                                                     TFormPdfCanvas& canvas) {
  auto job = std::make_unique<TEsportaImmaginiThread>(tableFolder + "Screens.dat", true, nullptr,
                                                      tableFolder + "Extra.dat");
  job->Extension = "PDF";
  job->SingleFile = file;
  job->SingleFileMode = true;
  job->PdfCanvas = &canvas;
  return job;
}

void LoadShippedTemplate(TFormPdfCanvas& canvas) {
  canvas.LoadReportTemplate(std::string(RAVELO_DATA_DIR) + "/Report/Default.scm");
}

void BM_AnnullaToEndPdfExport(benchmark::State& state) {
  TCaptureFolder& captures = Captures();
  const std::string out = captures.Output("pdf");
  TFormPdfCanvas canvas;
  LoadShippedTemplate(canvas);
  for (auto _ : state) {
    auto job = PdfExportJob(captures.folder, out + "report.pdf", canvas);
    bool pressed = false;
    const double seconds = SecondsToTheEnd(std::move(job), AtTheSecondCapture, &pressed);
    ReportStop(state, seconds, pressed);
  }
}
BENCHMARK(BM_AnnullaToEndPdfExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// ---- the PDF export's peak memory ----

// The argument that makes the program the process of one measured export (the table folder
// and the PDF file follow it) instead of the benchmarks.
constexpr std::string_view kPdfExportProcess = "--pdf-export-process";

// The process's peak resident set (VmHWM) in kB; -1 when the kernel does not tell.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The export of one measured process: the job to its end under the progress window, then its
// seconds and the process's peak resident kB on standard output.
int RunPdfExportProcess(const std::string& tableFolder, const std::string& file) {
  TFormPdfCanvas canvas;
  LoadShippedTemplate(canvas);
  const double seconds = SecondsToTheEnd(PdfExportJob(tableFolder, file, canvas), nullptr);
  std::printf("%f %ld\n", seconds, PeakResidentKb());
  return 0;
}

// Whether the PDF file ends with a pages node of pages kids, which the export writes last.
bool HoldsPages(const std::string& file, int pages) {
  std::ifstream in(file, std::ios::binary);
  if (!in.seekg(0, std::ios::end)) return false;
  const std::streamoff tail = std::min<std::streamoff>(in.tellg(), 64 << 10);
  in.seekg(-tail, std::ios::end);
  std::string end(static_cast<std::size_t>(tail), '\0');
  in.read(end.data(), tail);
  return end.find("/Count " + std::to_string(pages) + "\r\n") != std::string::npos;
}

// The PDF export of a catalog of as many 8000 x 6000 captures as pages, through the export
// job, each run in a process of its own so that the peaks of the page counts do not mix: the
// peak resident memory in MB beside the time of the job. A peak that grows with the pages
// means that pictures of pages already written are still held.
void BM_PdfExportPeakMemory(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  TCaptureFolder& captures = Captures();
  const std::string tables = captures.Output(("pages-" + std::to_string(pages)).c_str());
  captures.WriteCatalog(tables, pages);
  const std::string file = tables + "report.pdf";
  for (auto _ : state) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QString::fromUtf8(kPdfExportProcess), QString::fromStdString(tables), QString::fromStdString(file)});
    double seconds = 0;
    long peakKb = -1;
    const bool ran = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                     process.exitCode() == 0 &&
                     std::sscanf(process.readAllStandardOutput().constData(), "%lf %ld", &seconds, &peakKb) == 2;
    if (!ran || peakKb < 0 || !HoldsPages(file, pages)) {
      state.SkipWithError("the export process failed or wrote no whole PDF file");
      break;
    }
    state.SetIterationTime(seconds);
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  }
  fs::remove_all(tables);
}
BENCHMARK(BM_PdfExportPeakMemory)->ArgName("pages")->Arg(4)->Arg(40)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_AnnullaToEndPngExport(benchmark::State& state) {
  TCaptureFolder& captures = Captures();
  const std::string out = captures.Output("png");
  for (auto _ : state) {
    auto job = std::make_unique<TEsportaImmaginiThread>(captures.screensFile, true, nullptr, captures.extraFile);
    job->Extension = "PNG";
    job->Folder = out;
    job->NameScheme = "Shot [Index]";
    bool pressed = false;
    const double seconds = SecondsToTheEnd(std::move(job), AtTheSecondCapture, &pressed);
    ReportStop(state, seconds, pressed);
  }
}
BENCHMARK(BM_AnnullaToEndPngExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

std::unique_ptr<TZipperThread> ArchiveJob(const std::string& archive) {
  auto job = std::make_unique<TZipperThread>(true);
  job->RootFolder = Captures().folder;
  job->FileSpecs.Add("./");
  job->ArchiveFile = archive;
  job->ArchiveComment = kCatalogArchiveComment;
  job->ZipMode = true;
  return job;
}

// Annulla once a fifth of the archive is packed: within the second capture.
void BM_AnnullaToEndArchive(benchmark::State& state) {
  const std::string out = Captures().Output("archive");
  for (auto _ : state) {
    bool pressed = false;
    const double seconds = SecondsToTheEnd(
        ArchiveJob(out + "catalog.rvl"),
        [](const TProgressModel& model) { return model.Label == "Compressione in corso" && model.Position >= 20; },
        &pressed);
    ReportStop(state, seconds, pressed);
  }
}
BENCHMARK(BM_AnnullaToEndArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void ReportPacking(benchmark::State& state, const std::string& archive) {
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(Captures().Bytes()) / 1e6 * state.iterations(),
                                                  benchmark::Counter::kIsRate);
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
}

// The whole capture folder packed by the archive job, at zlib's default level.
void BM_ArchivePackOurs(benchmark::State& state) {
  const std::string archive = Captures().Output("ours") + "catalog.rvl";
  for (auto _ : state) {
    fs::remove(archive);
    state.SetIterationTime(SecondsToTheEnd(ArchiveJob(archive), nullptr));
  }
  ReportPacking(state, archive);
}
BENCHMARK(BM_ArchivePackOurs)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// The same folder packed by Info-ZIP's zip at the same level.
void BM_ArchivePackZip(benchmark::State& state) {
  const std::string archive = Captures().Output("zip") + "catalog.zip";
  for (auto _ : state) {
    fs::remove(archive);
    const Clock::time_point start = Clock::now();
    QProcess zip;
    zip.setWorkingDirectory(QString::fromStdString(Captures().folder));
    zip.start("zip", {"-q", "-6", "-r", QString::fromStdString(archive), "."});
    if (!zip.waitForFinished(-1) || zip.exitCode() != 0) state.SkipWithError("zip failed");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  ReportPacking(state, archive);
}
BENCHMARK(BM_ArchivePackZip)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace
}  // namespace ravelo

// The progress window wants an application; an offscreen one will do. Its boxes (a language
// file missing beside the benchmark) are answered at once.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ravelo::SetMessageBoxHook([](QWidget*, const std::string&, const std::string&, int) { return ravelo::kIdOk; });
  if (argc == 4 && argv[1] == ravelo::kPdfExportProcess) return ravelo::RunPdfExportProcess(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
