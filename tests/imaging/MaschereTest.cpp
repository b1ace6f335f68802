/*
 * Runs the mask library on real files in temporary folders: listing, importing, deleting, filling
 * a new user folder and applying masks to a picture. ListMasks gives names without extension and
 * MaskPath finds the file behind such a name, so the last test feeds one into the other. Folder
 * strings end in a slash because file names are simply appended to them.
 */
#include "imaging/Maschere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Bmpfile.h"
#include "imaging/Fracture.h"
#include "imaging/Pngcodec.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// Sorting by byte value makes the expectations independent of the listing order; capitals come
// before small letters, so "B" precedes "a".
std::vector<std::string> Sorted(const TStringList& list) {
  std::vector<std::string> v = list.Texts();
  std::sort(v.begin(), v.end());
  return v;
}

TEST(MaskLibrary, MasksAreFoundWhateverTheCaseOfTheirExtension) {
  test::TempDir dir;
  for (const char* name : {"a.png", "B.PNG", "c.Png", "d.jpg", "e.png.bak"}) dir.Write(name, "x");
  // The last extension decides, which leaves out e.png.bak. The braced list needs its own
  // parentheses, or the macro would split it at the commas.
  EXPECT_EQ(Sorted(ListMasks(dir.Path())), (std::vector<std::string>{"B", "a", "c"}));
  EXPECT_EQ(MaskPath(dir.Path(), "B"), dir.Path() + "B.PNG");
  EXPECT_EQ(MaskPath(dir.Path(), "c"), dir.Path() + "c.Png");
  // With no such file a path is still composed, with the extension in small letters.
  EXPECT_EQ(MaskPath(dir.Path(), "missing"), dir.Path() + "missing.png");
  DeleteMask(dir.Path() + "B.PNG");
  DeleteMask(dir.Path() + "B.PNG");  // already gone: ignored
  EXPECT_EQ(Sorted(ListMasks(dir.Path())), (std::vector<std::string>{"a", "c"}));
}

TEST(MaskLibrary, AnImportedPictureBecomesAGreyMaskReplacingOneOfTheSameName) {
  test::TempDir dir;
  QImage picture(3, 1, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(255, 255, 255));
  picture.setPixel(1, 0, qRgb(0, 0, 0));
  picture.setPixel(2, 0, qRgb(90, 90, 90));
  SaveBmpFile(picture, dir.Path() + "Sky.bmp");
  // The name differs from Sky.PNG in case alone, so on a case-sensitive file system both files
  // stay and the list below has two names.
  dir.Write("masks/sky.png", "old");
  const std::string folder = dir.Path() + "masks/";
  EXPECT_EQ(ImportMask(dir.Path() + "Sky.bmp", folder), folder + "Sky.PNG");
  EXPECT_EQ(ImportMask(dir.Path() + "Sky.bmp", folder), folder + "Sky.PNG");
  EXPECT_EQ(Sorted(ListMasks(folder)), (std::vector<std::string>{"Sky", "sky"}));

  TPngPicture mask;
  mask.LoadFromFile(folder + "Sky.PNG");
  EXPECT_EQ(mask.Header().ColorType, 0);
  EXPECT_EQ(mask.Header().BitDepth, 8);
  EXPECT_EQ(mask.Scanline(0)[0], 255);
  EXPECT_EQ(mask.Scanline(0)[1], 0);
  EXPECT_EQ(mask.Scanline(0)[2], 90);

  // A missing source and a file that cannot be decoded are told apart by the exception type.
  EXPECT_THROW(ImportMask(dir.Path() + "nothing.bmp", folder), EFileError);
  dir.Write("broken.png", "not a png");
  EXPECT_THROW(ImportMask(dir.Path() + "broken.png", folder), EPngError);
}

TEST(MaskLibrary, ANewMaskFolderReceivesTheShippedMasks) {
  test::TempDir user;
  const std::string shipped = GetAppFolder() + "Masks/";
  const bool existed = DirectoryExists(shipped);
  ForceDirectories(shipped);
  std::filesystem::copy_file(std::string(RAVELO_DATA_DIR) + "/Masks/Ovale.PNG", shipped + "TestOvale.PNG",
                             std::filesystem::copy_options::overwrite_existing);
  // This setting outlives the test's own objects, so it is set again below before the temporary
  // folder goes.
  SetUserDataDir(user.Path());
  const std::string folder = MaskFolder();
  EXPECT_EQ(folder, user.Path() + "Masks/");
  EXPECT_TRUE(FileExists(folder + "TestOvale.PNG"));
  // An existing folder is left as the user keeps it.
  DeleteMask(folder + "TestOvale.PNG");
  // Called for its effect on the disk: a second copy of the shipped masks would bring the deleted
  // one back.
  MaskFolder();
  EXPECT_FALSE(FileExists(folder + "TestOvale.PNG"));
  SetUserDataDir("");
  // The checks above are EXPECT, so a failed one still reaches this clean-up. A folder that was
  // there before loses just the test's copy.
  if (existed)
    std::filesystem::remove(shipped + "TestOvale.PNG");
  else
    std::filesystem::remove_all(shipped);
}

TEST(MaskLibrary, TheShippedMasksApply) {
  const std::string folder = std::string(RAVELO_DATA_DIR) + "/Masks/";
  EXPECT_EQ(Sorted(ListMasks(folder)), (std::vector<std::string>{"Cornice", "Ovale", "Sfumatura", "Vignetta"}));
  QImage picture(120, 90, QImage::Format_RGB32);
  picture.fill(qRgb(10, 120, 200));
  for (const std::string& name : ListMasks(folder).Texts()) {
    TPngPicture mask;
    mask.LoadFromFile(MaskPath(folder, name));
    const auto png = ApplyTransparencyMask(picture, mask);
    ASSERT_EQ(png->Width(), 120) << name;
    // Every mask keeps the middle of the picture at least partly visible.
    EXPECT_GT(png->AlphaScanline(45)[60], 0) << name;
  }
  // The frame is a 2-bit grey picture: white (transparent) at the border, black inside.
  TPngPicture frame;
  frame.LoadFromFile(folder + "Cornice.PNG");
  // Alpha runs against the grey level: white 255 gives 0, black 0 gives 255.
  const auto png = ApplyTransparencyMask(picture, frame);
  EXPECT_EQ(png->AlphaScanline(0)[0], 0);
  EXPECT_EQ(png->AlphaScanline(45)[60], 255);
}

}  // namespace
}  // namespace ravelo
