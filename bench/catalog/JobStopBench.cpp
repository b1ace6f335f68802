// How soon a long job ends once the user stops it: Annulla pressed a given time into an effect
// batch over two 8000 x 6000 captures (one PNG, one BMP), and the time from the press to the end
// of the job's work (its window's Chiudi enabled); and the exit, answered yes a given time into
// the packing of a catalog archive, to the main window's close. Each figure is the press-to-end
// time; the work done before the press is not counted. (Annulla in the exports and the archive:
// bench/output/JobStopBench.cpp.)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/Ravelomain.h"
#include "bench/catalog/DataModuleMain.h"
#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "catalog/Effettibatch.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "catalog/Progressthread.h"
#include "catalog/Visualprogress.h"
#include "catalog/Zipperthread.h"
#include "foundation/AtomicFile.h"
#include "foundation/StringList.h"
#include "imaging/Bmpfile.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An 8000 x 6000 capture: its top rows a photo's grain, the rest one colour.
QImage LargeCapture() {
  QImage picture(8000, 6000, QImage::Format_RGB32);
  picture.fill(QColor(30, 120, 140));
  std::uint32_t seed = 1;
  for (int y = 0; y < 2000; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < 8000; ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = qRgb(int(seed >> 24), int(seed >> 16 & 0xFF), int(seed >> 8 & 0xFF));
    }
  }
  return picture;
}

// Captures 0 (PNG) and 3 (BMP), both selected, their files put back as they were before each run.
class TLargeCaptures {
 public:
  TLargeCaptures() {
    const QImage picture = LargeCapture();
    fs::create_directories(originals_);
    fs::create_directories(ScreensFolder());
    picture.save(QString::fromStdString(originals_ + "Capture_0.png"), "PNG");
    SaveBmpFile(picture, originals_ + "Capture_3.bmp");
    DC->TblScreens->ResetStructure();
    DC->TblExtra->ResetStructure();
    CatalogStore store(*DC->TblScreens);
    CaptureRow row;
    row.Width = 8000;
    row.Height = 6000;
    row.Selected = true;
    for (const int n : {0, 3}) {
      row.ImgIndex = n;
      row.Date = 45000.5 + n;
      row.Path = ScreensFolder() + File(n);
      store.Append(row);
    }
  }
  void PutBack() {
    for (const int n : {0, 3}) {
      for (const char* made : {".BMP", ".PNG"}) fs::remove(ScreensFolder() + "Capture_" + std::to_string(n) + made);
      fs::copy_file(originals_ + File(n), ScreensFolder() + File(n), fs::copy_options::overwrite_existing);
      DC->TblScreens->Locate("ImgIndex", TVariant(n), 0);
      DC->TblScreens->Edit();
      DC->TblScreens->FieldByName("Path")->SetAsString(ScreensFolder() + File(n));
      DC->TblScreens->Post();
    }
    DC->SaveCatalog();
  }

 private:
  static std::string File(int n) { return n == 0 ? "Capture_0.png" : "Capture_3.bmp"; }
  const std::string originals_ = ScreensFolder() + "../originals/";
};

TLargeCaptures& LargeCaptures() {
  static TLargeCaptures captures;
  return captures;
}

// Starts the job that start makes under its progress window, presses Annulla pressAfter into it
// and gives the time from the press to the end of its work; zero when it ended before the press.
template <class Start>
std::chrono::duration<double> AnnullaToEnd(std::chrono::milliseconds pressAfter, Start start) {
  const Clock::time_point begun = Clock::now();
  Clock::time_point pressed{}, ended{};
  QTimer driver;
  driver.setInterval(2);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    TFormVisualProgress* window = FormVisualProgress;
    if (!window) return;
    if (window->Job() && pressed == Clock::time_point{} && Clock::now() - begun >= pressAfter) {
      window->BtnAnnulla()->click();
      pressed = Clock::now();
    }
    if (window->Model().ChiudiEnabled) {
      if (ended == Clock::time_point{}) ended = Clock::now();
      window->BtnChiudi()->click();
    }
  });
  driver.start();
  start();
  if (pressed == Clock::time_point{}) return {};
  return ended - pressed;
}

void ReportPressToEnd(benchmark::State& state, std::chrono::duration<double> taken) {
  if (taken.count() == 0) state.SkipWithError("the job ended before Annulla");
  state.SetIterationTime(taken.count());
}

void RunEffect(benchmark::State& state, const char* effect) {
  TLargeCaptures& captures = LargeCaptures();
  for (auto _ : state) {
    state.PauseTiming();
    captures.PutBack();
    state.ResumeTiming();
    TStringList written;
    auto job = std::make_unique<TEffettiBatchThread>(ScreensDatPath(), true, &written, ExtraDatPath());
    job->EffectName = effect;
    job->Amount = 40;
    job->InPlace = true;
    ReportPressToEnd(state, AnnullaToEnd(std::chrono::milliseconds(state.range(0)),
                                         [&job] { RunJob(std::move(job), false); }));
  }
}

// Annulla into a Gaussian blur of radius 40 written as BMP, at ms into the batch.
void BM_AnnullaEffectBatchBlur(benchmark::State& state) { RunEffect(state, "GaussianBlur"); }
BENCHMARK(BM_AnnullaEffectBatchBlur)->ArgName("ms")->Arg(150)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(3);

// Annulla into torn edges written as PNG.
void BM_AnnullaEffectBatchPng(benchmark::State& state) { RunEffect(state, "Fracture"); }
BENCHMARK(BM_AnnullaEffectBatchPng)->ArgName("ms")->Arg(150)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(3);

// Four files of 48 MB that do not compress beside the catalog, to be packed into an archive;
// removed again when it goes.
class TNoise {
 public:
  TNoise() {
    std::mt19937_64 random(7);
    std::string noise(std::size_t{48} << 20, '\0');
    for (int n = 0; n < 4; ++n) {
      for (std::size_t i = 0; i + 8 <= noise.size(); i += 8) {
        const std::uint64_t value = random();
        std::memcpy(&noise[i], &value, 8);
      }
      WriteFileAtomically(File(n), noise);
    }
  }
  ~TNoise() {
    for (int n = 0; n < 4; ++n) fs::remove(File(n));
  }

 private:
  static std::string File(int n) { return ScreensFolder() + "Noise_" + std::to_string(n) + ".bmp"; }
};

const std::string& ArchiveFile() {
  static const std::string archive = ScreensFolder() + "../catalog.rvl";
  return archive;
}

// "Esci dal programma", answered yes, ms into the packing: from the exit to the main window's close.
void BM_ExitDuringArchive(benchmark::State& state) {
  const TNoise noise;
  SetMessageBoxHook([](QWidget*, const std::string&, const std::string&, int) { return kIdYes; });
  for (auto _ : state) {
    TFormRaveloMain window;
    FormRaveloMain = &window;
    window.show();
    QApplication::processEvents();
    const Clock::time_point begun = Clock::now();
    Clock::time_point exited{}, ended{};
    QEventLoop program;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (exited != Clock::time_point{}) {
        if (window.isVisible()) return;
        ended = Clock::now();
        program.quit();
      } else if (FormVisualProgress && FormVisualProgress->Job() &&
                 Clock::now() - begun >= std::chrono::milliseconds(state.range(0))) {
        window.RequestExit();
        exited = Clock::now();
      }
    });
    driver.start(2);
    QTimer::singleShot(0, [] { SaveCatalogArchive(ArchiveFile()); });
    program.exec();
    FormRaveloMain = nullptr;
    state.SetIterationTime(std::chrono::duration<double>(ended - exited).count());
  }
  SetMessageBoxHook([](QWidget*, const std::string&, const std::string&, int) { return kIdOk; });
}
BENCHMARK(BM_ExitDuringArchive)->ArgName("ms")->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(3);

}  // namespace
}  // namespace ravelo

int main(int argc, char** argv) { return ravelo::bench::RunWithDataModule(argc, argv, "ravelo-jobstop"); }
