// The program that the catalog's kill tests kill: the main window over the catalog of a capture
// folder, started as the program starts it, then driven through the handlers that the user's
// clicks reach. Once its gestures are made it says so on its standard output and waits to be
// killed.
//
//   catalog_kill_helper <capture folder> <gesture>...
//
// Gestures: "all" (the check-all button), "tick:<n>" (capture n's check box), "delete" (the red
// X, answered yes), "batch:<k>" (Invert in place over the checked captures, answered yes; the
// helper stops once k captures have their new file), "full:<k>" (the disk fills up: the catalog's
// journal may grow by k more bytes only), "room" (room is made again). Every question asked,
// and every error shown, is printed as
// "asked: <text>", then "done" (or "stopped" inside a batch).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "app/CatalogViewController.h"
#include "app/ImageEditController.h"
#include "app/Ravelomain.h"
#include "catalog/CatalogJournal.h"
#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "catalog/Selectablepaintbox.h"
#include "controls/FlatPanel.h"
#include "foundation/Settings.h"
#include "ui/Support/Supportmsg.h"

namespace {

using namespace ravelo;

[[noreturn]] void Stop(const char* word) {
  std::printf("%s\n", word);
  std::fflush(stdout);
  for (;;) ::pause();
}

void Tick(TFormRaveloMain& window, int n) {
  window.CatalogView().ShowCatalogImage(n);  // the strip scrolled to it, as the user scrolls
  auto* row = window.findChild<TFlatPanel*>(QStringLiteral("PnlPreview_%1").arg(n));
  if (!row) {
    std::printf("no row %d\n", n);
    std::exit(3);
  }
  window.CatalogView().CheckBoxClick(row->findChild<TSelectablePaintBox*>());
}

// Files may grow up to limit bytes; a write past it fails as on a full disk.
void FileSizeLimit(rlim_t limit) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit fsize{limit, RLIM_INFINITY};
  if (::setrlimit(RLIMIT_FSIZE, &fsize) != 0) {
    std::perror("setrlimit");
    std::exit(3);
  }
}

// Stops the helper from inside the batch's window once k of its new files are in the catalog
// (the batch writes each file on its worker, then gives it its capture on this thread).
void StopAfter(int k) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [k] {
    int recorded = 0;
    CatalogStore store = CatalogStore::Live();
    for (store.First(); !store.AtEnd(); store.Next())
      if (std::filesystem::path(store.Path()).extension() == ".BMP") ++recorded;
    if (recorded >= k) Stop("stopped");
  });
  timer->start(5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <capture folder> <gesture>...\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  auto dc = std::make_unique<TDC>();
  DC = dc.get();
  ProgramSettings.DirectoryCattura = argv[1];
  ProgramSettings.DimAnteprime = 64;
  ProgramSettings.MinimizeOnClose = false;
  ProgramSettings.CloseOnDone = true;
  SetMessageBoxHook([](QWidget*, const std::string& text, const std::string&, int) {
    std::printf("asked: %s\n", text.c_str());
    std::fflush(stdout);
    return kIdYes;
  });
  DC->StartLoadingCatalog([dispatcher = QAbstractEventDispatcher::instance()] { dispatcher->wakeUp(); });
  auto window = std::make_unique<TFormRaveloMain>();
  FormRaveloMain = window.get();
  window->resize(900, 700);
  window->ShowCatalogOnceRead();

  for (int i = 2; i < argc; ++i) {
    const std::string gesture = argv[i];
    if (gesture == "all") {
      window->CatalogView().BtnCheckAllClick();
    } else if (gesture.rfind("tick:", 0) == 0) {
      Tick(*window, std::stoi(gesture.substr(5)));
    } else if (gesture == "delete") {
      window->CatalogView().BtnEliminaClick();
    } else if (gesture.rfind("full:", 0) == 0) {
      std::error_code ec;
      const auto size = std::filesystem::file_size(CatalogJournalPath(ScreensDatPath()), ec);
      FileSizeLimit(static_cast<rlim_t>(ec ? 0 : size) + std::stoul(gesture.substr(5)));
    } else if (gesture == "room") {
      FileSizeLimit(RLIM_INFINITY);
    } else if (gesture.rfind("batch:", 0) == 0) {
      StopAfter(std::stoi(gesture.substr(6)));
      window->ImageEdit().ApplyEffectToSelected("Invert", 1, nullptr, "", true);
    } else {
      std::fprintf(stderr, "unknown gesture %s\n", gesture.c_str());
      return 2;
    }
  }
  Stop("done");
}
