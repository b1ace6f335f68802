/*
 * Checks the data that ships with the program against the code that reads it. Each component file
 * is turned into its object by the kind it names, and the icon beside it is measured. The kinds
 * met on the way are gathered and compared with what the designers need. A second test opens a few
 * particular components and makes sure their pictures and tiles are found.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "designer/Oggettoforma.h"
#include "designer/Oggettofreccia.h"
#include "designer/Oggettoimmagine.h"
#include "designer/Oggettopannello.h"
#include "designer/Oggettotestopdf.h"
#include "designer/Oggettovettoriale.h"
#include "foundation/Sharedmodule.h"
#include "imaging/Bmpfile.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// The shipped data folder stands in for the user data folder, where reads look first.
class ShippedDataTest : public ::testing::Test {
 protected:
  ShippedDataTest() { SetUserDataDir(std::string(RAVELO_DATA_DIR) + "/"); }
  ~ShippedDataTest() override { SetUserDataDir(""); }

  static std::vector<std::string> Components(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(std::string(RAVELO_DATA_DIR) + "/" + folder))
      if (entry.path().extension() == ".cmp") files.push_back(entry.path().string());
    // Directory order is unspecified; sorting makes the components run, and fail, in the same
    // order everywhere.
    std::sort(files.begin(), files.end());
    return files;
  }

  // The object the palette makes from a component file, checked for what its kind must show.
  static std::unique_ptr<TOggetto> Make(const TComponentFile& file) {
    // An unknown or missing kind falls through to a null pointer, which the calling test reports
    // with the file's path.
    const std::string kind = file.Read("Object", "(None)");
    if (kind == "Forma") return std::make_unique<TOggettoForma>(file);
    if (kind == "Linea") return std::make_unique<TOggettoFreccia>(file);
    if (kind == "Vettoriale") {
      auto vector = std::make_unique<TOggettoVettoriale>(file);
      // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
      // returns a pointer.
      EXPECT_GT(vector->Shape().VectorCount(), 0) << file.Path();
      return vector;
    }
    if (kind == "Immagine") return std::make_unique<TOggettoImmagine>(file, [] { return std::string(); });
    if (kind == "Testo") return std::make_unique<TOggettoTesto>(file);
    if (kind == "TestoPdf") return std::make_unique<TOggettoTestoPdf>(file);
    if (kind == "Pannello") return std::make_unique<TOggettoPannello>(file);
    return nullptr;
  }
};

TEST_F(ShippedDataTest, EveryComponentMakesItsObjectAndHasAnIcon) {
  std::set<std::string> classes;
  std::map<std::string, std::set<std::string>> pdfKinds;
  for (const std::string folder : {"Components", "PdfDesigner/Components"}) {
    for (const std::string& path : Components(folder)) {
      const TComponentFile file(path);
      std::unique_ptr<TOggetto> object;
      ASSERT_NO_THROW(object = Make(file)) << path;
      ASSERT_TRUE(object) << path;
      classes.insert(object->GetClassName());
      // Just the PDF designer's components are recorded here: each Type maps to the set of RefBase
      // values found with it.
      if (folder != "Components") pdfKinds[file.Read("Type", "")].insert(file.Read("RefBase", ""));
      // The icon has the component's path with the four characters of ".cmp" replaced by ".bmp".
      const TBmpImage icon = ReadBmpFile(path.substr(0, path.size() - 4) + ".bmp");
      EXPECT_EQ(icon.Height, 21) << path;
      // The width may be any multiple of the height of 21, such as 21, 42 or 63.
      EXPECT_EQ(icon.Width % 21, 0) << path;
    }
  }
  // Make has seven branches, so seven distinct class names mean that every kind is used by at
  // least one shipped component.
  EXPECT_EQ(classes.size(), 7u);
  for (const char* kind : {"SCREENSHOT", "TEXT", "LABEL", "IMAGE"}) EXPECT_TRUE(pdfKinds.count(kind)) << kind;
  EXPECT_TRUE(pdfKinds["TEXT"].count("FIELDREF"));
  EXPECT_TRUE(pdfKinds["LABEL"].count("FIELDREF"));
}

TEST_F(ShippedDataTest, TheShippedPicturesAndTilesAreFound) {
  const std::string folder = std::string(RAVELO_DATA_DIR) + "/Components/";
  EXPECT_EQ(TComponentFile(folder + "Connettore.cmp").Read("Object", ""), "Linea");
  EXPECT_FALSE(TOggettoForma(TComponentFile(folder + "Trama.cmp")).Shape().Image().isNull());
  EXPECT_FALSE(TOggettoImmagine(TComponentFile(folder + "Timbro.cmp"), {}).Picture().Picture().isNull());
  const TOggettoPannello note{TComponentFile(folder + "Nota.cmp")};
  // Walks the slots by their numbers, both ends included, so a slot added between these two is
  // checked as well and needs a shipped tile.
  for (int slot = tsTopLeft; slot <= tsRight; ++slot)
    EXPECT_FALSE(note.Panel().TilePicture(static_cast<TTileSlot>(slot)).isNull()) << slot;
}

}  // namespace
}  // namespace ravelo
