// The catalog table's speed: save and load of TblScreens images, Locate on ImgIndex, and the
// memory a loaded row takes against its size in the file.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <memory>
#include <string>

#include "tables/Zormembinarystreamformat.h"
#include "tables/Zormemtable.h"
#include "tests/tables/CatalogTables.h"

namespace ravelo {
namespace {

// A catalog of rows captures would make, sorted on ImgIndex as the program keeps it.
TzorMemTable& Catalog(int rows) {
  // Tables live until the process ends, one per row count, so benchmarks asking for the same count
  // share one. References handed out stay valid because std::map doesn't move its values when
  // other counts are added.
  static std::map<int, std::unique_ptr<TzorMemTable>> tables;
  auto& table = tables[rows];
  if (table) return *table;
  table = test::MakeTblScreens();
  TField* index = table->FieldByName("ImgIndex");
  TField* date = table->FieldByName("Date");
  TField* path = table->FieldByName("Path");
  TField* x = table->FieldByName("CursorX");
  TField* y = table->FieldByName("CursorY");
  TField* id = table->FieldByName("CursorID");
  TField* width = table->FieldByName("Width");
  TField* height = table->FieldByName("Height");
  TField* selected = table->FieldByName("Selected");
  for (int i = 1; i <= rows; ++i) {
    table->Append();
    index->SetAsInteger(i);
    // Rows lie 1/1440 apart, one minute if a whole unit is a day: row 1 is just past 45000 and row
    // 1440 is exactly 45001.
    date->SetAsDateTime(45000.0 + i / 1440.0);
    path->SetAsString("/home/user/.local/share/Ravelo/Screenshots/Capture_" + std::to_string(i) + ".png");
    x->SetAsInteger(i % 1920);
    y->SetAsInteger(i % 1080);
    id->SetAsInteger(0x1000000 + i % 7);
    width->SetAsInteger(1920);
    height->SetAsInteger(1080);
    // Rows 3, 6, 9 and so on are selected; the others keep whatever Append gives the field.
    if (i % 3 == 0) selected->SetAsBoolean(true);
    table->Post();
  }
  table->SortOn("ImgIndex", 0);
  return *table;
}

// The saved bytes of the catalog with this many rows, made on the first request and kept. An empty
// string marks an image not made yet, so the load benchmarks pay for the building before their
// loops start.
const std::string& Image(int rows) {
  static std::map<int, std::string> images;
  std::string& image = images[rows];
  if (image.empty()) {
    TzorBinaryStreamFormat format;
    image = test::SaveImage(Catalog(rows), format);
  }
  return image;
}

void BM_SaveScreens(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  // Fetched ahead of the loop, so filling and sorting the rows is not timed as saving.
  TzorMemTable& table = Catalog(rows);
  TzorBinaryStreamFormat format;
  TMemoryStream stream;
  for (auto _ : state) {
    table.SaveToStreamViaFormat(stream, &format);
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.Size()));
  state.counters["file_bytes"] = static_cast<double>(stream.Size());
}
BENCHMARK(BM_SaveScreens)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Loading as a job does (a fresh table and format), and with the sort the catalog does at start.
void LoadScreens(benchmark::State& state, bool sort) {
  const int rows = static_cast<int>(state.range(0));
  const std::string& image = Image(rows);
  for (auto _ : state) {
    // Table and format are created and destroyed within each iteration, so their setup and the
    // release of the rows count towards the load time.
    TzorMemTable table;
    TzorBinaryStreamFormat format;
    test::LoadImage(table, format, image);
    if (sort) table.SortOn("ImgIndex", 0);
    // A load that loses or adds rows must not pass as a fast one.
    if (table.RecordCount() != rows) state.SkipWithError("row count");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
}

void BM_LoadScreens(benchmark::State& state) { LoadScreens(state, false); }
BENCHMARK(BM_LoadScreens)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadAndSortScreens(benchmark::State& state) { LoadScreens(state, true); }
BENCHMARK(BM_LoadAndSortScreens)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LocateImgIndex(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TzorMemTable& table = Catalog(rows);
  int key = 1;
  for (auto _ : state) {
    // Jumps about the table instead of walking it in order. The remainder plus 1 stays within 1 to
    // rows, the ImgIndex values Catalog assigns, so a miss is an error. With 1000 rows, key 1
    // leads to 920 and then 481. At 100000 rows the product stays below 792 million, which fits an
    // int.
    key = (key * 7919) % rows + 1;
    if (!table.Locate("ImgIndex", key, 0)) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_LocateImgIndex)->Arg(1000)->Arg(10000)->Arg(100000);

// Heap bytes a loaded and sorted row takes, against its bytes in the file.
void BM_MemoryPerRow(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string& image = Image(rows);
  double perRow = 0;
  for (auto _ : state) {
    TMemoryStream stream;
    // Filled before the first heap reading, so that what the stream allocates is not charged to
    // the table.
    stream.SetBytes(image);
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    auto table = std::make_unique<TzorMemTable>();
    TzorBinaryStreamFormat format;
    table->LoadFromStreamViaFormat(stream, &format);
    table->SortOn("ImgIndex", 0);
    // Read while table and format are both alive; the format's own allocations are therefore
    // included, spread over all rows.
    const std::size_t after = mallinfo2().uordblks;
    perRow = static_cast<double>(after - before) / rows;
  }
  state.counters["heap_bytes_per_row"] = perRow;
  state.counters["file_bytes_per_row"] = static_cast<double>(image.size()) / rows;
  // Heap bytes per byte of file: 2 would mean that a loaded row takes twice its saved size.
  state.counters["ratio"] = perRow / (static_cast<double>(image.size()) / rows);
}
// The counters are the result here, not the time, so one pass is enough.
BENCHMARK(BM_MemoryPerRow)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ravelo
