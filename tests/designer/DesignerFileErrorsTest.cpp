/*
 * Provokes real file system failures in a temporary folder and compares the whole exception text
 * with the expected one, so the path, the wording and the system's reason are all pinned. One test
 * saves and then renders a layer in folders that refuse it, the other loads pictures from paths
 * that each fail for a different reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "designer/Schemapaths.h"
#include "designer/Schemarender.h"
#include "imaging/Graphicfiles.h"
#include "tests/support/FileErrors.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::ErrorText;
using test::Thrown;

// A layer file that cannot be written or read says why, and keeps the system's error number.
TEST(DesignerFileErrors, ALayerThatCannotBeWrittenOrReadSaysWhy) {
  test::TempDir dir;
  for (const test::UnwritableFolder& place : test::UnwritableFolders(dir)) {
    SCOPED_TRACE(place.name);
    const std::string layer = place.folder + "Desc_1.scl";
    const EFileError written = Thrown<EFileError>([&] { SaveSchemaLayer(layer, kDefaultScala, {}, {}); });
    EXPECT_EQ(std::string(written.what()), "Cannot create file \"" + layer + "\". " + place.reason);
    EXPECT_NE(written.Code(), 0);
    // A place marked readable refuses only the write, so the open error with the same reason is
    // expected just in the others.
    if (place.readable) continue;
    EXPECT_EQ(ErrorText<EFileError>([&] { RenderSchemaLayer(layer, QSize(8, 8)); }),
              "Cannot open file \"" + layer + "\". " + place.reason);
  }
}

// A picture of a layer that cannot be read names the file and the reason.
TEST(DesignerFileErrors, APictureThatCannotBeReadSaysWhy) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.Path() + "folder.bmp");
  const std::string large = dir.Write("large.png", "");
  // Grows the empty file to one byte past the limit without writing content, so its size is the
  // reason expected below.
  std::filesystem::resize_file(large, kMaxLayerFileBytes + 1);
  const std::string plain = dir.Write("plain", "not a folder");
  const struct {
    std::string path, reason;
  } cases[] = {
      {dir.Path() + "missing.png", "No such file or directory"},
      {plain + "/below.png", "Not a directory"},
      {dir.Path() + "folder.bmp", "Is a directory"},
      {large, "File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ErrorText<EInvalidGraphic>([&] { LoadLayerPicture(c.path); }),
              "Cannot read picture \"" + c.path + "\". " + c.reason);
  }
}

}  // namespace
}  // namespace ravelo
