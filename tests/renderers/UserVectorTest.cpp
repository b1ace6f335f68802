/*
 * Runs ParseUserVector over a table of lines and compares its return value, the style and the
 * points it leaves behind. Each case starts from the same target, so an expected before or kept
 * means that the parser left that part alone, while own means that it took the fallback style
 * passed in. Style and points are judged apart: a bad style still lets good points through, and
 * bad points still let the style change.
 */
#include "renderers/UserVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravelo {
namespace {

using Items = std::vector<std::string>;

TEST(ParseUserVectorTest, TakesAttributesAndCoordinatesOrKeepsWhatItHad) {
  const TVectorStyle own{TPen{0x111111, TPenStyle::psDot, 2}, TBrush{0x222222, TBrushStyle::bsVertical}, true};
  const TVectorStyle before{TPen{0x999999}, TBrush{0x888888}, false};
  const std::vector<TVectorPoint> kept{{9, 9}, {8, 8}};
  // What the six items 255,1,3,65280,6,1 come to. $FF00 is 65280 in hexadecimal, so both spellings
  // expect this style.
  const TVectorStyle given{TPen{255, TPenStyle::psDash, 3}, TBrush{0xFF00, TBrushStyle::bsCross}, true};
  std::string numbers64, numbers66;
  // The first number goes in without a comma, as an empty item would spoil the line. 64 numbers
  // make 32 points, 66 make 33.
  for (int i = 0; i < 64; ++i) numbers64 += i ? ",0.5" : "0.5";
  numbers66 = numbers64 + ",1,1";

  struct Case {
    std::string line;
    // Expected return value: true even where style and points are both refused, false just for the
    // line without an equals sign.
    bool isVector;
    TVectorStyle style;
    std::vector<TVectorPoint> points;
  } cases[] = {
      {"usrRectangle=0,0,1,0,1,1,0,1", true, own, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"255,1,3,65280,6,1=0,0,1,1", true, given, {{0, 0}, {1, 1}}},
      {"255, 1, 3, $FF00, 6, 1=0,0,1,1", true, given, {{0, 0}, {1, 1}}},
      {"255,1,3,x,6,1=0,0,1,1", true, own, {{0, 0}, {1, 1}}},  // one item no integer: all six are the control's
      {"255,1,1001,65280,6,1=0,0,1,1", true, own, {{0, 0}, {1, 1}}},  // a pen wider than the bound: the same
      {"255,1,-1,65280,6,1=0,0,1,1", true, own, {{0, 0}, {1, 1}}},
      {"255,1,1000,65280,6,1=0,0,1,1", true, {TPen{255, TPenStyle::psDash, 1000}, given.brush, true}, {{0, 0}, {1, 1}}},
      {"1,2,3,4,5=0.5,0.25", true, own, {{0.5, 0.25}}},
      {"=0.5,0.25", true, own, {{0.5, 0.25}}},
      {"1,300,1,0,1,0=1e0,-0.5", true, {TPen{1, TPenStyle(300 & 0xFF), 1}, TBrush{0, TBrushStyle::bsClear}, false},
       {{1, -0.5}}},
      {"1,0,1,0,0,-4=0,0,1,1", true, {TPen{1}, TBrush{0}, false}, {{0, 0}, {1, 1}}},
      {"a=0 0 , 1 1", true, own, {{0, 0}, {1, 1}}},
      {"a=\"0.5\",\"0.25\"", true, own, {{0.5, 0.25}}},
      {"a=0,0,1", true, own, kept},        // odd count
      {"a=0,,1,1", true, own, kept},       // empty item
      {"a=", true, own, kept},             // no numbers
      {"a=0.5,abc", true, own, kept},      // not a number
      {"a=\"0,5\",1", true, own, kept},    // the decimal separator is "." only
      {"a=inf,0", true, own, kept},
      {"a=" + numbers64, true, own, std::vector<TVectorPoint>(32, {0.5, 0.5})},
      {"a=" + numbers66, true, own, kept},  // more points than the store holds
      {"no equals sign", false, before, kept},
  };
  for (const Case& c : cases) {
    // A fresh target for each line, so that no result carries over into the next case.
    TUserVector v{before, kept};
    EXPECT_EQ(ParseUserVector(c.line, own, v), c.isVector) << c.line;
    EXPECT_EQ(v.style, c.style) << c.line;
    EXPECT_EQ(v.points, c.points) << c.line;
  }
}

}  // namespace
}  // namespace ravelo
