#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "catalog/Datamodule.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo::bench {

// The main of a benchmark program over the catalog: the application (offscreen) and the data
// module (DC) over a private user data folder named after `name`, both made here and gone before
// the exit handlers run; message boxes are answered OK.
inline int RunWithDataModule(int argc, char** argv, const char* name) {
  namespace fs = std::filesystem;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::string folder = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (!::mkdtemp(folder.data())) return 1;
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  SetMessageBoxHook([](QWidget*, const std::string&, const std::string&, int) { return kIdOk; });
  int status = 0;
  {
    QApplication app(argc, argv);
    auto dc = std::make_unique<TDC>();
    DC = dc.get();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
      status = 1;
    else
      benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dc.reset();
    DC = nullptr;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return status;
}

}  // namespace ravelo::bench
