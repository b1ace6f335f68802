// Any bytes as a component file and as a user-vector library: every object class reads it
// without a fault (conversion and range errors are the reader's answers), and the vector
// store keeps to its bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "designer/Oggettoforma.h"
#include "designer/Oggettofreccia.h"
#include "designer/Oggettoimmagine.h"
#include "designer/Oggettopannello.h"
#include "designer/Oggettotesto.h"
#include "designer/Oggettotestopdf.h"
#include "designer/Oggettovettoriale.h"
#include "foundation/IniFile.h"
#include "tests/fuzz/designer/FuzzSupport.h"

namespace {

// A refused file is answered with an error that says why.
template <class Make>
void Try(Make make) {
  try {
    make();
  } catch (const ravelo::Exception& e) {
    if (std::string(e.what()).empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelo;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TComponentFile component(fuzz::WriteFuzzFile("item.cmp", bytes));
  Try([&] { TOggettoVettoriale{component}; });
  Try([&] { TOggettoForma{component}; });
  Try([&] { TOggettoFreccia{component}; });
  Try([&] { TOggettoImmagine(component, {}); });
  Try([&] { TOggettoTesto{component}; });
  Try([&] { TOggettoTestoPdf{component}; });
  Try([&] { TOggettoPannello{component}; });

  const std::string library = fuzz::WriteFuzzFile("Palette/Fuzz.lib", bytes);
  const TStringList sections = TIniFile(library).ReadSections();
  for (int i = 0; i < sections.Count() && i < 8; ++i) {
    const TOggettoVettoriale vector(TStringList{"X=0", "Y=0", "W=40", "H=40", "Shape=75", "PenColor=0", "PenWidth=1",
                                                "PenStyle=0", "BrushStyle=0", "BrushColor=0", "Libreria=Fuzz.lib",
                                                "Sezione=" + sections[i]});
    if (vector.Shape().VectorCount() > kMaxUserVectors) std::abort();
  }
  return 0;
}
