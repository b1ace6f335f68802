/*
 * Checks timestamps, differences between times of day and the freeing of a list with its objects,
 * all on fixed dates.
 */
#include "foundation/Support/Supporto.h"

#include <gtest/gtest.h>

#include "foundation/DateTime.h"

namespace ravelo {
namespace {

TDateTime At(int h, int m, int s, int ms, int day = 7) { return EncodeDateTime({2013, 5, day, h, m, s, ms}); }

TEST(MakeTimestamp, SeventeenDigits) {
  EXPECT_EQ(MakeTimestamp(At(14, 5, 9, 42)), "20130507140509042");
  // The year is padded to four digits, which keeps the length at seventeen.
  EXPECT_EQ(MakeTimestamp(EncodeDateTime({999, 1, 2, 3, 4, 5, 6})), "09990102030405006");
}

TEST(TimeDifference, FirstDifferingPartOfTheTimeOfDay) {
  EXPECT_EQ(TimeDifference(At(10, 0, 5, 0), At(10, 0, 7, 0), false), -2);
  EXPECT_EQ(TimeDifference(At(10, 0, 5, 100), At(10, 0, 5, 900), false), 0);
  EXPECT_EQ(TimeDifference(At(10, 0, 5, 100), At(10, 0, 5, 900), true), -800);
  // The times are one second apart, but the hours differ first, so the result is 1, counted in
  // hours.
  EXPECT_EQ(TimeDifference(At(11, 0, 0, 0), At(10, 59, 59, 0), false), 1);
  EXPECT_EQ(TimeDifference(At(10, 0, 5, 0, 1), At(10, 0, 5, 0, 20), true), 0);  // dates ignored
}

TEST(FreeStringListAndObjects, FreesObjectsAndLeavesNull) {
  // Static, because a member of a local class cannot use an ordinary local variable.
  static std::vector<int> freed;
  struct Tracked : TObject {
    explicit Tracked(int id) : id(id) {}
    ~Tracked() override { freed.push_back(id); }
    int id;
  };
  std::unique_ptr<TStringList> list;
  FreeStringListAndObjects(list);  // nothing to do
  list = std::make_unique<TStringList>();
  list->Add("a", std::make_unique<Tracked>(1));
  list->Add("b");
  list->Add("c", std::make_unique<Tracked>(3));
  FreeStringListAndObjects(list);
  EXPECT_EQ(list, nullptr);
  // Objects are freed from the last to the first, and "b", which has none, is passed over.
  EXPECT_EQ(freed, (std::vector<int>{3, 1}));
}

}  // namespace
}  // namespace ravelo
