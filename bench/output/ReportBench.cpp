// A PDF report of 100 pages, one 1920 x 1080 screenshot-like picture a page, laid out and
// saved the way the report export does it: one report page, a new image per page, a save
// step after every page.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QImage>
#include <filesystem>

#include "bench/output/Screenshot.h"
#include "output/RpItem.h"

namespace {

void BM_HundredPageScreenshotReport(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "ravelo-bench-report.pdf").string();
  std::vector<QImage> pictures;
  for (int i = 0; i < 4; ++i) pictures.push_back(ravelo::bench::Screenshot(i));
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
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove(path);
}
BENCHMARK(BM_HundredPageScreenshotReport)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
