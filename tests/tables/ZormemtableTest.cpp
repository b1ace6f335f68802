/*
 * Drives the in-memory table through its cursor, editing, lookup, sorting and field access,
 * checking what the current row shows after each step. Every test builds its own table, so no rows
 * carry over. Walk reads one field from the first row to the last to give the visible order.
 * SlotOf looks beneath that at the record store, where a row's slot need not match its place in
 * the order.
 */
#include "tables/Zormemtable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tables/CatalogTables.h"

namespace ravelo {
namespace {

using test::AppendScreen;
using test::MakeTblExtra;
using test::MakeTblScreens;

// Leaves the cursor at Eof, so a test that cares about the current row checks it before the walk
// or moves again afterwards. An empty table gives an empty vector.
std::vector<int> Walk(TzorCustomMemTable& t, const char* field = "ImgIndex") {
  std::vector<int> values;
  for (t.First(); !t.Eof(); t.Next()) values.push_back(t.FieldByName(field)->AsInteger());
  return values;
}

TEST(MemTableCursor, EmptyTableHasNoCurrentRow) {
  auto t = MakeTblScreens();
  t->First();
  EXPECT_TRUE(t->Bof());
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(t->IsEmpty());
  EXPECT_EQ(t->RecordCount(), 0);
  // Row numbers start at 1, and -1 stands for no row. Reading a field is still allowed and gives
  // null, while Delete needs a row and throws.
  EXPECT_EQ(t->RecNo(), -1);
  EXPECT_TRUE(t->FieldByName("ImgIndex")->IsNull());
  EXPECT_THROW(t->Delete(), EDatabaseError);
}

TEST(MemTableCursor, AppendedRowsAreNumberedAndWalkedInOrder) {
  auto t = MakeTblScreens();
  for (int i = 1; i <= 3; ++i) {
    AppendScreen(*t, i * 10);
    EXPECT_EQ(t->RecNo(), i);
    EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), i * 10);
  }
  EXPECT_EQ(t->RecordCount(), 3);
  EXPECT_EQ(Walk(*t), (std::vector<int>{10, 20, 30}));
  // Moving back from the end, and past the start.
  t->Last();
  EXPECT_TRUE(t->Eof());
  t->Prior();
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 20);
  t->Prior();
  t->Prior();
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 10);
  t->SetRecNo(3);
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 30);
  // MoveBy returns the steps really made: only two rows lie before row 3, so asking for -5 gives
  // -2.
  EXPECT_EQ(t->MoveBy(-5), -2);
  EXPECT_TRUE(t->Bof());
}

TEST(MemTableCursor, EditPostsAndCancelRestores) {
  auto t = MakeTblScreens();
  AppendScreen(*t, 1);
  AppendScreen(*t, 2);
  t->First();
  t->Edit();
  t->FieldByName("Selected")->SetAsBoolean(true);
  t->FieldByName("Path")->SetAsString("/tmp/a much longer path than before.png");
  t->Post();
  t->Edit();
  t->FieldByName("Path")->SetAsString("discarded");
  t->Cancel();
  // Leaving the row and coming back makes the checks cover the stored row, not just what the
  // cancelled edit left showing.
  t->Last();
  t->First();
  EXPECT_TRUE(t->FieldByName("Selected")->AsBoolean());
  EXPECT_EQ(t->FieldByName("Path")->AsString(), "/tmp/a much longer path than before.png");
  // Writing outside an editing state is refused.
  EXPECT_THROW(t->FieldByName("Width")->SetAsInteger(5), EMemTableError);
  // Cancelling an append goes back to the row shown before.
  t->Next();
  t->Append();
  t->FieldByName("ImgIndex")->SetAsInteger(99);
  t->Cancel();
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 2);
  EXPECT_EQ(t->RecordCount(), 2);
}

// The slot of the store that holds the row with this ImgIndex, -1 when none does.
int SlotOf(TzorCustomMemTable& t, int imgIndex) {
  const auto& rows = t.Common().RecordList();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A freed slot stays in the list as a null entry, so the other rows keep their slot numbers.
    if (!rows[i]) continue;
    // Field reads now come from this record without moving the cursor. The override has to be
    // cleared before returning, or later reads would still see this record instead of the current
    // row.
    t.SetOverrideActiveRecord(rows[i]);
    const int value = t.FieldByName("ImgIndex")->AsInteger();
    t.SetOverrideActiveRecord(nullptr);
    if (value == imgIndex) return static_cast<int>(i);
  }
  return -1;
}

TEST(MemTableCursor, DeleteRemovesTheRowAndFreedSlotsAreReusedLastFirst) {
  auto t = MakeTblScreens();
  AppendScreen(*t, 1);
  t->Delete();
  EXPECT_TRUE(t->IsEmpty());
  AppendScreen(*t, 2);
  EXPECT_EQ(SlotOf(*t, 2), 0);

  for (int i = 3; i <= 5; ++i) AppendScreen(*t, i);
  t->First();
  t->Next();
  t->Delete();  // 3, slot 1: the cursor moves to the row that followed
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 4);
  EXPECT_EQ(Walk(*t), (std::vector<int>{2, 4, 5}));
  t->Last();
  t->Delete();  // 5, slot 3
  // Slots 1 and 3 are free here, 3 being the last freed. So 6 takes slot 3, 7 takes slot 1, and 8
  // finds none free and gets the new slot 4. The walk still follows the order of appending.
  for (int i = 6; i <= 8; ++i) AppendScreen(*t, i);
  EXPECT_EQ(SlotOf(*t, 6), 3);
  EXPECT_EQ(SlotOf(*t, 7), 1);
  EXPECT_EQ(SlotOf(*t, 8), 4);
  EXPECT_EQ(Walk(*t), (std::vector<int>{2, 4, 6, 7, 8}));
}

TEST(MemTableCursor, InsertPlacesTheRowBeforeTheCurrentOne) {
  auto t = MakeTblExtra();
  for (int i : {1, 2, 3}) {
    t->Append();
    t->FieldByName("ImgIndex")->SetAsInteger(i);
    t->Post();
  }
  t->SetRecNo(2);
  t->Insert();
  t->FieldByName("ImgIndex")->SetAsInteger(9);
  t->Post();
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 9);
  EXPECT_EQ(Walk(*t), (std::vector<int>{1, 9, 2, 3}));
}

TEST(MemTableLocate, FindsARowOrLeavesTheCursor) {
  auto t = MakeTblScreens();
  for (int i = 1; i <= 30; ++i) AppendScreen(*t, i * 2);
  t->SortOn("ImgIndex", 0);
  // The cases depend on their order, as a failed search leaves the row found before it. After 60
  // is found, the missing keys 31 (between rows), 0 (below the first) and 61 (above the last) must
  // still show 60.
  struct Case {
    int key;
    bool found;
    int shownAfter;
  } cases[] = {{2, true, 2}, {60, true, 60}, {31, false, 60}, {0, false, 60}, {61, false, 60}, {40, true, 40}};
  for (const Case& c : cases) {
    EXPECT_EQ(t->Locate("ImgIndex", c.key, 0), c.found) << c.key;
    EXPECT_EQ(t->Found(), c.found) << c.key;
    EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), c.shownAfter) << c.key;
  }
  // On a field that is not the sort key the rows are scanned.
  EXPECT_TRUE(t->Locate("Path", "/home/user/.local/share/Ravelo/Screenshots/Capture_8.png", 0));
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 8);
  EXPECT_TRUE(t->Locate("Path", "/HOME/USER/.local/share/Ravelo/Screenshots/capture_12", loCaseInsensitive | loPartialKey));
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 12);
  // A search on several fields needs an array with one value for each. A single value for two
  // fields is refused below with EMemTableError, an unknown field with EDatabaseError.
  EXPECT_TRUE(t->Locate("ImgIndex;Width", TVariant::Array({TVariant(14), TVariant(1920)}), 0));
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 14);
  EXPECT_THROW(t->Locate("Nope", 1, 0), EDatabaseError);
  EXPECT_THROW(t->Locate("ImgIndex;Width", 1, 0), EMemTableError);
}

TEST(MemTableSort, SortOnOrdersRowsAndPlacesLaterRows) {
  auto t = MakeTblScreens();
  for (int i : {5, 3, 9, 1, 7, 2, 8}) AppendScreen(*t, i);
  t->SortOn("ImgIndex", 0);
  EXPECT_EQ(Walk(*t), (std::vector<int>{1, 2, 3, 5, 7, 8, 9}));
  // While a sort is active a new row goes to its sorted place, 6 between 5 and 7, and stays
  // current after the post.
  AppendScreen(*t, 6);
  AppendScreen(*t, 10);
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 10);
  EXPECT_EQ(Walk(*t), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
  // An edit that changes the key moves the row.
  ASSERT_TRUE(t->Locate("ImgIndex", 1, 0));
  t->Edit();
  t->FieldByName("ImgIndex")->SetAsInteger(11);
  t->Post();
  EXPECT_EQ(Walk(*t), (std::vector<int>{2, 3, 5, 6, 7, 8, 9, 10, 11}));
  t->SortOn("ImgIndex:D", 0);
  EXPECT_EQ(Walk(*t), (std::vector<int>{11, 10, 9, 8, 7, 6, 5, 3, 2}));
  // An empty field list goes back to row order, which sorting and key edits leave alone: the row
  // appended as 1 now holds 11 and still stands fourth.
  t->SortOn("", 0);
  EXPECT_EQ(t->CurIndex(), t->Indexes().RowOrderIndex());
  EXPECT_EQ(Walk(*t), (std::vector<int>{5, 3, 9, 11, 7, 2, 8, 6, 10}));
}

TEST(MemTableFields, ValuesAreStoredAsTheFieldTakesThem) {
  auto t = MakeTblExtra();
  t->Append();
  t->FieldByName("ImgIndex")->SetAsString("42");
  t->FieldByName("Title")->SetAsString(std::string(300, 't'));
  t->FieldByName("Keys")->SetAsString("caf\xC3\xA9");
  t->Post();
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 42);
  EXPECT_EQ(t->FieldByName("Title")->AsString(), std::string(256, 't'));
  EXPECT_EQ(t->FieldByName("Keys")->AsString(), "caf\xC3\xA9");
  EXPECT_TRUE(t->FieldByName("Text")->IsNull());
  EXPECT_EQ(t->FieldByName("Text")->AsString(), "");
  t->Edit();
  t->FieldByName("ImgIndex")->Clear();
  t->Post();
  // Null is kept apart from zero: the cleared field reads as 0, but only IsNull tells that it
  // holds no value.
  EXPECT_TRUE(t->FieldByName("ImgIndex")->IsNull());
  EXPECT_EQ(t->FieldByName("ImgIndex")->AsInteger(), 0);
  t->Edit();
  EXPECT_THROW(t->FieldByName("ImgIndex")->SetAsString("x1"), EDatabaseError);
  t->Cancel();
}

TEST(MemTableOpen, OpeningNeedsFieldsAndClosingEmptiesTheTable) {
  TzorMemTable bare;
  EXPECT_THROW(bare.Open(), EMemTableError);
  try {
    bare.Open();
  } catch (const EMemTableError& e) {
    EXPECT_STREQ(e.what(), "There must be at least one field");
  }
  EXPECT_FALSE(bare.Active());

  auto t = MakeTblScreens();
  AppendScreen(*t, 1);
  t->Close();
  t->Open();
  EXPECT_EQ(t->RecordCount(), 0);
  EXPECT_EQ(t->FieldCount(), 9);
  // Nine fields have the indexes 0 to 8, so 9 is the first one past the end.
  EXPECT_THROW(t->GetModifiedFlags(9), ERangeError);
  try {
    t->GetModifiedFlags(-1);
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(), "Out of range (-1)");
  }
}

}  // namespace
}  // namespace ravelo
