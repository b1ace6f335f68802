// The catalog's speed as the program meets it: opening a catalog at start (both table files
// loaded and sorted, then the entries of the first strip page made with their thumbnails),
// storing one full-HD capture, split into its steps, and ticking a capture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// Rows of the first strip page: a 1024-pixel strip of 64-pixel rows.
constexpr int kPageRows = 13;

// The data module over a private user data folder, made once for the run.
TDC& DataModule() {
  static const std::string home = [] {
    std::string folder = (fs::temp_directory_path() / "ravelo-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(std::getenv("XDG_DATA_HOME"), ec);
    });
    return folder;
  }();
  static std::unique_ptr<TDC> dc = [] {
    auto made = std::make_unique<TDC>();
    DC = made.get();
    ProgramSettings.DimAnteprime = 64;
    return made;
  }();
  return *dc;
}

// A screenshot-like 1920 x 1080 picture: bands of colour with text-like noise.
QImage Screenshot() {
  QImage image(1920, 1080, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      line[x] = ((x * 7 + y * 13) % 97 < 5) ? qRgb(20, 20, 20) : qRgb(200 + y % 40, 210, 230 - x % 50);
  }
  return image;
}

// Writes a catalog of n captures (each with a metadata row) to the capture folder, and the
// thumbnails of the first page.
void WriteCatalog(int n) {
  static int written = -1;
  TDC& dc = DataModule();
  if (written == n) return;
  dc.TblScreens->ResetStructure();
  dc.TblExtra->ResetStructure();
  CatalogStore store(*dc.TblScreens, *dc.TblExtra);
  const std::string folder = ScreensFolder();
  for (int i = 0; i < n; ++i) {
    CaptureRow row;
    row.ImgIndex = i;
    row.Date = 45000.0 + i / 1440.0;
    row.Path = folder + CaptureFileName(i) + ".png";
    row.CursorX = i % 1920;
    row.CursorY = i % 1080;
    row.CursorID = 65539;
    row.Width = 1920;
    row.Height = 1080;
    row.Selected = i % 3 == 0;
    row.Keys = "progetto,cliente " + std::to_string(i % 50);
    row.Title = "Schermata " + std::to_string(i);
    store.Append(row);
    store.AppendMetadata(row);
  }
  dc.SaveCatalog();
  const QImage picture = Screenshot();
  for (int i = 0; i < kPageRows; ++i) MakeThumbnail(picture, i, true);
  written = n;
}

// Start-up: both tables loaded from their files and sorted, then the first page's entries.
void BM_OpenCatalog(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  WriteCatalog(n);
  TDC& dc = DataModule();
  for (auto _ : state) {
    dc.TblScreens->ResetStructure();
    dc.TblExtra->ResetStructure();
    if (!dc.LoadCatalog()) state.SkipWithError("load failed");
    const int highest = dc.HighestImageIndex();
    std::vector<std::unique_ptr<TScreenshot>> page;
    for (const TStripRow& row : StripPageIndices(*dc.TblScreens, 0, kPageRows, highest))
      page.push_back(std::make_unique<TScreenshot>(row.ImgIndex, ThumbnailFileName(row.ImgIndex), row.Date, row.Selected));
    benchmark::DoNotOptimize(page.data());
  }
  state.SetComplexityN(n);
  state.counters["rows_loaded"] = dc.TblScreens->RecordCount() + dc.TblExtra->RecordCount();
}
BENCHMARK(BM_OpenCatalog)->Arg(1000)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The steps of StoreCapture for one 1920 x 1080 capture, in a catalog of 1,000 captures.
void BM_StoreCaptureImageFile(benchmark::State& state) {
  DataModule();
  const QImage picture = Screenshot();
  const std::string path = ScreensFolder() + "Capture_bench.bmp";
  for (auto _ : state) SaveCaptureFile(picture, path);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_StoreCaptureImageFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreCaptureThumbnail(benchmark::State& state) {
  DataModule();
  ProgramSettings.PreviewStrategy = static_cast<int>(state.range(0));
  const QImage picture = Screenshot();
  for (auto _ : state) MakeThumbnail(picture, 999999, true);
  ProgramSettings.PreviewStrategy = 0;
}
BENCHMARK(BM_StoreCaptureThumbnail)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreCaptureTableSave(benchmark::State& state) {
  WriteCatalog(1000);
  TDC& dc = DataModule();
  dc.TblScreens->ResetStructure();
  dc.LoadCatalog();
  const TCursorRecord cursor;
  for (auto _ : state) {
    AppendScreensRow(*dc.TblScreens, ScreensDatPath(), dc.SaveFormat.get(), ScreensFolder() + "Capture_1000.bmp", 1000,
                     cursor, 1920, 1080);
    state.PauseTiming();
    CatalogStore store(*dc.TblScreens);
    if (store.Locate(1000)) store.Delete();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StoreCaptureTableSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreCaptureWhole(benchmark::State& state) {
  WriteCatalog(1000);
  TDC& dc = DataModule();
  dc.TblScreens->ResetStructure();
  dc.LoadCatalog();
  const QImage picture = Screenshot();
  for (auto _ : state) {
    const int n =
        StoreCapture(dc.TblScreens.get(), ScreensDatPath(), dc.SaveFormat.get(), picture, 1000, false, true, 0, 0);
    state.PauseTiming();
    // The same index again next time: a store never writes over the file of an earlier one.
    CatalogStore store(*dc.TblScreens);
    if (store.Locate(n)) store.Delete();
    fs::remove(ScreensFolder() + CaptureFileName(n) + ".bmp");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StoreCaptureWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

// One tick of a capture's check box in a catalog of n captures, as the strip makes it: the line
// into the catalog's journal, flushed to the disk, then the row; beside it, what writing the
// table whole for each tick would cost.
TDC& OpenedCatalog(int n) {
  WriteCatalog(n);
  TDC& dc = DataModule();
  dc.TblScreens->ResetStructure();
  dc.TblExtra->ResetStructure();
  dc.LoadCatalog();
  return dc;
}

void BM_TickIntoTheJournal(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TDC& dc = OpenedCatalog(n);
  TCatalogJournal journal = dc.Journal();
  int tick = 0;
  for (auto _ : state) {
    const int index = (tick * 7919) % n;
    const bool value = ++tick % 2 == 0;
    journal.Selected(index, value);
    SetImageSelected(*dc.TblScreens, index, value);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_TickIntoTheJournal)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TickSavingTheTableWhole(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TDC& dc = OpenedCatalog(n);
  int tick = 0;
  for (auto _ : state) {
    const int index = (tick * 7919) % n;
    SetImageSelected(*dc.TblScreens, index, ++tick % 2 == 0);
    dc.SaveScreensTable();
  }
}
BENCHMARK(BM_TickSavingTheTableWhole)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ravelo
