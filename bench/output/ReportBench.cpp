// A PDF report of 100 pages, one 1920 x 1080 screenshot-like picture a page, laid out and
// saved the way the report export does it: one report page, a new image per page, a save
// step after every page; beside it Qt's QPdfWriter drawing the same pictures in the same
// place, each page's picture a new image too.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>

#include "bench/output/Screenshot.h"
#include "output/RpItem.h"

namespace {

const std::vector<QImage>& Pictures() {
  static const std::vector<QImage> pictures = [] {
    std::vector<QImage> made;
    for (int i = 0; i < 4; ++i) made.push_back(ravelo::bench::Screenshot(i));
    return made;
  }();
  return pictures;
}

std::string ReportPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// The file's size and the peak memory of the process so far, then the file removed.
void ReportFile(benchmark::State& state, const std::string& path) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove(path);
}

void BM_HundredPageScreenshotReport(benchmark::State& state) {
  const std::string path = ReportPath("ravelo-bench-report.pdf");
  const std::vector<QImage>& pictures = Pictures();
  for (auto _ : state) {
    ravelo::TRpPage page;
    auto* panel = page.InsertControl(std::make_unique<ravelo::TRpLayoutPanel>());
    panel->SetBounds(32, 32, 532, 400);
    auto* image = panel->InsertControl(std::make_unique<ravelo::TRpImage>());
    image->SetName("Screen_1");
    image->SharedImage = false;
    image->SetBounds(0, 0, 532, 299);
    ravelo::TRpReport report;
    report.SetFileName(path);
    report.SetCompressionMethod(ravelo::TPdfCompressionMethod::cmFlateDecode);
    report.BeginDoc();
    for (int p = 0; p < 100; ++p) {
      image->SetPicture(pictures[static_cast<std::size_t>(p) % pictures.size()]);
      report.Print(page);
      if (p == 0) report.BeginSave();
      report.SaveStep();
    }
    report.EndSave();
  }
  ReportFile(state, path);
}
BENCHMARK(BM_HundredPageScreenshotReport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Qt's writer keeps the pictures lossless, as the report does, when asked to; left to itself
// it stores them as JPEG.
void QPdfWriterReport(benchmark::State& state, bool lossless) {
  const std::string path = ReportPath("ravelo-bench-qpdfwriter.pdf");
  const std::vector<QImage>& pictures = Pictures();
  for (auto _ : state) {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::LosslessImageRendering, lossless);
    for (int p = 0; p < 100; ++p) {
      if (p > 0) writer.newPage();
      // A copy, so that every page's picture is a new image, as in the report.
      painter.drawImage(QRect(32, 32, 532, 299), pictures[static_cast<std::size_t>(p) % pictures.size()].copy());
    }
    painter.end();
  }
  ReportFile(state, path);
}
void BM_HundredPageScreenshotQPdfWriterLossless(benchmark::State& state) { QPdfWriterReport(state, true); }
void BM_HundredPageScreenshotQPdfWriterJpeg(benchmark::State& state) { QPdfWriterReport(state, false); }
BENCHMARK(BM_HundredPageScreenshotQPdfWriterLossless)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_HundredPageScreenshotQPdfWriterJpeg)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
