#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "foundation/DateTime.h"
#include "foundation/IniFile.h"
#include "foundation/Windows1252.h"

namespace {

// Settings are read from the file on every call; this is the cost of one read of a
// settings file of realistic size (40 sections of 12 keys).
void BM_IniReadString(benchmark::State& state) {
  char path[] = "/tmp/ravelo-bench-XXXXXX";
  const int fd = ::mkstemp(path);
  std::string text;
  for (int s = 0; s < 40; ++s) {
    text += "[Section" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 12; ++k) text += "Key" + std::to_string(k) + "=Value " + std::to_string(s * k) + "\r\n";
  }
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
  const ravelo::TIniFile ini(path);
  for (auto _ : state) benchmark::DoNotOptimize(ini.ReadString("Section39", "Key11", ""));
  ::unlink(path);
}
BENCHMARK(BM_IniReadString);

void BM_DecodeWindows1252(benchmark::State& state) {
  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  for (auto _ : state) benchmark::DoNotOptimize(ravelo::DecodeWindows1252(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeWindows1252);

// The date and time texts of a catalog row, as its view and its fields show them.
void BM_RegionalDateTimeText(benchmark::State& state) {
  const ravelo::TDateTime when = ravelo::EncodeDateTime({2013, 5, 7, 14, 5, 9, 42});
  for (auto _ : state) {
    benchmark::DoNotOptimize(ravelo::RegionalDateText(when));
    benchmark::DoNotOptimize(ravelo::RegionalTimeText(when));
  }
}
BENCHMARK(BM_RegionalDateTimeText);

}  // namespace
