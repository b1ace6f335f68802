// The process that the kill tests kill: it stores captures into the catalog of its user data
// folder ($XDG_DATA_HOME) as the program does and stops at one step of one store, where it says
// so on its standard output and waits to be killed.
//
//   store_kill_helper <capture folder> <bmp|png|series> <stores> <stopping store> <step>
//   store_kill_helper <capture folder> rows
//
// The stores are ordinary captures (BMP or PNG) or the shots of a series; step is the number of
// a TStoreStep. With a stopping store past the last one it stores them all and ends. "rows"
// prints the ImgIndex and Path of every row of the catalog, a row a line, for checks by hand.
// Runs by hand, killed at moments of their own choosing, time from the "storing" line on the
// standard error, written once the catalog is read.
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/Settings.h"
#include "imaging/Pngcodec.h"

namespace {

using namespace ravelo;

QImage Shot(int n) {
  QImage picture(160 + n, 90, QImage::Format_RGB32);
  picture.fill(QColor::fromHsv((n * 47) % 360, 200, 220));
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  const bool rows = argc == 3 && std::string(argv[2]) == "rows";
  if (argc != 6 && !rows) {
    std::fprintf(stderr,
                 "usage: %s <capture folder> <bmp|png|series> <stores> <stopping store> <step>\n"
                 "       %s <capture folder> rows\n",
                 argv[0], argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  auto dc = std::make_unique<TDC>();
  DC = dc.get();
  ProgramSettings.DirectoryCattura = argv[1];
  ProgramSettings.AlwaysSaveClipboard = false;
  if (!DC->LoadCatalog()) return 3;
  if (rows) {
    CatalogStore store = CatalogStore::Live();
    for (store.First(); !store.AtEnd(); store.Next()) std::printf("%d %s\n", store.ImgIndex(), store.Path().c_str());
    return 0;
  }

  const std::string kind = argv[2];
  const int stores = std::atoi(argv[3]), stopping = std::atoi(argv[4]);
  const auto step = static_cast<TStoreStep>(std::atoi(argv[5]));

  int store = 0;
  SetStoreStepHook([&](TStoreStep reached, int) {
    if (store != stopping || reached != step) return;
    std::fputs("stopped\n", stdout);
    std::fflush(stdout);
    for (;;) ::pause();
  });
  // The shots of a series take the indices reserved at their triggers, one after the other.
  const int first = DC->HighestImageIndex() + 1;
  std::fputs("storing\n", stderr);
  for (; store < stores; ++store) {
    const int n = first + store;
    if (kind == "series") {
      StoreSeriesCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), Shot(n), n, false);
    } else if (kind == "png") {
      auto png = std::make_unique<TPngPicture>();
      png->AssignHandle(Shot(n));
      StoreCapturePng(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), std::move(png), n, false, true,
                      0, 0);
    } else {
      StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), Shot(n), n, false, true, 0, 0);
    }
  }
  std::fputs("done\n", stdout);
  return 0;
}
