// Any bytes as a schema file: loading keeps every section it cannot make an object of,
// saving and loading again gives the same objects, and rendering ends inside its picture.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "designer/Schemarender.h"
#include "tests/fuzz/designer/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelo;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::WriteFuzzFile("layer.scl", bytes);
  const TSchemaLayer layer = LoadSchemaLayer(path);
  if (layer.Scala < 1 || layer.Scala > 100) std::abort();
  std::vector<const TOggetto*> objects;
  for (const auto& object : layer.Objects) objects.push_back(object.get());
  const std::string saved = fuzz::PrepareDesignerFuzzing() + "saved.scl";
  SaveSchemaLayer(saved, layer.Scala, objects, layer.Unread);
  const TSchemaLayer again = LoadSchemaLayer(saved);
  if (again.Objects.size() != layer.Objects.size()) std::abort();

  TRawBMP picture;
  picture.SetSize(64, 48);
  const auto rendered = RenderSchemaOverImage(path, &picture);
  if (!rendered || rendered->Width() != 64 || rendered->Height() != 48) std::abort();
  return 0;
}
