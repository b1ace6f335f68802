#include "catalog/Keysearch.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/catalog/CatalogFixture.h"

namespace ravelo {
namespace {

TEST(KeySearch, KeysMatchTable) {
  struct Case {
    const char* stored;
    const char* search;
    bool all, caseSensitive, match;
  } cases[] = {
      {"red,blue", "red car", false, false, true},    // any key is enough
      {"RED,blue", "red car", false, false, true},    // in any mix of case
      {"red,blue", "red car", true, false, false},    // all keys: car is missing
      {"red,car", "Car RED", true, false, true},
      {"red,car", "Red", false, true, false},         // case-sensitive: Red is not red
      {"concatenate", "cat", false, false, true},     // a key may sit inside a word
      {"città,mare", "CITTÀ", false, false, true},    // upper case beyond ASCII
      {"a b,c", "\"a b\"", false, true, true},        // a quoted key keeps its blank
      {"", "", false, false, true},                   // no keys match every row
      {"", "", true, false, true},
      {"", "x", false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeysMatch(c.stored, SplitSearchKeys(c.search), c.all, c.caseSensitive), c.match)
        << c.stored << " / " << c.search << " all " << c.all << " case " << c.caseSensitive;
}

class KeySearchTable : public test::CatalogFixture {
 protected:
  void AddKeys(int n, const std::string& keys) {
    TzorMemTable& t = *DC->TblExtra;
    t.Append();
    t.FieldByName("ImgIndex")->SetAsInteger(n);
    t.FieldByName("Keys")->SetAsString(keys);
    t.Post();
  }
  int Current() { return DC->TblExtra->FieldByName("ImgIndex")->AsInteger(); }
};

TEST_F(KeySearchTable, StepsForwardThroughMatchesAndNeverWraps) {
  AddKeys(0, "red");
  AddKeys(1, "green");
  AddKeys(2, "dark red");
  AddKeys(3, "blue");
  DC->TblExtra->First();
  EXPECT_EQ(FindNextKeyMatch(*DC->TblExtra, "red", false, false), 2);  // starts after the current row
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(FindNextKeyMatch(*DC->TblExtra, "red", false, false), -1);
  EXPECT_EQ(Current(), 2);  // back where it was
  EXPECT_EQ(FindNextKeyMatch(*DC->TblExtra, "", false, false), 3);  // an empty search: the next row
}

TEST_F(KeySearchTable, PastTheEndStartsFromTheFirstRow) {
  AddKeys(0, "red");
  AddKeys(1, "green");
  for (DC->TblExtra->First(); !DC->TblExtra->Eof(); DC->TblExtra->Next()) {
  }
  EXPECT_EQ(FindNextKeyMatch(*DC->TblExtra, "red", false, false), 0);
}

TEST_F(KeySearchTable, EmptyTableFindsNothing) {
  EXPECT_EQ(FindNextKeyMatch(*DC->TblExtra, "red", false, false), -1);
}

}  // namespace
}  // namespace ravelo
