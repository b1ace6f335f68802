// Full-HD screen captures from the grab to the stored catalog file, as BMP and as PNG, in the
// same run as ImageMagick's `import -window root` and `scrot` writing PNG files of the same
// screen. Runs on the X display of $DISPLAY, whose screen must be 1920 x 1080 (for example
// `Xvfb :39 -screen 0 1920x1080x24`).
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "capture/Screenpixels.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/Settings.h"
#include "imaging/Pngcodec.h"

// Xlib after Qt.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace ravelo {
namespace {

namespace fs = std::filesystem;

const QRect kFullHd(0, 0, 1920, 1080);

// A private folder for the run: the user data of the data module and the peers' files.
const std::string& WorkFolder() {
  // Never destroyed, so that the removal at exit can still read it.
  static const std::string* folder = [] {
    std::string made = (fs::temp_directory_path() / "ravelo-capture-bench-XXXXXX").string();
    if (!::mkdtemp(made.data())) std::abort();
    auto* kept = new std::string(made + "/");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(WorkFolder(), ec);
    });
    return kept;
  }();
  return *folder;
}

// A desktop-like picture on the root window: flat bands with text-like specks. False when the
// screen is not 1920 x 1080.
bool PrepareScreen() {
  static const bool ready = [] {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const int screen = DefaultScreen(display);
    if (DisplayWidth(display, screen) != kFullHd.width() || DisplayHeight(display, screen) != kFullHd.height() ||
        DefaultDepth(display, screen) != 24) {
      XCloseDisplay(display);
      return false;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kFullHd.width()) * kFullHd.height());
    for (int y = 0; y < kFullHd.height(); ++y)
      for (int x = 0; x < kFullHd.width(); ++x)
        pixels[static_cast<std::size_t>(y) * kFullHd.width() + x] =
            ((x * 7 + y * 13) % 97 < 5) ? 0x141414u : (0xC8D2E6u + ((y / 40) % 8) * 0x010203u - (x / 240) * 0x030000u);
    const Window root = DefaultRootWindow(display);
    const Pixmap pixmap = XCreatePixmap(display, root, kFullHd.width(), kFullHd.height(), 24);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), kFullHd.width(), kFullHd.height(), 32, 0);
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, kFullHd.width(), kFullHd.height());
    XFreeGC(display, gc);
    image->data = nullptr;
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XFreePixmap(display, pixmap);
    XClearWindow(display, root);
    XCloseDisplay(display);
    return true;
  }();
  return ready;
}

// The data module over the work folder, made once for the run.
TDC& DataModule() {
  static std::unique_ptr<TDC> dc = [] {
    ::setenv("XDG_DATA_HOME", (WorkFolder() + "data").c_str(), 1);
    auto made = std::make_unique<TDC>();
    DC = made.get();
    return made;
  }();
  return *dc;
}

// Runs a program to its end; false when it could not start or failed.
bool Run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Ready(benchmark::State& state) {
  if (PrepareScreen()) return true;
  state.SkipWithError("needs an X display whose screen is 1920 x 1080 at depth 24");
  return false;
}

void BM_GrabFullHd(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(GrabScreenBitmap(kFullHd));
}
BENCHMARK(BM_GrabFullHd)->Unit(benchmark::kMillisecond)->UseRealTime();

// The desktop command's work after the hot key: the grab, then StoreCapture (image file,
// thumbnail, row and table file).
void BM_DesktopToStoredBmp(benchmark::State& state) {
  if (!Ready(state)) return;
  TDC& dc = DataModule();
  int n = 1000;
  for (auto _ : state)
    StoreCapture(dc.TblScreens.get(), ScreensDatPath(), dc.SaveFormat.get(), TakeAsImage(GrabScreenBitmap(kFullHd)),
                 ++n, false, true, 0, 0);
}
BENCHMARK(BM_DesktopToStoredBmp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same stored as a PNG picture (StoreCapturePng, the store of the alpha window mode).
void BM_DesktopToStoredPng(benchmark::State& state) {
  if (!Ready(state)) return;
  TDC& dc = DataModule();
  int n = 2000;
  for (auto _ : state) {
    auto png = std::make_unique<TPngPicture>();
    png->AssignHandle(TakeAsImage(GrabScreenBitmap(kFullHd)));
    StoreCapturePng(dc.TblScreens.get(), ScreensDatPath(), dc.SaveFormat.get(), std::move(png), ++n, false, true, 0, 0);
  }
}
BENCHMARK(BM_DesktopToStoredPng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportRootPng(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state)
    if (!Run({"import", "-window", "root", WorkFolder() + "import.png"})) state.SkipWithError("import failed");
}
BENCHMARK(BM_ImportRootPng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrotPng(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state)
    if (!Run({"scrot", "--overwrite", WorkFolder() + "scrot.png"})) state.SkipWithError("scrot failed");
}
BENCHMARK(BM_ScrotPng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ravelo
