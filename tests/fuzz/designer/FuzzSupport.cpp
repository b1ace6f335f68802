#include "tests/fuzz/designer/FuzzSupport.h"

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/Sharedmodule.h"

namespace ravelo::fuzz {

namespace {

// The private folder goes when the process ends.
struct TFuzzFolder {
  std::string path;
  ~TFuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& PrepareDesignerFuzzing() {
  static const TFuzzFolder folder{[] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's per-thread font caches would outlive the storage that frees them
    // and read as leaks when the process ends.
    static const auto* app = new QGuiApplication(argc, argv);
    (void)app;
    char pattern[] = "/tmp/ravelo-fuzz-XXXXXX";
    const std::string made = std::string(::mkdtemp(pattern)) + "/";
    SetUserDataDir(made);
    for (const char* sub : {"Palette", "Components/Pics"}) std::filesystem::create_directories(made + sub);
    return made;
  }()};
  return folder.path;
}

std::string WriteFuzzFile(const std::string& relative, const std::string& bytes) {
  const std::string path = PrepareDesignerFuzzing() + relative;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

}  // namespace ravelo::fuzz
