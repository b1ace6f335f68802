// The mouse trigger of a capture series: the time from a synthetic click (XTest, as xdotool
// sends it) to the stored shot, with a catalog of 2,000 captures that every shot rewrites; and
// the CPU time of the hook's recording thread while idle and during 10,000 clicks. Runs on the
// X display of $DISPLAY, which must offer the RECORD extension.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "capture/Capturethread.h"
#include "capture/Mousecapture.h"
#include "capture/Screengrabber.h"
#include "capture/Screenpixels.h"
#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "imaging/Rawbmp.h"
#include "platform/X11Display.h"

// Xlib after Qt.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace ravelo {
namespace {

namespace fs = std::filesystem;

constexpr int kCatalogSize = 2000;

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "bench_series";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QGuiApplication(argc, argv);
  }();
  return *app;
}

// A data module over a private folder whose catalog holds kCatalogSize rows.
TDC& Catalog() {
  static std::unique_ptr<TDC> dc = [] {
    std::string folder = (fs::temp_directory_path() / "ravelo-series-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    auto made = std::make_unique<TDC>();
    DC = made.get();
    CatalogStore store(*made->TblScreens);
    CaptureRow row;
    row.Width = 1920;
    row.Height = 1080;
    for (int n = 0; n < kCatalogSize; ++n) {
      row.ImgIndex = n;
      row.Path = ScreensFolder() + CaptureFileName(n) + ".bmp";
      store.Append(row);
    }
    return made;
  }();
  return *dc;
}

// A click as xdotool sends it, with its round trip: the server passes recorded events on when
// it next writes to some client.
void Click(Display* display) {
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
}

void BM_ClickToStoredShot(benchmark::State& state) {
  App();
  Display* display = ravelo::platform::OpenDisplay();
  if (!display) return state.SkipWithError("needs an X display");
  TDC& dc = Catalog();
  TScreenGrabber grabber;
  grabber.Delay = 0;
  int next = kCatalogSize;
  int reserved = kCatalogSize;
  TCaptureThread shots(
      [&] { return reserved++; },
      [&](int index) {
        StoreSeriesCapture(dc.TblScreens.get(), ScreensDatPath(), dc.SaveFormat.get(),
                           TakeAsImage(grabber.CaptureDesktop()), index, false);
        ++next;
      },
      [&](const std::string& reason) { state.SkipWithError(reason.c_str()); });
  shots.Start();
  TMouseCapture mouse([&] { shots.Trigger(); });
  // Clicks in quick succession at one spot are double clicks: both kinds of press count.
  if (!mouse.Install({513, 515, -1}, 10)) return state.SkipWithError("the X server has no RECORD extension");
  for (auto _ : state) {
    const int before = next;
    Click(display);
    QElapsedTimer clock;
    clock.start();
    while (next == before && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (next == before) return state.SkipWithError("no shot came");
  }
  state.counters["catalog rows"] = dc.TblScreens->RecordCount();
  mouse.Uninstall();
  XCloseDisplay(display);
}
BENCHMARK(BM_ClickToStoredShot)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

std::set<std::string> Threads() {
  std::set<std::string> ids;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) ids.insert(entry.path().filename().string());
  return ids;
}

// The user and system CPU time of one thread of this process, in seconds: what RUSAGE_THREAD
// gives inside that thread.
double ThreadCpuSeconds(const std::string& id) {
  std::ifstream stat("/proc/self/task/" + id + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void BM_HookThreadCpu(benchmark::State& state) {
  App();
  Display* display = ravelo::platform::OpenDisplay();
  if (!display) return state.SkipWithError("needs an X display");
  long delivered = 0;
  const auto before = Threads();
  TMouseCapture mouse([&] { ++delivered; });
  if (!mouse.Install({513, 514, 515, -1}, 10)) return state.SkipWithError("the X server has no RECORD extension");
  std::string recorder;
  for (const std::string& id : Threads())
    if (!before.count(id)) recorder = id;
  if (recorder.empty()) return state.SkipWithError("the recording thread was not found");
  for (auto _ : state) {
    const double start = ThreadCpuSeconds(recorder);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double idle = ThreadCpuSeconds(recorder) - start;
    delivered = 0;
    const double clicksStart = ThreadCpuSeconds(recorder);
    for (int i = 0; i < 10000; ++i) {
      Click(display);
      if (i % 100 == 0) QCoreApplication::processEvents();
    }
    XSync(display, False);
    QElapsedTimer clock;
    clock.start();
    while (delivered < 20000 && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.counters["idle 2 s cpu ms"] = idle * 1000;
    state.counters["10000 clicks cpu ms"] = (ThreadCpuSeconds(recorder) - clicksStart) * 1000;
    state.counters["events delivered"] = static_cast<double>(delivered);
  }
  mouse.Uninstall();
  XCloseDisplay(display);
}
BENCHMARK(BM_HookThreadCpu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace ravelo
