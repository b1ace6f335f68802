/*
 * Checks effects applied by name against the same filters called directly, against pixel
 * arithmetic or against stored fingerprints. Recipes are written as files into a temporary user
 * data folder, LoadLenses and LoadChains turn them into the global lists, and ApplyNamedEffect
 * finds them there by the prefixes Lens_ and Chain_. Formula and recursion errors arrive in
 * reports_ through the installed reporter. The folder, the lists, the reporter and the thread's
 * random source are shared state, so the fixture resets the first three around each test and the
 * tests seed the last. Pixels are blue, green, red, in that order.
 */
#include "imaging/Managereffetti.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/AtomicFile.h"
#include "foundation/Exception.h"
#include "foundation/Random.h"
#include "foundation/Sharedmodule.h"
#include "imaging/Effectfilters.h"
#include "imaging/Effects.h"
#include "tests/imaging/PixelModel.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::CopyBitmap;
using test::FromBitmap;
using test::GradientModel;
using test::MakeGradient;
using test::Model;
using test::Rgb;
using test::SamePixels;

// Lens and chain lists loaded from files written into a user data folder of the test's own,
// and the effects' error reports collected instead of shown.
class NamedEffects : public ::testing::Test {
 protected:
  // Lists left by an earlier test are dropped first, and the folder has to be set before any
  // recipe is loaded.
  void SetUp() override {
    FreeEffectLists();
    SetUserDataDir(dir_.Path());
    SetEffectErrorReporter([this](const std::string& text) { reports_.push_back(text); });
  }
  void TearDown() override {
    FreeEffectLists();
    // The reporter holds a pointer to this fixture, so it must be gone before the fixture is.
    SetEffectErrorReporter(nullptr);
    SetUserDataDir("");
  }
  // The loaders take no path and look in the user data folder, so the files must be written before
  // they are called.
  void UseRecipes(const std::string& lenses, const std::string& chains) {
    dir_.Write("Effects/Lenses.eff", lenses);
    dir_.Write("Effects/Chains.eff", chains);
    LoadLenses();
    LoadChains();
  }
  // Copies the recipes from the data folder into the test's own folder, where the loaders look. A
  // failed ASSERT leaves only this method, not the test that called it.
  void UseShippedRecipes() {
    std::string bytes;
    for (const char* name : {"Lenses.eff", "Chains.eff"}) {
      ASSERT_TRUE(ReadWholeFile(std::string(RAVELO_DATA_DIR) + "/Effects/" + name, bytes)) << name;
      dir_.Write(std::string("Effects/") + name, bytes);
    }
    LoadLenses();
    LoadChains();
  }

  // name applied with amount to a copy of the 7 x 5 gradient whose target starts dirty.
  Model Run(const std::string& name, int amount) {
    TRawBMP source, target;
    MakeGradient(source, 7, 5);
    target.SetSize(7, 5);
    ApplyNamedEffect(target, source, name, amount);
    return FromBitmap(target);
  }

  test::TempDir dir_;
  std::vector<std::string> reports_;
};

// Gives the expected side of the comparisons: filters called directly on the same 7 x 5 gradient
// that Run uses.
Model Filtered(const std::function<void(TRawBMP&)>& filter) {
  TRawBMP b;
  MakeGradient(b, 7, 5);
  filter(b);
  return FromBitmap(b);
}

// The table spells out what a name stands for: GaussianBlur 3 is SplitBlur with 1, 2 and 3 in
// turn, and Fog is a mosaic, a spray and a blur. FishEye, Spray and Twist get a copy as their
// source, so they do not read pixels they have already written; OilPaint and Fog do spray the
// bitmap onto itself.
TEST_F(NamedEffects, EachNameRunsItsFilterAfreshFromTheSource) {
  const struct {
    const char* name;
    int amount;
    std::function<void(TRawBMP&)> filter;
  } cases[] = {
      {"GaussianBlur", 3, [](TRawBMP& b) { SplitBlurFilter(b, 1), SplitBlurFilter(b, 2), SplitBlurFilter(b, 3); }},
      {"HShift", 2, [](TRawBMP& b) { HShiftFilter(b, 2); }},
      {"VShift", 3, [](TRawBMP& b) { VShiftFilter(b, 3); }},
      {"SplitBlur", 2, [](TRawBMP& b) { SplitBlurFilter(b, 2); }},
      {"Sharpen", 1, [](TRawBMP& b) { SharpenFilter(b, 1); }},
      {"Mosaic", 3, [](TRawBMP& b) { MosaicFilter(b, 3, 3); }},
      {"MonoNoise", 30, [](TRawBMP& b) { MonoNoiseFilter(b, 30); }},
      {"ColorNoise", 30, [](TRawBMP& b) { ColorNoiseFilter(b, 30); }},
      {"FishEye", 2, [](TRawBMP& b) { TRawBMP s; CopyBitmap(b, s); FishEyeFilter(s, b, 2); }},
      {"Spray", 2, [](TRawBMP& b) { TRawBMP s; CopyBitmap(b, s); SprayFilter(s, b, 2); }},
      {"Twist", 4, [](TRawBMP& b) { TRawBMP s; CopyBitmap(b, s); TwistFilter(s, b, 4); }},
      {"Grayscale", 1, [](TRawBMP& b) { GrayscaleFilter(b); }},
      {"OilPaint", 3, [](TRawBMP& b) { MosaicFilter(b, 3, 3), SprayFilter(b, b, 3); }},
      {"Fog", 2, [](TRawBMP& b) { MosaicFilter(b, 2, 2), SprayFilter(b, b, 2), GaussianBlurFilter(b, 2); }},
      {"Emboss", 1, [](TRawBMP& b) { EmbossFilter(b); }},
      // Names are compared with case; an unknown name only copies the source.
      {"grayscale", 1, [](TRawBMP&) {}},
      {"Mosaic", 0, [](TRawBMP&) {}},
      {"Lens_", 0, [](TRawBMP&) {}},
  };
  for (const auto& c : cases) {
    // Noise and spray draw random numbers, so both sides start from the same seed. An effect that
    // drew them in another order than its filter would give other pixels.
    RandomSource::ForThisThread().Seed(11);
    const Model expected = Filtered(c.filter);
    RandomSource::ForThisThread().Seed(11);
    EXPECT_TRUE(SamePixels(expected, Run(c.name, c.amount))) << c.name << " " << c.amount;
  }
}

// Effects without a strength of their own, such as Grayscale and Emboss, must also do nothing at
// 0, and so must lenses and chains.
TEST_F(NamedEffects, AmountZeroLeavesTheTargetEqualToTheSource) {
  UseRecipes("[Red]\r\nRed=A\r\n", "[Grey]\r\nGrayscale=True\r\n");
  for (const char* name : {"Grayscale", "OilPaint", "Fog", "Emboss", "Lens_Red", "Chain_Grey"})
    EXPECT_TRUE(SamePixels(GradientModel(7, 5), Run(name, 0))) << name;
}

// These effects work on the target as it stands instead of starting from the source, and Invert
// does so even with amount 0. A second call therefore undoes the first.
TEST_F(NamedEffects, InvertFlipAndFlopAccumulateOnTheTarget) {
  TRawBMP source, target;
  MakeGradient(source, 7, 5);
  MakeGradient(target, 7, 5);
  // The amount slider moved 0 -> 1 -> 0 previews Invert twice.
  ApplyNamedEffect(target, source, "Invert", 1);
  EXPECT_FALSE(SamePixels(GradientModel(7, 5), FromBitmap(target)));
  ApplyNamedEffect(target, source, "Invert", 0);
  EXPECT_TRUE(SamePixels(GradientModel(7, 5), FromBitmap(target)));
  ApplyNamedEffect(target, source, "Flop", 1);
  ApplyNamedEffect(target, source, "Flop", 1);
  EXPECT_TRUE(SamePixels(GradientModel(7, 5), FromBitmap(target)));
}

TEST_F(NamedEffects, APieceChangesOnlyItsRectangle) {
  TRawBMP source, target, piece, pieceSource;
  MakeGradient(source, 60, 30);
  MakeGradient(target, 60, 30);
  piece.SetSize(40, 10);
  pieceSource.SetSize(40, 10);
  // pieceSource becomes the 40 x 10 part of the source at (5, 7), the same place the piece takes
  // in the target.
  source.CopyRect(pieceSource, 0, 0, 40, 10, 5, 7);
  ApplyNamedEffect(target, source, &piece, 5, 7, &pieceSource, "Invert", 1);
  ApplyNamedEffect(target, source, &piece, 5, 7, &pieceSource, "Grayscale", 1);
  const Model before = GradientModel(60, 30), after = FromBitmap(target);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const Rgb& p = before.at(x, y);
      // The grey is that of the untouched pixel, not of the inverted one: Grayscale starts again
      // from pieceSource, so nothing of the earlier Invert remains.
      const int g = (p[0] + p[1] + p[2]) / 3;
      const bool inside = x >= 5 && x < 45 && y >= 7 && y < 17;
      ASSERT_EQ(after.at(x, y), (inside ? Rgb{g, g, g} : p)) << x << "," << y;
    }
}

TEST_F(NamedEffects, LensOffsetsGreyAndAdjustmentsFollowTheRecipe) {
  // Each section is a lens, named without its spaces, so "My lens" is found as Mylens. A stands
  // for the amount, and a channel's formula gives the offset added to that channel.
  UseRecipes(
      "[Red]\r\nRed=A*2\r\n"
      "[GreyFirst]\r\nGrayscale=tRuE\r\nBlue=A\r\n"
      "[NoContrast]\r\nContrast=\r\n"
      "[ZeroContrast]\r\nContrast=0\r\n"
      "[My lens]\r\nGreen=-A\r\n"
      "[Unknown]\r\nRed=B+1\r\n"
      "[Huge]\r\nGreen=A*1e12\r\n",
      "");
  EXPECT_EQ(LensList()->Texts(), (std::vector<std::string>{"Red", "GreyFirst", "NoContrast", "ZeroContrast", "Mylens",
                                                           "Unknown", "Huge"}));
  auto expectEach = [&](const char* name, int amount, std::function<Rgb(Rgb)> f) {
    Model expected = GradientModel(7, 5);
    for (Rgb& p : expected.px) p = f(p);
    EXPECT_TRUE(SamePixels(expected, Run(name, amount))) << name;
  };
  auto clamp = [](int v) { return std::clamp(v, 0, 255); };
  // A*2 with 10 adds 20 to red, which is p[2].
  expectEach("Lens_Red", 10, [&](Rgb p) { return Rgb{p[0], p[1], clamp(p[2] + 20)}; });
  expectEach("Lens_GreyFirst", 7, [&](Rgb p) {
    // Grey comes before the offsets: blue 10, green 20, red 30 first become 20 each, then the blue
    // offset of 7 gives 27, 20, 20.
    const int g = (p[0] + p[1] + p[2]) / 3;
    return Rgb{clamp(g + 7), g, g};
  });
  expectEach("Lens_NoContrast", 50, [](Rgb p) { return p; });
  expectEach("Lens_ZeroContrast", 50, [](Rgb p) { return p; });
  expectEach("Lens_Mylens", 9, [&](Rgb p) { return Rgb{p[0], clamp(p[1] - 9), p[2]}; });
  // A value beyond the integer range counts as a failed formula, silently.
  expectEach("Lens_Huge", 9, [&](Rgb p) { return Rgb{p[0], clamp(p[1] - 1), p[2]}; });
  // Has to be checked before Lens_Unknown runs, as that lens does leave a report.
  EXPECT_TRUE(reports_.empty());
  // A name other than A fails: the offset is -1, after its report.
  expectEach("Lens_Unknown", 9, [&](Rgb p) { return Rgb{p[0], p[1], clamp(p[2] - 1)}; });
  EXPECT_EQ(reports_, std::vector<std::string>{"Expected expression. Position in string: 2"});
}

TEST_F(NamedEffects, ChainStepsRunInOrderWithTheirFormulas) {
  UseRecipes("[Bright]\r\nRed=A\r\nGreen=A\r\nBlue=A\r\n",
             "[Blocks]\r\nEffectCount=2\r\nEffect_0=Mosaic( A / 2 )\r\nEffect_1=Lens_Bright(A)\r\n"
             "[Open]\r\nEffectCount=1\r\nEffect_0= Mosaic(A/2\r\n"
             "[Bare]\r\nEffectCount=1\r\nEffect_0=Invert\r\n");
  // With 9, A / 2 is 4.5 and the mosaic gets 4. The lens step gets the full 9 and adds it to all
  // three channels.
  Model expected = Filtered([](TRawBMP& b) { MosaicFilter(b, 4, 4), AdjustRgb(b, 9, 9, 9); });
  EXPECT_TRUE(SamePixels(expected, Run("Chain_Blocks", 9)));
  // Neither the leading space nor the missing closing bracket stops the step: it runs as a mosaic
  // of 4.
  EXPECT_TRUE(SamePixels(Filtered([](TRawBMP& b) { MosaicFilter(b, 4, 4); }), Run("Chain_Open", 9)));
  EXPECT_TRUE(reports_.empty());
  // A step without "(" has no formula: code 3 at position 1, and nothing is applied.
  EXPECT_TRUE(SamePixels(GradientModel(7, 5), Run("Chain_Bare", 9)));
  EXPECT_EQ(reports_, std::vector<std::string>{"Expected expression. Position in string: 1"});
}

TEST_F(NamedEffects, AChainThatReachesItselfIsCutAndReportedOnce) {
  UseRecipes("", "[Loop]\r\nEffectCount=3\r\nEffect_0=Invert(1)\r\nEffect_1=Chain_Loop(A)\r\nEffect_2=Chain_Loop(A)\r\n"
                  "[Ping]\r\nEffectCount=2\r\nEffect_0=Chain_Pong(A)\r\nEffect_1=Flip(1)\r\n"
                  "[Pong]\r\nEffectCount=2\r\nEffect_0=Invert(1)\r\nEffect_1=Chain_Ping(A)\r\n");
  // Only the Invert takes effect. Both later steps call the chain that is already running, so they
  // are skipped, with one report for the two.
  EXPECT_TRUE(SamePixels(Filtered([](TRawBMP& b) { InvertFilter(b); }), Run("Chain_Loop", 1)));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("Chain_Loop"), std::string::npos);
  reports_.clear();
  // Ping runs Pong, whose Invert is applied and whose call back to Ping is cut; then Ping goes on
  // with its own Flip.
  EXPECT_TRUE(SamePixels(Filtered([](TRawBMP& b) { InvertFilter(b), FlipFilter(b); }), Run("Chain_Ping", 1)));
  EXPECT_EQ(reports_.size(), 1u);
  // The next application reports again.
  Run("Chain_Loop", 1);
  EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(NamedEffects, AMissingLensOrChainRaisesTheListIndexError) {
  UseRecipes("[Red]\r\nRed=A\r\n", "");
  EXPECT_THROW(Run("Lens_Blue", 5), Exception);
  // Lenses and chains are looked up separately: Red exists as a lens but not as a chain.
  EXPECT_THROW(Run("Chain_Red", 5), Exception);
  EXPECT_NO_THROW(Run("Lens_red", 5));  // list names compare without case
}

TEST_F(NamedEffects, TheShippedLensesAndChainsLoadAndApply) {
  UseShippedRecipes();
  EXPECT_EQ(LensList()->Texts(),
            (std::vector<std::string>{"Seppia", "Notte", "Caldo", "Freddo", "Biancoenero", "Vivace"}));
  EXPECT_EQ(ChainList()->Texts(),
            (std::vector<std::string>{"Vecchiafoto", "Acquerello", "Sogno", "Rilievo", "Vortice"}));
  // Each list keeps the loaded recipe beside its name, so Object(0) belongs to the first text,
  // Seppia. The casts rely on both lists holding TEffects objects.
  const TEffects& seppia = *static_cast<TEffects*>(LensList()->Object(0));
  EXPECT_TRUE(seppia.Grayscale);
  EXPECT_EQ(seppia.Blue, "-A/2");
  EXPECT_EQ(static_cast<TEffects*>(ChainList()->Object(1))->Steps.Texts(),
            (std::vector<std::string>{"OilPaint(A/20+2)", "GaussianBlur(1)", "Lens_Vivace(A)"}));

  // Seppia with 40: grey, then red + 40, green + 20, blue - 20.
  Model expected = GradientModel(7, 5);
  for (Rgb& p : expected.px) {
    const int g = (p[0] + p[1] + p[2]) / 3;
    // One bound per channel is enough, since blue only falls while green and red only rise. A grey
    // of 10 gives 0, 30 and 50.
    p = {std::max(g - 20, 0), std::min(g + 20, 255), std::min(g + 40, 255)};
  }
  EXPECT_TRUE(SamePixels(expected, Run("Lens_Seppia", 40)));
  // The lenses are run only to show that none of them throws or reports; the chains must also
  // change the picture.
  for (int i = 0; i < LensList()->Count(); ++i) Run("Lens_" + (*LensList())[i], 50);
  for (int i = 0; i < ChainList()->Count(); ++i) {
    const Model out = Run("Chain_" + (*ChainList())[i], 50);
    EXPECT_FALSE(SamePixels(GradientModel(7, 5), out)) << (*ChainList())[i];
  }
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(reports_.empty()) << reports_.front();
}

// FNV-1a of the pixel rows: a fingerprint of a picture too large to write out.
std::uint64_t Fingerprint(const TRawBMP& b) {
  // Starts from the 64-bit FNV offset basis. Each byte is xored in before the multiplication, so
  // the order of the bytes counts as well as their values. Only the 3 * width pixel bytes of a row
  // are taken.
  std::uint64_t h = 14695981039346656037ull;
  for (int y = 0; y < b.Height(); ++y)
    for (int i = 0; i < 3 * b.Width(); ++i) h = (h ^ b.Rows()[y][i]) * 1099511628211ull;
  return h;
}

// A picture of many rows and some texture, so that work shared out in bands of rows meets
// every band boundary and every edge case of the samplers.
void MakeTexture(TRawBMP& b, int w, int h) {
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.Rows()[y] + 3 * x;
      // The ramps over x and y stop just short of 255: column 300 of 301 gives 254. The third
      // channel mixes both coordinates and wraps at 256; (5, 3) gives 6 * 7 + 15 = 57.
      p[0] = std::uint8_t(x * 255 / w);
      p[1] = std::uint8_t(y * 255 / h);
      p[2] = std::uint8_t(((x ^ y) * 7 + x * y) & 0xFF);
    }
}

// The pixels each named effect gave when every filter ran row by row on one thread, fresh
// from a source and in place (as the steps of a chain run).
TEST_F(NamedEffects, LargePicturesKeepThePixelsOfTheRowByRowFilters) {
  UseShippedRecipes();
  // The two fingerprints differ only for FishEye, Spray and Twist. These fetch pixels from other
  // places than the one they write, so in place they can meet pixels already changed, and the
  // result depends on the order of writing. Sharing their rows out differently would change the
  // in-place values.
  const struct {
    const char* name;
    int amount;
    std::uint64_t fresh, inPlace;
  } cases[] = {
      {"GaussianBlur", 5, 0x719183c30961efafull, 0x719183c30961efafull},
      {"SplitBlur", 3, 0x1b2f983b682c1e60ull, 0x1b2f983b682c1e60ull},
      {"SplitBlur", -2, 0x872d3694935ca0d2ull, 0x872d3694935ca0d2ull},
      {"Sharpen", 2, 0x2f977322d4798dceull, 0x2f977322d4798dceull},
      {"Mosaic", 10, 0xa9bdd36a00b7bc68ull, 0xa9bdd36a00b7bc68ull},
      {"MonoNoise", 50, 0xfd60f15e841a83deull, 0xfd60f15e841a83deull},
      {"ColorNoise", 50, 0x18cc3bd7341bb306ull, 0x18cc3bd7341bb306ull},
      {"FishEye", 2, 0x41574308192b4d9bull, 0x676578d545730262ull},
      {"Spray", 5, 0xb886e1161ab6111full, 0xa57ea3eeadd2eae2ull},
      {"Twist", 5, 0xde7565689e19a738ull, 0x82f61383fdcba133ull},
      {"Twist", -3, 0xe72db31a7e2cd0bdull, 0x8d2a814a78bf8153ull},
      {"Grayscale", 1, 0x4fae109e507bcd85ull, 0x4fae109e507bcd85ull},
      {"OilPaint", 10, 0xd4d4476675e76d01ull, 0xd4d4476675e76d01ull},
      {"Fog", 5, 0xee593ad3a8ef122aull, 0xee593ad3a8ef122aull},
      {"Emboss", 1, 0x9d4c753049e5d33aull, 0x9d4c753049e5d33aull},
      {"HShift", 40, 0x4c4cd3ef205681f8ull, 0x4c4cd3ef205681f8ull},
      {"VShift", 70, 0x30e43fb6231950acull, 0x30e43fb6231950acull},
      {"Lens_Seppia", 50, 0x6e74b4734392a87dull, 0x6e74b4734392a87dull},
      {"Lens_Notte", 50, 0x2104b4e73219d3edull, 0x2104b4e73219d3edull},
      {"Lens_Caldo", 50, 0xe4ee6ac921b60764ull, 0xe4ee6ac921b60764ull},
      {"Lens_Freddo", 50, 0x91f8a6f21a8a34f0ull, 0x91f8a6f21a8a34f0ull},
      {"Lens_Biancoenero", 50, 0x20ee0bfae030e2efull, 0x20ee0bfae030e2efull},
      {"Lens_Vivace", 50, 0xba33d388d9762b74ull, 0xba33d388d9762b74ull},
      {"Chain_Vecchiafoto", 50, 0x3d5f4a5e08e46c5cull, 0x3d5f4a5e08e46c5cull},
      {"Chain_Acquerello", 50, 0xb06a1fae485e9711ull, 0xb06a1fae485e9711ull},
      {"Chain_Sogno", 50, 0xf9c2b5604a291a95ull, 0xf9c2b5604a291a95ull},
      {"Chain_Rilievo", 50, 0x60659963da12a5b8ull, 0x60659963da12a5b8ull},
      {"Chain_Vortice", 50, 0x363466425c54afddull, 0x363466425c54afddull},
  };
  for (const auto& c : cases) {
    // Both bitmaps are made anew for each case, because the in-place run overwrites the source.
    // The target goes in without a size, so ApplyNamedEffect has to give it the size of the
    // source.
    TRawBMP source, target;
    MakeTexture(source, 301, 203);
    RandomSource::ForThisThread().Seed(5);
    ApplyNamedEffect(target, source, c.name, c.amount);
    EXPECT_EQ(Fingerprint(target), c.fresh) << c.name << " " << c.amount;
    // Seeded again so that the in-place run draws the same random numbers as the first one.
    RandomSource::ForThisThread().Seed(5);
    ApplyNamedEffect(source, source, c.name, c.amount);
    EXPECT_EQ(Fingerprint(source), c.inPlace) << c.name << " in place";
  }
  TRawBMP source, target;
  MakeTexture(source, 301, 203);
  // The rotation is called directly rather than by name, into a target larger than the source, so
  // pixels beyond the source's edges count in the fingerprint too.
  target.SetSize(341, 251);
  SmoothRotateFilter(source, target, 150, 100, 33);
  EXPECT_EQ(Fingerprint(target), 0x49d4c65a12a3d99cull);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(NamedEffects, AHugeStepCountInADamagedFileCostsNothing) {
  UseRecipes("", "[Big]\r\nEffectCount=2147483647\r\neffect_1=Invert(1)\r\nEffect_01=Flip(1)\r\nEffect_0=\r\n");
  const TEffects& big = *static_cast<TEffects*>(ChainList()->Object(0));
  // The list ends with the last step present, not at EffectCount. Keys compare without case, so
  // effect_1 is step 1, while Effect_01 is not taken for it. The empty Effect_0 keeps its place,
  // so the later step does not move up.
  EXPECT_EQ(big.Steps.Texts(), (std::vector<std::string>{"", "Invert(1)"}));
}

}  // namespace
}  // namespace ravelo
