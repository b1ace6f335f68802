// Whole-page capture of the band page 15,000 and 40,000 CSS pixels high (the argument) in a view
// of 1600 x 939, handed back to a receiver in this process: the time, and the peak memory of the
// companion and of the web engine's processes. Needs an X display.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/HandBack.h"
#include "tests/webcapture/PageServer.h"
#include "ui/Support/Supportmsg.h"
#include "webcapture/Quembimain.h"

namespace ravelo {
namespace {

template <class Sender, class Signal, class Start>
bool WaitFor(Sender* sender, Signal signal, Start start) {
  QEventLoop loop;
  bool seen = false;
  QObject::connect(sender, signal, &loop, [&] {
    seen = true;
    loop.quit();
  });
  QTimer::singleShot(300000, &loop, &QEventLoop::quit);
  start();
  if (!seen) loop.exec();
  return seen;
}

// A field of /proc/<pid>/status in kB.
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return 0;
}

pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // A process that ended meanwhile has no stat to read.
  const std::size_t name = text.rfind(')');
  if (name == std::string::npos || name + 2 > text.size()) return 0;
  std::istringstream rest(text.substr(name + 2));
  char state = 0;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// The summed peak resident memory of every process below this one: the web engine's.
long DescendantsPeakKb() {
  long total = 0;
  DIR* proc = ::opendir("/proc");
  while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    for (pid_t up = ParentOf(pid); up > 1; up = ParentOf(up))
      if (up == ::getpid()) {
        total += StatusKb(pid, "VmHWM");
        break;
      }
  }
  if (proc) ::closedir(proc);
  return total;
}

void BM_WholePageCapture(benchmark::State& state) {
  test::PageServer server(RAVELO_PAGES_DIR);
  const auto receiver = platform::CreateX11HandBackReceiver(
      [](const platform::HandBackId& file) { platform::RemoveHandBackFile(file.Number); });
  if (!server.Running() || !receiver->Window()) {
    state.SkipWithError("needs python3 and an X display");
    return;
  }
  // A box (a cut page, a failed write) is answered at once.
  SetMessageBoxHook([](QWidget*, const std::string&, const std::string&, int) { return kIdOk; });
  TFormQuembiMain form(ParseQuembiArgs({"English", std::to_string(receiver->Window())}));
  form.show();
  const QSize frame = form.size() - form.WebBrowser->size();
  form.resize(QSize(1600, 939) + frame);
  QEventLoop settle;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &settle, [&] {
    if (form.WebBrowser->size() == QSize(1600, 939)) settle.quit();
  });
  poll.start(10);
  QTimer::singleShot(10000, &settle, &QEventLoop::quit);
  settle.exec();
  if (form.WebBrowser->size() != QSize(1600, 939)) {
    state.SkipWithError("the view did not take the size 1600 x 939");
    return;
  }
  form.EditS_URL->setEditText(server.Url(QStringLiteral("bands.html?h=%1").arg(state.range(0))));
  WaitFor(form.WebBrowser, &QWebEngineView::loadFinished, [&] { form.NavigateToTypedUrl(); });
  for (auto _ : state) WaitFor(&form, &TFormQuembiMain::CaptureDone, [&] { form.CapturePage(); });
  SetMessageBoxHook({});
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const double companion = usage.ru_maxrss / 1024.0;
  const double engine = DescendantsPeakKb() / 1024.0;
  state.counters["companion_peak_MB"] = companion;
  state.counters["web_engine_peak_MB"] = engine;
  state.counters["all_peak_MB"] = companion + engine;
}
BENCHMARK(BM_WholePageCapture)->Arg(15000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ravelo

int main(int argc, char** argv) {
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
