// The export paths against the tools people use for the same job, on the same capture files
// (1920 x 1080 screenshot-like BMP captures): 200 captures exported to PNG at zlib level 9
// against ImageMagick's mogrify at quality 95 (level 9 too), and 100 captures into one PDF
// report against img2pdf. Each reports the bytes written and the cores it kept busy.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QGuiApplication>
#include <QProcess>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/output/Screenshot.h"
#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "imaging/Bmpfile.h"
#include "output/Esportaimmaginithread.h"
#include "output/Funzioniesportazione.h"
#include "output/Pdfcanvas.h"
#include "tables/Fields.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

constexpr int kPngCaptures = 200;
constexpr int kPdfCaptures = 100;

// The capture files and a catalog table naming them, as the export job's private copies.
struct TCaptures {
  fs::path folder = fs::temp_directory_path() / "ravelo-bench-export";
  std::vector<std::string> files;
  std::unique_ptr<TCatalogTable> screens = CreateScreensTable();
  std::unique_ptr<TCatalogTable> extra = CreateExtraTable();

  TCaptures() {
    fs::remove_all(folder);
    fs::create_directories(folder / "captures");
    CatalogStore store(*screens, *extra);
    CaptureRow row;
    row.Width = 1920;
    row.Height = 1080;
    row.Selected = true;
    for (int i = 0; i < kPngCaptures; ++i) {
      files.push_back((folder / "captures" / ("Capture_" + std::to_string(i) + ".bmp")).string());
      SaveBmpFile(bench::Screenshot(i), files.back());
      row.ImgIndex = i;
      row.Path = files.back();
      store.Append(row);
    }
    row.ImgIndex = 0;
    row.Title = "Benchmark";
    store.AppendMetadata(row);
  }
  ~TCaptures() { fs::remove_all(folder); }

  // An empty folder for one run's output.
  std::string Output(const char* name) const {
    const fs::path out = folder / name;
    fs::remove_all(out);
    fs::create_directories(out);
    return out.string() + "/";
  }
};

TCaptures& Captures() {
  static TCaptures captures;
  return captures;
}

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::uintmax_t FolderBytes(const std::string& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(folder)) bytes += entry.file_size();
  return bytes;
}

// Times body; reports the bytes written into folder and the cores kept busy (CPU time of this
// process or of its children, who, over the wall time).
template <class Body>
void Measure(benchmark::State& state, int who, const std::string& folder, Body body) {
  for (auto _ : state) {
    const double cpu = CpuSeconds(who);
    const auto start = std::chrono::steady_clock::now();
    body();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    state.counters["cores"] = (CpuSeconds(who) - cpu) / wall.count();
  }
  state.counters["file_MB"] = static_cast<double>(FolderBytes(folder)) / 1e6;
}

// Runs program with arguments; false when it could not run or failed.
bool Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList FileArguments(int count) {
  QStringList files;
  for (int i = 0; i < count; ++i) files << QString::fromStdString(Captures().files[static_cast<std::size_t>(i)]);
  return files;
}

// What the export job does for each selected capture when exporting PNG without keeping alpha.
void BM_ExportPngOurs(benchmark::State& state) {
  TCaptures& captures = Captures();
  const std::string out = captures.Output("ours-png");
  TCatalogTable& screens = *captures.screens;
  CatalogStore store(screens);
  Measure(state, RUSAGE_SELF, out, [&] {
    int n = 0;
    for (store.First(); !store.AtEnd() && n < kPngCaptures; store.Next(), ++n) {
      const TWorkFile prepared = PrepareImageForExport(store.Path(), screens, false, false);
      ConvertExportFile(prepared.Path(), out + "Shot " + std::to_string(n) + ".PNG", "PNG", false);
    }
  });
}
BENCHMARK(BM_ExportPngOurs)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ExportPngMogrify(benchmark::State& state) {
  const std::string out = Captures().Output("mogrify-png");
  Measure(state, RUSAGE_CHILDREN, out, [&] {
    if (!Run("mogrify", QStringList{"-path", QString::fromStdString(out), "-format", "png", "-quality", "95"} +
                            FileArguments(kPngCaptures)))
      state.SkipWithError("mogrify failed");
  });
}
BENCHMARK(BM_ExportPngMogrify)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The one-document PDF export with the shipped template: a page per capture, saved page by page.
void BM_ExportPdfOurs(benchmark::State& state) {
  TCaptures& captures = Captures();
  const std::string out = captures.Output("ours-pdf");
  TCatalogTable& screens = *captures.screens;
  TCatalogTable& extra = *captures.extra;
  Measure(state, RUSAGE_SELF, out, [&] {
    TFormPdfCanvas canvas;
    canvas.LoadReportTemplate(std::string(RAVELO_DATA_DIR) + "/Report/Default.scm");
    canvas.BeginReport(out + "report.pdf", true, 1920, 1080);
    int n = 0;
    for (screens.First(); !screens.Eof() && n < kPdfCaptures; screens.Next(), ++n)
      canvas.RenderReportPage(screens, extra, false);
    canvas.EndReport();
  });
}
BENCHMARK(BM_ExportPdfOurs)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ExportPdfImg2pdf(benchmark::State& state) {
  const std::string out = Captures().Output("img2pdf");
  Measure(state, RUSAGE_CHILDREN, out, [&] {
    if (!Run("img2pdf", QStringList{"-o", QString::fromStdString(out + "report.pdf")} + FileArguments(kPdfCaptures)))
      state.SkipWithError("img2pdf failed");
  });
}
BENCHMARK(BM_ExportPdfImg2pdf)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace ravelo

// The report's fonts want an application; an offscreen one will do.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
