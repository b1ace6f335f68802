/*
 * Checks how file names stored in a layer become files on disk, and which of those files are read.
 * Section texts with good and hostile names are given to the shape, vector, panel and image
 * objects, and each must load its picture or stay without one while keeping the stored name. The
 * path functions beneath them are then tested directly, followed by the choice of reader by file
 * extension. The tests work on files in the fixture's temporary user data folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "designer/Oggettoforma.h"
#include "designer/Oggettoimmagine.h"
#include "designer/Oggettopannello.h"
#include "designer/Oggettovettoriale.h"
#include "designer/Schemapaths.h"
#include "imaging/Bmpfile.h"
#include "imaging/Conversioni.h"
#include "tests/designer/DesignerTestSupport.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using SchemapathsTest = test::DesignerFixture;

// Every folder a stored name may point at gets the same hostile neighbours: a FIFO, a link
// to a picture outside the folder, and a file above the size cap.
void AddHostileFiles(const std::string& folder, const std::string& outside, const std::string& extension) {
  // The folder must end in a slash, since the names are appended to it directly. The extension is
  // part of each name, so a second call on the same folder with another extension does not collide
  // with the first.
  fs::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder + "fifo" + extension).c_str(), 0600), 0);
  fs::create_symlink(outside, folder + "link" + extension);
  std::ofstream(folder + "big" + extension).close();
  // One byte over the cap is the smallest size that must be refused; resizing sets it without
  // writing the contents.
  fs::resize_file(folder + "big" + extension, kMaxLayerFileBytes + 1);
}

TEST_F(SchemapathsTest, EveryPathKeyStaysInsideItsFolderAndReadsOnlyBoundedRegularFiles) {
  const std::string outside = temp_.Path() + "outside/";
  fs::create_directories(outside);
  // The files outside are well-formed, so a path or link that escaped its folder would load one
  // and fail the test, where a broken file would hide the escape.
  SaveBmpFile(test::PatternPicture(), outside + "Fuori.bmp");
  test::SavePng(test::PatternPicture(), outside + "Fuori.png");
  temp_.Write("outside/Fuori.lib", "[Freccia]\r\n0,0,1,255,0,0=0,0,1,1\r\n");
  AddHostileFiles(userData_ + "Palette/", outside + "Fuori.bmp", ".bmp");
  AddHostileFiles(userData_ + "Palette/", outside + "Fuori.lib", ".lib");
  AddHostileFiles(userData_ + "Components/Pics/", outside + "Fuori.png", ".png");
  AddHostileFiles(userData_ + "Pics/", outside + "Fuori.png", ".png");

  struct Case {
    std::string palette;   // Image of a shape, Libreria of a vector (with the extension below)
    std::string tile;      // PathT of a panel
    std::string picture;   // ImagePath of an image object
    bool loads;
  };
  // The number of steps up differs with the starting folder: Palette needs two to reach the
  // outside folder, Components/Pics needs three, and a picture path, which starts at the user
  // folder itself, needs one.
  const Case cases[] = {
      {"Trama", "Bordo.png", ".\\Pics\\Logo.png", true},
      {"..\\..\\outside\\Fuori", "..\\..\\..\\outside\\Fuori.png", ".\\..\\outside\\Fuori.png", false},
      {"missing", "missing.png", ".\\Pics\\missing.png", false},
      {"fifo", "fifo.png", ".\\Pics\\fifo.png", false},
      {"link", "link.png", ".\\Pics\\link.png", false},
      {"big", "big.png", ".\\Pics\\big.png", false},
      {"", "", "C:\\Immagini\\Logo.png", false},
  };
  for (const Case& c : cases) {
    // An empty name stays empty and does not become ".bmp", so the last case tests a key without a
    // value.
    const std::string image = c.palette.empty() ? "" : c.palette + ".bmp";
    TOggettoForma shape(Section({"X=0", "Y=0", "W=20", "H=20", "Shape=0", "PenColor=0", "PenStyle=0", "SurfaceType=2",
                                 "Pattern=1", "BackColor=0", "ForeColor=0", "Image=" + image}));
    EXPECT_EQ(!shape.Shape().Image().isNull(), c.loads) << "Image " << image;
    // Saving must not lose a name just because its file could not be read, so the key is compared
    // in the failing cases as well.
    EXPECT_EQ(shape.ImagePath(), image) << "the key is kept";

    // The good case needs a name of its own here, because the library is Frecce.lib while the
    // palette picture is Trama.bmp.
    const std::string library = c.palette.empty() ? "" : c.palette == "Trama" ? "Frecce.lib" : c.palette + ".lib";
    TOggettoVettoriale vector(Section({"X=0", "Y=0", "W=20", "H=20", "Shape=75", "PenColor=0", "PenWidth=1",
                                       "PenStyle=0", "BrushStyle=0", "BrushColor=0", "Libreria=" + library,
                                       "Sezione=Freccia"}));
    EXPECT_EQ(vector.Shape().VectorCount() > 0, c.loads) << "Libreria " << library;
    EXPECT_EQ(vector.Library(), library);

    TOggettoPannello panel(Section({"X=0", "Y=0", "W=20", "H=20", "PathT=" + c.tile}));
    EXPECT_EQ(!panel.Panel().TilePicture(tsTop).isNull(), c.loads) << "PathT " << c.tile;

    TOggettoImmagine picture(Section({"X=0", "Y=0", "W=20", "H=20", "ImagePath=" + c.picture}));
    EXPECT_EQ(!picture.Picture().Picture().isNull(), c.loads) << "ImagePath " << c.picture;
    EXPECT_EQ(picture.Picture().Placeholder(), !c.loads) << "ImagePath " << c.picture;
    EXPECT_EQ(picture.StoredPath(), c.picture);
  }
}

TEST_F(SchemapathsTest, PicturePathsStartingWithADotOrBackslashAreBelowTheProgramOrUserFolder) {
  struct Case {
    std::string stored;
    std::string resolved;
  };
  // Both kinds of slash are accepted. An absolute path passes when it lies below the user folder,
  // but one with ".." in it is refused even though it would lead back inside, and a relative path
  // without a leading dot or backslash gives an empty result.
  const Case cases[] = {
      {".\\Pics\\Logo.bmp", userData_ + "Pics/Logo.bmp"},
      {"\\Pics\\Logo.bmp", userData_ + "Pics/Logo.bmp"},
      {"./Pics/Logo.bmp", userData_ + "Pics/Logo.bmp"},
      {userData_ + "Pics/Logo.bmp", userData_ + "Pics/Logo.bmp"},
      {userData_ + "Pics/../Pics/Logo.bmp", ""},
      {"Pics\\Logo.bmp", ""},
      {"", ""},
      {".", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePicturePath(c.stored), c.resolved) << c.stored;
  EXPECT_EQ(StoredFileName("C:\\Programmi\\Ravelo\\Palette\\Trama.bmp"), "Trama.bmp");
  // Just the last part of the stored path is used, so a full path from another machine still finds
  // the file in the local Palette folder.
  EXPECT_EQ(DataFolderFile(kPaletteFolder, "C:\\Programmi\\Ravelo\\Palette\\Trama.bmp"), userData_ + "Palette/Trama.bmp");
  EXPECT_EQ(DataFolderFile(kPaletteFolder, ".."), "");
}

TEST_F(SchemapathsTest, PicturesLoadByTheirExtension) {
  SaveBmpFile(test::PatternPicture(), userData_ + "Pics/a.bmp");
  // Scaling without an aspect mode stretches the 3 by 2 pattern to exactly 16 by 16, a size that
  // tells this picture from the bitmap.
  BitmapToJpegFile(test::PatternPicture().scaled(16, 16), userData_ + "Pics/a.jpg");
  temp_.Write("user/Pics/a.wmf", "\xD7\xCD\xC6\x9A");
  temp_.Write("user/Pics/bad.png", "not a png");
  temp_.Write("user/Pics/a.txt", "text");
  EXPECT_EQ(LoadLayerPicture(userData_ + "Pics/a.bmp").size(), QSize(3, 2));
  EXPECT_EQ(LoadLayerPicture(userData_ + "Pics/a.jpg").size(), QSize(16, 16));
  for (const char* name : {"a.wmf", "bad.png", "a.txt", "none.png"})
    EXPECT_THROW(LoadLayerPicture(userData_ + "Pics/" + name), std::exception) << name;
  // A picture that cannot be shown becomes a placeholder, and its path must still be written back
  // unchanged, or saving the layer would lose the reference.
  TOggettoImmagine metafile(Section({"X=0", "Y=0", "W=20", "H=20", "ImagePath=.\\Pics\\a.wmf"}));
  EXPECT_TRUE(metafile.Picture().Placeholder());
  TStringList saved;
  metafile.SaveToStrings(saved);
  EXPECT_EQ(saved.Value("ImagePath"), ".\\Pics\\a.wmf");
}

}  // namespace
}  // namespace ravelo
