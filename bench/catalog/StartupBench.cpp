// The program's start with catalogs of 0 to 100,000 captures: from the start of the process to
// its main window on screen, and the start's clean-up of what interrupted writes left, which
// visits the user data folder and the capture folder with a file per capture and thumbnail.
// The start needs an X display (DISPLAY); without one it is skipped.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "catalog/Capturerepair.h"
#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "platform/X11Display.h"

// Last: Xlib's macros clash with names of the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// A private home whose user data folder is the program's own ("<home>/data/Ravelo/").
const std::string& Home() {
  static const std::string home = [] {
    std::string folder = (fs::temp_directory_path() / "ravelo-startup-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("HOME", folder.c_str(), 1);
    // The single-instance guard lives there: another Ravelo of the user does not count.
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(std::getenv("HOME"), ec);
    });
    return folder + "/";
  }();
  return home;
}

std::string CaptureFolder() { return Home() + "data/Ravelo/Screenshots/"; }

// Writes a catalog of n captures as the program leaves it: both table files, and a capture
// file and a thumbnail for each (empty files: the start reads none of them but the first
// page's thumbnails, which are real).
void WriteCatalog(int n) {
  static int written = -1;
  if (written == n) return;
  const std::string folder = CaptureFolder();
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder + "Thumbs");
  fs::create_directories(Home() + "data/Ravelo/Config/Morvanta");
  const int settings = ::open((Home() + "data/Ravelo/Config/Morvanta/Ravelo.ini").c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string ini = "[Interfaccia]\r\nDimAnteprime=64\r\nCheckVersion=False\r\nLingua=Italiano\r\n";
  if (settings < 0 || ::write(settings, ini.data(), ini.size()) != static_cast<ssize_t>(ini.size())) std::abort();
  ::close(settings);

  static std::unique_ptr<TDC> dc = [] {
    auto made = std::make_unique<TDC>();
    DC = made.get();
    return made;
  }();
  ProgramSettings.DirectoryCattura = folder;
  ProgramSettings.DimAnteprime = 64;
  dc->TblScreens->ResetStructure();
  dc->TblExtra->ResetStructure();
  CatalogStore store(*dc->TblScreens, *dc->TblExtra);
  CaptureRow row;
  row.Width = 1920;
  row.Height = 1080;
  QImage thumbnail(64, 36, QImage::Format_RGB32);
  thumbnail.fill(QColor(120, 160, 200));
  for (int i = 0; i < n; ++i) {
    const std::string path = folder + CaptureFileName(i) + ".png";
    row.ImgIndex = i;
    row.Date = 45000.0 + i / 1440.0;
    row.Path = path;
    store.Append(row);
    if (i % 4 == 0) {
      row.Keys = "progetto " + std::to_string(i % 50);
      store.AppendMetadata(row);
    }
    ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0600));
    if (i < 16)
      thumbnail.save(QString::fromStdString(ThumbnailFileName(i)), "BMP");
    else
      ::close(::open(ThumbnailFileName(i).c_str(), O_WRONLY | O_CREAT, 0600));
  }
  dc->SaveCatalog();
  // The files just written go to disk now, not while the program starts: a user's catalog was
  // written long before.
  ::sync();
  written = n;
}

// The start's clean-up over that catalog (it runs beside the shown window).
void BM_StartupLeftoverScan(benchmark::State& state) {
  WriteCatalog(static_cast<int>(state.range(0)));
  SetUserDataDir(Home() + "data/Ravelo/");
  for (auto _ : state) RemoveInterruptedWrites();
  state.counters["captures"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StartupLeftoverScan)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The start's repair of interrupted stores over that catalog, in its two parts: the capture
// folder listed, on a thread of its own while the tables are read, and the files matched with
// the rows, on the reading thread once they are in (nothing to take in).
void BM_StartupCaptureListing(benchmark::State& state) {
  WriteCatalog(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ListCaptureFiles(CaptureFolder()));
  state.counters["captures"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StartupCaptureListing)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartupCaptureMatching(benchmark::State& state) {
  WriteCatalog(static_cast<int>(state.range(0)));
  const std::vector<TCaptureFile> files = ListCaptureFiles(CaptureFolder());
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TCaptureFile> listed = files;  // the start hands its list over
    state.ResumeTiming();
    if (!RepairInterruptedStores(*DC->TblScreens, ScreensDatPath(), DC->SaveFormat.get(), std::move(listed))
             .Adopted.empty())
      state.SkipWithError("a capture was taken in");
  }
  state.counters["captures"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StartupCaptureMatching)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The title of a window, empty when it has none.
std::string WindowName(Display* display, Window window) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(display, window, &name) && name) text = name;
  if (name) XFree(name);
  return text;
}

// From the start of the program to the mapping of its main window; the program is then
// killed (a killed instance leaves nothing that stops the next start).
void BM_StartToShownWindow(benchmark::State& state) {
  Display* display = ravelo::platform::OpenDisplay();
  if (!display) {
    state.SkipWithError(("no X display: " + std::string(std::strerror(errno))).c_str());
    return;
  }
  WriteCatalog(static_cast<int>(state.range(0)));
  const std::string program = std::string(RAVELO_BIN_DIR) + "/Ravelo";
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  for (auto _ : state) {
    XSync(display, True);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    const auto deadline = started + std::chrono::seconds(60);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
      while (!shown && XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        shown = event.type == MapNotify && WindowName(display, event.xmap.window) == "Ravelo 1.5.8";
      }
      if (!shown) ::usleep(500);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!shown) {
      state.SkipWithError("no main window within a minute");
      break;
    }
  }
  XCloseDisplay(display);
  state.counters["captures"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StartToShownWindow)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ravelo
