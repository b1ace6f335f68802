// The thumbnail strip's speed on large catalogs: finding the rows of one page, and the whole
// refresh of the main window's strip (rows located, thumbnails read, row controls made).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "bench/catalog/DataModuleMain.h"
#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/Settings.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

constexpr int kPageRows = 13;

// The data module of the run, made by main after the application and destroyed before it.
TDC& DataModule() { return *DC; }

// 64 x 48 thumbnails for the captures first .. first + count - 1.
void MakeThumbnails(int first, int count) {
  QImage thumbnail(64, 48, QImage::Format_RGB32);
  thumbnail.fill(Qt::darkCyan);
  for (int i = first; i < first + count; ++i) MakeThumbnail(thumbnail, i, false);
}

// A catalog file of the captures first .. first + count - 1, loaded and sorted as at start,
// with the thumbnails of the pages measured.
void MakeCatalog(int first, int count) {
  TDC& dc = DataModule();
  ProgramSettings.DimAnteprime = 64;
  dc.TblScreens->ResetStructure();
  dc.TblExtra->ResetStructure();
  CatalogStore store(*dc.TblScreens);
  const std::string folder = ScreensFolder();
  CaptureRow row;
  row.Width = 1920;
  row.Height = 1080;
  for (int i = first; i < first + count; ++i) {
    row.ImgIndex = i;
    row.Date = 45000.0 + i / 1440.0;
    row.Path = folder + CaptureFileName(i) + ".png";
    store.Append(row);
  }
  dc.SaveCatalog();
  dc.TblScreens->ResetStructure();
  dc.LoadCatalog();
  for (int page : {first, first + (count - kPageRows) / 2, first + count / 2, first + count - kPageRows})
    MakeThumbnails(page, 2 * kPageRows);
}

// The rows of one page: at the top, in the middle and at the end of the catalog.
void BM_StripPageRows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  MakeCatalog(0, n);
  TDC& dc = DataModule();
  const int highest = dc.HighestImageIndex();
  const int first = static_cast<int>(state.range(1)) * (n - kPageRows) / 2;
  for (auto _ : state) benchmark::DoNotOptimize(StripPageIndices(*dc.TblScreens, first, kPageRows, highest));
  state.counters["first"] = first;
}
BENCHMARK(BM_StripPageRows)
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// The worst page: the first 49,000 captures deleted, the strip at the top, so the page starts
// at the first capture that is left; beside it the same page asked for at that capture.
void StripPageOfSparseCatalog(benchmark::State& state, int first) {
  MakeCatalog(49000, 1000);
  TDC& dc = DataModule();
  const int highest = dc.HighestImageIndex();
  for (auto _ : state) benchmark::DoNotOptimize(StripPageIndices(*dc.TblScreens, first, kPageRows, highest));
}
void BM_StripPageAfterDeletedCaptures(benchmark::State& state) { StripPageOfSparseCatalog(state, 0); }
void BM_StripPageAtFirstCapture(benchmark::State& state) { StripPageOfSparseCatalog(state, 49000); }
BENCHMARK(BM_StripPageAfterDeletedCaptures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripPageAtFirstCapture)->Unit(benchmark::kMicrosecond);

// The main window's whole strip refresh of one page (rows, thumbnails read, row controls).
void BM_RefreshCatalogView(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  MakeCatalog(0, n);
  TFormRaveloMain window;
  window.resize(900, 1080);
  window.show();
  QApplication::processEvents();
  window.CatalogView().FirstVisibleIndex = n / 2;
  for (auto _ : state) window.RefreshCatalogView();
  state.counters["rows"] = static_cast<double>(window.CatalogView().StripEntries.size());
}
BENCHMARK(BM_RefreshCatalogView)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Showing a capture of 8000 x 6000 noise kept as PNG: read, drawn over the background colour,
// written to the viewer's work file and shown.
void BM_ShowLargePngCapture(benchmark::State& state) {
  MakeCatalog(0, kPageRows);
  QImage noise(8000, 6000, QImage::Format_RGB32);
  std::uint32_t seed = 12345;
  for (int y = 0; y < noise.height(); ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) line[x] = (seed = seed * 1664525u + 1013904223u);
  }
  const std::string path = ScreensFolder() + CaptureFileName(0) + ".png";
  noise.save(QString::fromStdString(path), "PNG");
  TFormRaveloMain window;
  window.resize(900, 1080);
  window.show();
  QApplication::processEvents();
  for (auto _ : state) benchmark::DoNotOptimize(window.CatalogView().LoadViewerImage(0));
  state.counters["shown"] = window.Picture() != nullptr ? 1 : 0;
}
BENCHMARK(BM_ShowLargePngCapture)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ravelo

int main(int argc, char** argv) { return ravelo::bench::RunWithDataModule(argc, argv, "ravelo-strip"); }
