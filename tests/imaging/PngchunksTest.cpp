/*
 * Loads hand-built PNG files with extra chunks, checks the values read from them, then saves the
 * picture and examines the bytes. Saved files are split with ChunksOf for their chunk order and
 * read by libpng for their pixels, so the codec's writer is not judged by its own reader.
 */
#include "imaging/Pngchunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/Pngcodec.h"
#include "tests/imaging/Libpngreference.h"
#include "tests/imaging/PngFixtures.h"

namespace ravelo {
namespace {

using namespace test;

TEST(PngChunks, ChunksAreKeptAndWrittenBack) {
  // Packs 9437184 equal bytes into a small stream. The text is expected to read as empty, yet the
  // chunk is still written back.
  const std::string bigText = Deflate(std::string(9 << 20, 'a'));
  const std::string file = kSignature + Ihdr(2, 2, 8, 2) + Chunk("gAMA", BE32(45455)) + Chunk("cHRM", std::string(32, '\1')) +
                           Chunk("pHYs", BE32(3780) + BE32(3781) + "\x01") +
                           Chunk("tIME", std::string("\x07\xE5\x0C\x1F\x17\x3B\x3A", 7)) + Chunk("prIv", "keep me") +
                           Chunk("tEXt", std::string("Title\0Ravelo", 12)) + Chunk("tEXt", "NoSeparator") +
                           Chunk("zTXt", std::string("Comment\0\0", 9) + Deflate("packed text")) +
                           Chunk("zTXt", std::string("Bomb\0\0", 6) + bigText) + kSmallIdat + kIend;
  TPngPicture picture;
  picture.LoadFromMemory(file);
  const auto* time = picture.Chunks().FindByClass<TChunktIME>();
  ASSERT_TRUE(time);
  // The bytes 07 E5 make 7 * 256 + 229 = 2021; the last one, 3A, is second 58.
  EXPECT_EQ(time->Year, 2021);
  EXPECT_EQ(time->Second, 58);
  EXPECT_EQ(picture.Chunks().FindByClass<TChunkpHYs>()->PPUnitY, 3781u);

  // The cast to TChunktEXt also matches the zTXt chunks, so packed texts appear here unpacked, in
  // file order.
  std::vector<std::pair<std::string, std::string>> texts;
  for (int i = 0; i < picture.Chunks().Count(); ++i)
    if (auto* text = dynamic_cast<TChunktEXt*>(picture.Chunks().Item(i))) texts.emplace_back(text->Keyword, text->Text);
  // Without a zero byte the whole data is the keyword and the text is empty.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Title", "Ravelo"}, {"NoSeparator", ""}, {"Comment", "packed text"}, {"Bomb", ""}};
  EXPECT_EQ(texts, expected);

  std::vector<std::string> names;
  std::string unknown;
  const std::string saved = Saved(picture);
  for (const auto& [name, data] : ChunksOf(saved)) {
    names.push_back(name);
    if (name == "prIv") unknown = data;
  }
  // The order of the file is kept; cHRM is read but not among the chunks written.
  const std::vector<std::string> order = {"IHDR", "gAMA", "pHYs", "tIME", "prIv", "tEXt", "tEXt",
                                          "zTXt", "zTXt", "IDAT", "IEND"};
  EXPECT_EQ(names, order);
  EXPECT_EQ(unknown, "keep me");
  const TRawPng back = test::LibpngRead(saved);
  // Row 1 starts with the blue pixel; libpng's rows carry no filter byte.
  EXPECT_EQ(back.rows[1].substr(0, 3), std::string("\0\0\xFF", 3));
}

TEST(PngChunks, GammaChangesDisplayedSamples) {
  // gAMA stores gamma times 100000. For 1.0, sample 128 is shown as 255 * (128/255)^(1/2.2), about
  // 186; for 0.45455, which is 1/2.2, the exponent is 1 and 128 stays. A gamma of 0 changes
  // nothing.
  for (auto [gamma, shown] : {std::pair{100000u, 186}, std::pair{45455u, 128}, std::pair{0u, 128}}) {
    const std::string rows = std::string("\0\x80", 2);
    TPngPicture picture;
    picture.LoadFromMemory(kSignature + Ihdr(1, 1, 8, 0) + Chunk("gAMA", BE32(gamma)) + Chunk("IDAT", Deflate(rows)) +
                           kIend);
    EXPECT_EQ(picture.GammaLut[128], shown) << gamma;
    EXPECT_EQ(picture.GetPixels(0, 0) & 0xFF, std::uint32_t(shown)) << gamma;
    // The correction is for display: the saved sample is still the one loaded.
    EXPECT_EQ(test::LibpngRead(Saved(picture)).rows[0][0], '\x80') << gamma;
  }
}

}  // namespace
}  // namespace ravelo
