/*
 * Checks how mouse presses, moves and releases become frame and object geometry, and tests two
 * helpers that number captions and judge a rubber band. The controller works on raw pointers to
 * shapes the tests own, declared before it so that they outlive it. Select comes first,
 * AddToSelection widens the frame to the union of the bounds, and a drag then moves the frame. A
 * single object follows live unless live drag is off; several objects wait for the release.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "designer/Genericdesigner.h"
#include "designer/Modificatore.h"
#include "designer/Oggettoforma.h"

namespace ravelo {
namespace {

std::unique_ptr<TOggetto> Shape(QRect bounds) {
  auto shape = std::make_unique<TOggettoForma>(TStringList{"X=0", "Y=0", "W=10", "H=10", "Shape=0", "PenColor=0", "PenStyle=0", "SurfaceType=1", "Pattern=1", "BackColor=0", "ForeColor=0", "Image=0"});
  shape->SetPosition(bounds.x(), bounds.y());
  shape->SetSize(bounds.width(), bounds.height());
  return shape;
}

QRect Bounds(const TOggetto& object) { return {object.GetPosition(), object.GetSize()}; }

// Drags with the left button from a press at `from` on the object to the page point `to`.
void Drag(TModificatore& controller, QPoint from, QPoint to) {
  controller.FrameMouseDown(Qt::LeftButton, from, controller.Frame().topLeft());
  controller.FrameMouseMove(Qt::LeftButton, to);
}

TEST(ModificatoreTest, FrameDragsSnapToTheGrid) {
  struct Case {
    int step;
    QPoint by;
    QPoint expected;
  };
  // The frame's corner is cut to the grid toward zero, after the distance is added: with step 5,
  // 113 gives 110 and 87 gives 85; with step 10, -3 gives 0 and -13 gives -10. Cutting the
  // distance instead would put 87 at 90.
  for (const Case& c : {Case{1, {13, 0}, {113, 100}}, Case{5, {13, 0}, {110, 100}}, Case{5, {-13, 7}, {85, 105}},
                        Case{10, {-103, -101}, {0, 0}}, Case{10, {-113, 0}, {-10, 100}}}) {
    auto object = Shape({100, 100, 40, 30});
    TModificatore controller({500, 400});
    controller.SetGridStep(c.step, c.step);
    controller.Select(object.get());
    Drag(controller, {110, 110}, QPoint(110, 110) + c.by);
    EXPECT_EQ(controller.Frame().topLeft(), c.expected) << c.step << " " << c.by.x();
    EXPECT_EQ(object->GetPosition(), c.expected) << "a single object follows the live drag";
    controller.FrameMouseUp(Qt::LeftButton, {});
    EXPECT_EQ(object->GetPosition(), c.expected);
    EXPECT_EQ(object->GetSize(), QSize(40, 30));
  }
}

TEST(ModificatoreTest, SeveralObjectsMoveTogetherAtTheRelease) {
  std::vector<std::unique_ptr<TOggetto>> objects;
  for (QRect r : {QRect(10, 10, 20, 20), QRect(50, 40, 10, 30), QRect(30, 100, 5, 5)}) objects.push_back(Shape(r));
  TModificatore controller({500, 400});
  controller.Select(objects[0].get());
  controller.AddToSelection(objects[1].get());
  controller.AddToSelection(objects[2].get());
  // The right edge is the largest of 30, 60 and 35, the bottom edge the largest of 30, 70 and 105,
  // so the frame is 60 - 10 = 50 by 105 - 10 = 95.
  EXPECT_EQ(controller.Frame(), QRect(10, 10, 50, 95));
  EXPECT_FALSE(controller.HandlesEnabled());
  Drag(controller, {20, 20}, {45, 27});
  EXPECT_EQ(Bounds(*objects[0]), QRect(10, 10, 20, 20)) << "only the frame moves during the drag";
  controller.FrameMouseMove(Qt::NoButton, {300, 300});
  EXPECT_EQ(controller.Frame().topLeft(), QPoint(35, 17)) << "a move without the button changes nothing";
  controller.FrameMouseUp(Qt::LeftButton, {45, 27});
  // Each object is shifted by the way the frame went, (25, 7), so the distances between them stay
  // as they were.
  EXPECT_EQ(objects[0]->GetPosition(), QPoint(35, 17));
  EXPECT_EQ(objects[1]->GetPosition(), QPoint(75, 47));
  EXPECT_EQ(objects[2]->GetPosition(), QPoint(55, 107));
  EXPECT_TRUE(controller.HandlesEnabled());
}

TEST(ModificatoreTest, FrameFitsObjectsAtNegativeCoordinates) {
  auto a = Shape({-50, -40, 10, 10});
  auto b = Shape({-30, -20, 5, 5});
  TModificatore controller({500, 400});
  controller.Select(a.get());
  controller.AddToSelection(b.get());
  // The edges come from the objects alone: from -50 to -25 and from -40 to -15, 25 each way. A
  // union that started from an empty rectangle at the origin would reach to 0.
  EXPECT_EQ(controller.Frame(), QRect(-50, -40, 25, 25));
}

TEST(ModificatoreTest, HandlesResizeTheCurrentObject) {
  struct Case {
    int tag;
    int step;
    QPoint to;
    QRect expected;
  };
  // The object lies at (100, 100), 60 x 40: right edge 160, bottom edge 140.
  for (const Case& c : {
           // A size of 7 passes and one of 6 is refused, which leaves the frame as it was: a left
           // handle at 153 leaves 160 - 153 = 7, at 154 it leaves 6, at 200 a negative width. The
           // limit is tested before the grid, as the right handle at 107 passes with 7 and then
           // snaps to 5. Left and top handles move the near edge and hold the far one.
           Case{hBottomRight, 1, {150, 180}, {100, 100, 50, 80}},
           Case{hBottomRight, 20, {150, 180}, {100, 100, 40, 80}},
           Case{hBottomRight, 1, {106, 106}, {100, 100, 60, 40}},
           Case{hLeftMiddle, 1, {154, 120}, {100, 100, 60, 40}},
           Case{hLeftMiddle, 1, {200, 120}, {100, 100, 60, 40}},
           Case{hLeftMiddle, 1, {153, 120}, {153, 100, 7, 40}},
           Case{hLeftMiddle, 5, {153, 120}, {150, 100, 10, 40}},
           Case{hTopLeft, 1, {80, 90}, {80, 90, 80, 50}},
           Case{hTopMiddle, 1, {0, 133}, {100, 133, 60, 7}},
           Case{hRightMiddle, 5, {107, 0}, {100, 100, 5, 40}},
           Case{hTopRight, 1, {190, 60}, {100, 60, 90, 80}},
           Case{hBottomLeft, 1, {90, 150}, {90, 100, 70, 50}},
           Case{hBottomMiddle, 1, {500, 170}, {100, 100, 60, 70}},
       }) {
    auto object = Shape({100, 100, 60, 40});
    TModificatore controller({500, 400});
    controller.SetGridStep(c.step, c.step);
    controller.Select(object.get());
    // No press is sent: the tag and the held button are enough to start a resize.
    controller.HandleMouseMove(c.tag, Qt::LeftButton, c.to);
    EXPECT_EQ(controller.Frame(), c.expected) << c.tag << " to " << c.to.x() << "," << c.to.y();
    controller.HandleMouseUp(c.tag, Qt::LeftButton);
    EXPECT_EQ(Bounds(*object), c.expected) << c.tag;
  }
}

TEST(ModificatoreTest, WithoutLiveDragTheObjectChangesAtTheRelease) {
  auto object = Shape({100, 100, 60, 40});
  TModificatore controller({500, 400});
  // The frame alone takes the new bounds, 160 - 80 = 80 by 140 - 80 = 60, and the release hands
  // them to the object.
  controller.SetLiveDrag(false);
  controller.Select(object.get());
  controller.HandleMouseMove(hTopLeft, Qt::LeftButton, {80, 80});
  EXPECT_EQ(Bounds(*object), QRect(100, 100, 60, 40));
  controller.HandleMouseMove(hTopLeft, Qt::RightButton, {10, 10});
  EXPECT_EQ(controller.Frame(), QRect(80, 80, 80, 60)) << "only the left button resizes";
  controller.HandleMouseUp(hTopLeft, Qt::LeftButton);
  EXPECT_EQ(Bounds(*object), QRect(80, 80, 80, 60));
}

TEST(ModificatoreTest, HandlesSitOnTheFrame) {
  auto object = Shape({10, 20, 31, 41});
  TModificatore controller({500, 400});
  controller.Select(object.get());
  controller.ShowFrame();
  // The index in this list is the tag. The far handles sit at x + width, 10 + 31 = 41, and not at
  // QRect::right(), which is 40; the middles halve downward, 10 + 15 = 25 and 20 + 20 = 40.
  const std::vector<QPoint> centres = {{25, 20}, {25, 61}, {41, 40}, {10, 40}, {41, 20}, {10, 20}, {41, 61}, {10, 61}};
  for (int tag = 0; tag < kHandleCount; ++tag) {
    EXPECT_EQ(controller.HandleRect(tag), QRect(centres[tag] - QPoint(2, 2), QSize(5, 5))) << tag;
    EXPECT_EQ(controller.HandleAt(centres[tag]), tag);
  }
  EXPECT_EQ(controller.HandleAt({25, 30}), -1);
}

TEST(ModificatoreTest, AlignAndCentre) {
  struct Case {
    int mode;
    std::vector<QPoint> expected;
  };
  // Three objects: (10, 10) 20 x 20, (50, 40) 10 x 30, (30, 100) 5 x 5; frame (10, 10) 50 x 95;
  // page 501 x 400.
  for (const Case& c : {
           // The edge modes line the objects up on the frame, for the right edge 60 - 20 = 40, 60
           // - 10 = 50 and 60 - 5 = 55. The centre modes move the group as a whole: (501 - 50) / 2
           // = 225, so each x grows by 215; (400 - 95) / 2 = 152, so each y grows by 142.
           Case{amLeft, {{10, 10}, {10, 40}, {10, 100}}},
           Case{amTop, {{10, 10}, {50, 10}, {30, 10}}},
           Case{amRight, {{40, 10}, {50, 40}, {55, 100}}},
           Case{amBottom, {{10, 85}, {50, 75}, {30, 100}}},
           Case{amCentreHorizontally, {{225, 10}, {265, 40}, {245, 100}}},
           Case{amCentreVertically, {{10, 152}, {50, 182}, {30, 242}}},
       }) {
    std::vector<std::unique_ptr<TOggetto>> objects;
    for (QRect r : {QRect(10, 10, 20, 20), QRect(50, 40, 10, 30), QRect(30, 100, 5, 5)}) objects.push_back(Shape(r));
    TModificatore controller({501, 400});
    controller.Select(objects[0].get());
    controller.AddToSelection(objects[1].get());
    controller.AddToSelection(objects[2].get());
    controller.Align(c.mode);
    for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(objects[i]->GetPosition(), c.expected[i]) << c.mode << " " << i;
  }
  auto wide = Shape({0, 0, 101, 10});
  auto huge = Shape({0, 0, 600, 10});
  TModificatore controller({500, 400});
  controller.Select(wide.get());
  controller.Align(amCentreHorizontally);
  EXPECT_EQ(wide->GetPosition().x(), 199);
  controller.Select(huge.get());
  controller.Align(amCentreHorizontally);
  EXPECT_EQ(huge->GetPosition().x(), -50) << "halving rounds toward minus infinity";
}

TEST(ModificatoreTest, RightReleaseOpensTheMenuAndOnlyLeftMoves) {
  auto object = Shape({100, 100, 40, 30});
  std::vector<QPoint> menus;
  TModificatore controller({500, 400}, [&](QPoint at) { menus.push_back(at); });
  controller.Select(object.get());
  controller.FrameMouseDown(Qt::RightButton, {110, 110}, {100, 100});
  controller.FrameMouseUp(Qt::RightButton, {112, 113});
  // One entry means the press opened nothing. The menu gets the release point, 2 and 3 pixels away
  // from the press.
  EXPECT_EQ(menus, std::vector<QPoint>{QPoint(112, 113)});
  EXPECT_EQ(object->GetPosition(), QPoint(100, 100));
}

TEST(GenericdesignerTest, NumberingCountsTrailingDigitsOfTheSameBase) {
  struct Case {
    std::string refBase;
    std::vector<std::string> captions;
    int expected;
  };
  // The result is the highest number behind the base plus one, or 1 without a match. The digits
  // must end the caption and what stands before them must equal the base, so Txt12a and XTxt9 do
  // not count. Numbers whose successor does not fit an int are passed over: 2147483647 is skipped,
  // 2147483646 still gives 2147483647.
  for (const Case& c : {
           Case{"Freccia", {"Freccia1", "Freccia7", "Testo3"}, 8},
           Case{"Testo", {"Freccia1", "Freccia7", "Testo3"}, 4},
           Case{"Txt", {}, 1},
           Case{"Txt", {"Txt1", "Txt4"}, 5},
           Case{"Txt", {"Txt", "", "Txt0"}, 1},
           Case{"Txt", {"Txt12a", "XTxt9", "Tx9"}, 1},
           Case{"", {"42", "Txt50"}, 43},
           Case{"Txt", {"Txt99999999999999999999", "Txt2147483647", "Txt3"}, 4},
           Case{"Txt", {"Txt2147483646"}, 2147483647},
       }) {
    EXPECT_EQ(CalcolaRefIndex(c.refBase, c.captions), c.expected) << c.refBase;
  }
}

TEST(GenericdesignerTest, RubberBandSelectsWhatLiesStrictlyInside) {
  struct Case {
    QRect object;
    QPoint from, to;
    bool inside;
  };
  // Either corner may come first. Touching counts as outside: a left edge at 10, or 20 + 30 = 50
  // on the right or below. A band without area holds nothing.
  for (const Case& c : {
           Case{{20, 20, 10, 10}, {10, 10}, {50, 50}, true},
           Case{{20, 20, 10, 10}, {50, 50}, {10, 10}, true},
           Case{{20, 20, 10, 10}, {50, 10}, {10, 50}, true},
           Case{{10, 20, 10, 10}, {10, 10}, {50, 50}, false},
           Case{{20, 20, 30, 10}, {10, 10}, {50, 50}, false},
           Case{{20, 20, 10, 30}, {10, 10}, {50, 50}, false},
           Case{{20, 20, 10, 10}, {10, 10}, {10, 10}, false},
       }) {
    EXPECT_EQ(IsInsideBand(c.object, c.from, c.to), c.inside) << c.object.x() << "," << c.object.width();
  }
}

}  // namespace
}  // namespace ravelo
