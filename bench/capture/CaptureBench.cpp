// Full-HD screen captures to the stored catalog file, as BMP and as PNG, in the same run as
// ImageMagick's `import -window root` and `scrot` writing PNG files of the same screen: inside
// this process from the grab on, and through a copy of the built program from its system-wide
// hot key to the stored file, with the default capture delay and with none. Runs on the X
// display of $DISPLAY, whose screen must be 1920 x 1080 (for example
// `Xvfb :39 -screen 0 1920x1080x24 -noreset`). The root window gets a desktop-like picture
// unless RAVELO_BENCH_SCREEN_READY is set: scripts/bench.sh draws a realistic screen itself.
#include <benchmark/benchmark.h>

#include <QImage>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "capture/Screenpixels.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/Settings.h"
#include "imaging/Pngcodec.h"
#include "platform/X11Display.h"

// Xlib after Qt.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

Display* BenchDisplay() {
  static Display* display = ravelo::platform::OpenDisplay();
  return display;
}

// A desktop-like picture on the root window: flat bands with text-like specks. Drawn through
// the connection that stays open for the whole run, so that a server started without
// -noreset does not reset and drop the picture. False when the screen is not 1920 x 1080.
bool PrepareScreen() {
  static const bool ready = [] {
    Display* display = BenchDisplay();
    if (!display) return false;
    const int screen = DefaultScreen(display);
    if (DisplayWidth(display, screen) != kFullHd.width() || DisplayHeight(display, screen) != kFullHd.height() ||
        DefaultDepth(display, screen) != 24)
      return false;
    if (std::getenv("RAVELO_BENCH_SCREEN_READY")) return true;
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
    XSync(display, False);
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

pid_t Spawn(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  return ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : 0;
}

// Runs a program to its end; false when it could not start or failed.
bool Run(std::vector<std::string> argv) {
  const pid_t pid = Spawn(std::move(argv));
  int status = 0;
  return pid && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A copy of the built program's folder in the work folder, made once: the program runs there,
// so that nothing it writes beside itself lands in the build folder.
const std::string& ProgramCopy() {
  static const std::string copy = [] {
    const std::string folder = WorkFolder() + "program/";
    fs::copy(RAVELO_BIN_DIR, folder, fs::copy_options::recursive);
    return folder;
  }();
  return copy;
}

// The built program, running in a private home of its own with the given capture settings
// until the next one starts or the run ends. A delay below 0 leaves the capture delay at its
// default.
class TRunningProgram {
 public:
  TRunningProgram(const std::string& name, const std::string& settings, int delay) : home_(WorkFolder() + name + "/") {
    const std::string config = home_ + "data/Ravelo/Config/Morvanta/";
    fs::create_directories(config);
    std::ofstream ini(config + "Ravelo.ini");
    ini << "[GestioneCattura]\r\n" << settings;
    if (delay >= 0) ini << "DelayCattura=" << delay << "\r\n";
    ini.close();
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ + "data").c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    pid_ = Spawn({ProgramCopy() + "Ravelo"});
    // Up once its main window is there.
    const std::string search =
        "xdotool search --sync --onlyvisible --pid " + std::to_string(pid_) + " --name '^Ravelo' >/dev/null 2>&1";
    started_ = pid_ && std::system(("timeout 30 " + search).c_str()) == 0;
  }
  ~TRunningProgram() {
    if (!pid_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  TRunningProgram(const TRunningProgram&) = delete;
  TRunningProgram& operator=(const TRunningProgram&) = delete;

  bool Started() const { return started_; }
  std::string CaptureFile(int n, const char* extension) const {
    return home_ + "data/Ravelo/Screenshots/Capture_" + std::to_string(n) + extension;
  }
  std::string ScreensDat() const { return home_ + "data/Ravelo/Screenshots/Screens.dat"; }

 private:
  std::string home_;
  pid_t pid_ = 0;
  bool started_ = false;
};

// One program at a time: the two would hold the same hot keys.
TRunningProgram& Program(const std::string& name, const std::string& settings, int delay) {
  static std::unique_ptr<TRunningProgram> running;
  static std::string runningName;
  const std::string key = name + (delay < 0 ? "-default-delay" : "-delay-" + std::to_string(delay));
  if (!running || runningName != key) {
    running.reset();
    running = std::make_unique<TRunningProgram>(key, settings, delay);
    runningName = key;
  }
  return *running;
}

void PressHotKey(KeySym key) {
  Display* display = BenchDisplay();
  const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L), code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
  XFlush(display);
}

ino_t Inode(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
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

using Clock = std::chrono::steady_clock;

// The load average over the last minute, noted beside each figure.
double LoadAverage() {
  double load = -1;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// Presses the hot key and waits up to 10 s for the file; the time it took, or nothing.
std::optional<Clock::duration> HotKeyToFile(KeySym key, const std::string& file) {
  const auto start = Clock::now();
  PressHotKey(key);
  while (!fs::exists(file)) {
    if (Clock::now() - start > std::chrono::seconds(10)) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return Clock::now() - start;
}

// scrot writing the screen to a PNG file at its default quality, the file then flushed to
// disk as ours are: the time from its start to the synced file, or nothing on a failure.
std::optional<Clock::duration> ScrotToSyncedFile() {
  const std::string file = WorkFolder() + "scrot.png";
  const auto start = Clock::now();
  if (!Run({"scrot", "--overwrite", file})) return std::nullopt;
  const int fd = ::open(file.c_str(), O_RDONLY);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) return std::nullopt;
  return Clock::now() - start;
}

// Presses the hot key and times it to the image file (appearing whole, by a rename, after an
// fsync) and on to the catalog entry (the table file replaced); each press is followed by a
// run of scrot, so that both sides meet the same load, the same number of times (peer_ms).
// The program's first capture, which sets up what later ones reuse, is not timed; between
// presses the program has a moment to show the new thumbnail, as between a user's captures.
void TimeHotKey(benchmark::State& state, TRunningProgram& program, KeySym key, const char* extension) {
  int n = 0;
  while (fs::exists(program.CaptureFile(n, extension))) ++n;
  if (n == 0 && !HotKeyToFile(key, program.CaptureFile(n++, extension)))
    return state.SkipWithError("no capture file within 10 s");
  double entryMs = 0, peerMs = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ino_t table = Inode(program.ScreensDat());
    const auto start = Clock::now();
    const auto stored = HotKeyToFile(key, program.CaptureFile(n++, extension));
    if (!stored) return state.SkipWithError("no capture file within 10 s");
    while (Inode(program.ScreensDat()) == table && Clock::now() - start < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    entryMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.SetIterationTime(std::chrono::duration<double>(*stored).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto peer = ScrotToSyncedFile();
    if (!peer) return state.SkipWithError("scrot failed");
    peerMs += std::chrono::duration<double, std::milli>(*peer).count();
  }
  state.counters["to_entry_ms"] = benchmark::Counter(entryMs, benchmark::Counter::kAvgIterations);
  state.counters["peer_ms"] = benchmark::Counter(peerMs, benchmark::Counter::kAvgIterations);
  state.counters["load"] = LoadAverage();
}

// The peers run before the window benchmark puts its window over the screen.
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

// The capture delay of a hot key benchmark: its argument, or the default for -1.
int Delay(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// Delay 0 and the default delay, twelve presses each, timed by TimeHotKey.
void HotKeyRuns(benchmark::internal::Benchmark* runs) {
  runs->ArgName("delay")->Arg(0)->Arg(-1)->Iterations(12)->Unit(benchmark::kMillisecond)->UseManualTime();
}

// Ctrl+F8 to the desktop's "Capture_<n>.bmp", through the program.
void BM_HotKeyToStoredBmp(benchmark::State& state) {
  if (!Ready(state)) return;
  TRunningProgram& program = Program("desktop", "", Delay(state));
  if (!program.Started()) return state.SkipWithError("the program did not start");
  TimeHotKey(state, program, XK_F8, ".bmp");
}
BENCHMARK(BM_HotKeyToStoredBmp)->Apply(HotKeyRuns);

// Ctrl+F9 in the AlphaChannel window mode to "Capture_<n>.png": a 1880 x 1040 foreground
// window with its margin of 20 makes a 1920 x 1080 picture, grabbed over white and over black.
// The window shows the screen as it was beneath it.
void BM_HotKeyToStoredPng(benchmark::State& state) {
  if (!Ready(state)) return;
  TRunningProgram& program = Program("window", "WindowCaptureMode=AlphaChannel\r\n", Delay(state));
  if (!program.Started()) return state.SkipWithError("the program did not start");
  static const Window window = [] {
    Display* display = BenchDisplay();
    const Window root = DefaultRootWindow(display);
    const Window made = XCreateSimpleWindow(display, root, 20, 20, 1880, 1040, 0, 0, 0);
    // The window shows what the screen showed beneath it, windows included, so that it holds
    // what a full-screen grab of the same screen holds.
    const Pixmap content = XCreatePixmap(display, root, 1880, 1040, 24);
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;
    const GC gc = XCreateGC(display, root, GCSubwindowMode, &values);
    XCopyArea(display, root, content, gc, 20, 20, 1880, 1040, 0, 0);
    XFreeGC(display, gc);
    XSetWindowBackgroundPixmap(display, made, content);
    XFreePixmap(display, content);
    XMapRaised(display, made);
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    XChangeProperty(display, root, active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&made), 1);
    XSync(display, False);
    return made;
  }();
  benchmark::DoNotOptimize(window);
  TimeHotKey(state, program, XK_F9, ".png");
}
BENCHMARK(BM_HotKeyToStoredPng)->Apply(HotKeyRuns);

}  // namespace
}  // namespace ravelo
