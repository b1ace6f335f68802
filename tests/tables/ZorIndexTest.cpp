/*
 * Checks how the table engine stores records, reads field lists, compares values and rows, and
 * keeps its indexes. Tests that need rows build a small table, append to it and compare the Ids
 * met on a walk, so one list of numbers shows both which rows are visible and in what order. The
 * comparison tests work a level lower, on bare values or on records taken straight from the store.
 * The tests share no state, but inside a test the order of calls matters, because edits, deletes
 * and sorts act on the current row or index.
 */
#include "tables/ZorIndex.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "tables/Zormembinarystreamformat.h"
#include "tables/Zormemtable.h"
#include "tests/tables/CatalogTables.h"

namespace ravelo {
namespace {

// A table of (Id Integer, Name String 20, Amount BCD, Flag Boolean, Memo) rows.
std::unique_ptr<TzorMemTable> MakeTable(TzorPerformance performance = mtpfFast) {
  auto t = std::make_unique<TzorMemTable>();
  t->SetName("T");
  // Fields are numbered from 1 in the order of these calls. The slot checks rely on it: Name is 2,
  // Note is 5 and Short is 6, so a new field belongs at the end.
  t->FieldDefs().Add("Id", ftInteger);
  t->FieldDefs().Add("Name", ftString, 20);
  t->FieldDefs().Add("Amount", ftBCD);
  t->FieldDefs().Add("Flag", ftBoolean);
  t->FieldDefs().Add("Note", ftMemo);
  t->FieldDefs().Add("Short", ftString, 12);
  t->SetPerformance(performance);
  t->Open();
  return t;
}

// An empty name leaves the Name field null instead of storing an empty text. When Post throws, the
// new row is still pending, and the caller has to Cancel it before going on.
void Add(TzorCustomMemTable& t, int id, const std::string& name = "", double amount = 0) {
  t.Append();
  t.FieldByName("Id")->SetAsInteger(id);
  if (!name.empty()) t.FieldByName("Name")->SetAsString(name);
  t.FieldByName("Amount")->SetAsFloat(amount);
  t.Post();
}

// Follows the current index and filter and keeps repeated Ids. The cursor ends behind the last
// row, so a test that needs a certain row must move there afterwards.
std::vector<int> Walk(TzorCustomMemTable& t) {
  std::vector<int> ids;
  for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("Id")->AsInteger());
  return ids;
}

// ---------------------------------------------------------------------------------------------
// Record store

TEST(RecordStore, LongTextsLeaveTheRowOnlyOutsideTheFastMode) {
  // Name holds 20 characters and Short 12: outside the fast mode the longer one moves to a block
  // while the shorter stays in the row. The memo is a block in all three modes. The flags tell
  // balanced, with variable length, from small, which also compresses.
  struct Case {
    TzorPerformance performance;
    TzorSlotKind name, shortText, note;
    std::uint8_t nameFlags;
  } cases[] = {
      {mtpfFast, TzorSlotKind::Text, TzorSlotKind::Text, TzorSlotKind::Block, 0},
      {mtpfBalanced, TzorSlotKind::Block, TzorSlotKind::Text, TzorSlotKind::Block, kFieldVarLength},
      {mtpfSmall, TzorSlotKind::Block, TzorSlotKind::Text, TzorSlotKind::Block, kFieldVarLength | kFieldCompressed},
  };
  for (const Case& c : cases) {
    auto t = MakeTable(c.performance);
    TzorCommon& store = t->Common();
    EXPECT_EQ(store.FieldSlotKind(2), c.name);
    EXPECT_EQ(store.FieldSlotKind(6), c.shortText);
    EXPECT_EQ(store.FieldSlotKind(5), c.note);
    EXPECT_EQ(store.FieldFlags(2), c.nameFlags);
    // Whatever the mode, values read back and sort the same.
    Add(*t, 1, "banana");
    Add(*t, 2, "apple");
    t->Edit();
    t->FieldByName("Note")->SetAsString("a note");
    t->FieldByName("Name")->SetAsString("cherry pie");
    t->Post();
    // The edit changed row 2, the one appended last. With "cherry pie" the order is 1, 2; the
    // former "apple" would give 2, 1, so the result shows that the sort reads the new text.
    t->SortOn("Name", 0);
    EXPECT_EQ(Walk(*t), (std::vector<int>{1, 2}));
    t->Last();
    EXPECT_EQ(t->FieldByName("Name")->AsString(), "cherry pie");
    EXPECT_EQ(t->FieldByName("Note")->AsString(), "a note");
  }
}

TEST(RecordStore, PackingRenumbersTheSlots) {
  auto t = MakeTable();
  for (int i = 1; i <= 5; ++i) Add(*t, i);
  // RecordID is the slot number, not the Id field. Five rows fill slots 0 to 4; without Ids 2 and
  // 4, packing moves Ids 1, 3 and 5 to slots 0, 1 and 2, and the next row gets slot 3.
  for (int id : {2, 4}) {
    ASSERT_TRUE(t->Locate("Id", id, 0));
    t->Delete();
  }
  t->PackTable();
  std::vector<int> ids;
  for (TzorRecord* r : t->Common().RecordList()) ids.push_back(r->RecordID);
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
  Add(*t, 6);
  EXPECT_EQ(t->Common().RecordList().back()->RecordID, 3);
  EXPECT_EQ(Walk(*t), (std::vector<int>{1, 3, 5, 6}));
}

TEST(RecordStore, SettingsSplitAndBound) {
  TzorMemTable t;
  // 66569 is 0x10409: the sort is the part above bit 15 (1), the language the low ten bits (9) and
  // the sublanguage the bits between (1). Setting language 16 replaces only the low ten bits,
  // which gives 0x10410.
  t.SetLocaleID(66569);
  EXPECT_EQ(t.SortID(), 1);
  EXPECT_EQ(t.LanguageID(), 9);
  EXPECT_EQ(t.SubLanguageID(), 1);
  t.SetLanguageID(16);
  EXPECT_EQ(t.LocaleID(), 0x10410);
  EXPECT_EQ(TzorMemTable().LocaleID(), 1024);

  TzorCommon& store = t.Common();
  // A minimum set above the maximum pulls the maximum to one below itself: 3 becomes 9 under a
  // minimum of 10. A maximum of 20 is already above that minimum and stays.
  store.SetAutoIncMax(3);
  store.SetAutoIncMin(10);
  EXPECT_EQ(store.AutoIncMax(), 9);
  store.SetAutoIncMax(20);
  store.SetAutoIncMin(10);
  EXPECT_EQ(store.AutoIncMax(), 20);
  EXPECT_THROW(store.SetAttachMaxCount(0), EMemTableError);
  EXPECT_EQ(t.Version(), "3.01");
  // Setting the version is accepted without an error and has no effect.
  t.SetVersion("9.99");
  EXPECT_EQ(t.Version(), "3.01");
}

TEST(RecordStore, AnUnknownLocaleFailsTheComparison) {
  auto t = MakeTable();
  Add(*t, 1, "b");
  Add(*t, 2, "a");
  // The locale is taken without complaint; the error comes only once the sort has two names to
  // compare, and gives the number in decimal, 0x3FF as 1023.
  t->SetLocaleID(0x3FF);
  try {
    t->SortOn("Name", 0);
    ADD_FAILURE() << "sorted";
  } catch (const EMemTableError& e) {
    EXPECT_STREQ(e.what(), "Invalid locale. 1023");
  }
}

// ---------------------------------------------------------------------------------------------
// Field lists and comparison

TEST(FieldLists, TextGivesFieldsAndOptions) {
  auto t = MakeTable();
  // Each option is one letter after the colon, in either case, and blanks around names and letters
  // don't count. Letters without a meaning are ignored, so "Name:xyz" gives 0. The options belong
  // to their own field: in "Name:cd;Id" the Id gets none.
  struct Case {
    const char* text;
    std::vector<int> options;
  } cases[] = {
      {"Id", {0}},
      {"Name:cd;Id", {mtcoCaseInsensitive | mtcoDescending, 0}},
      {"Name:xyz", {0}},
      {" Id : NPL ; Name ", {mtcoIgnoreNullKey | mtcoPartialKey | mtcoIgnoreLocale, 0}},
  };
  for (const Case& c : cases) {
    TzorFieldList list;
    t->BuildFieldList(t.get(), list, c.text);
    ASSERT_EQ(list.GetCount(), static_cast<int>(c.options.size())) << c.text;
    for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetVal(i), c.options[static_cast<std::size_t>(i)]) << c.text;
  }
  TzorFieldList list;
  try {
    t->BuildFieldList(t.get(), list, "Id;Note");
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Can't index on field Note");
  }
  // A failed build keeps the fields before the bad one: Id was already in the list when Note was
  // refused.
  EXPECT_EQ(list.GetCount(), 1);
  try {
    t->BuildFieldList(t.get(), list, "Nope");
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "T: Field 'Nope' not found");
  }
}

TEST(FieldLists, ValuesCompareByType) {
  auto t = MakeTable();
  TzorCommon& store = t->Common();
  auto text = [](const char* s) { return TzorFieldValue{nullptr, s}; };
  // The key is the text looked for and the row the text it meets. With the partial option "ab"
  // equals "abc", but the shorter row "a" still sorts below it, and full comes back false in each
  // partial case. Without locale and case folding "B" comes before "a", since 66 is less than 97.
  struct TextCase {
    const char* key;
    const char* row;
    int options;
    int sign;
    bool full;
  } textCases[] = {
      {"ab", "abc", mtcoPartialKey | mtcoIgnoreLocale, 0, false},
      {"ab", "a", mtcoPartialKey | mtcoIgnoreLocale, 1, false},
      {"abc", "ab", mtcoPartialKey | mtcoIgnoreLocale, 1, false},
      {"B", "a", mtcoIgnoreLocale | mtcoCaseInsensitive, 1, true},
      {"B", "a", mtcoIgnoreLocale, -1, true},
      {"a", "b", mtcoIgnoreLocale | mtcoDescending, 1, true},
      {"abc", "ABC", mtcoCaseInsensitive, 0, true},
  };
  for (const TextCase& c : textCases) {
    bool full = true;
    const int r = CompareFields(text(c.key), text(c.row), ftString, store, c.options, full);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.key << " " << c.row;
    EXPECT_EQ(full, c.full) << c.key << " " << c.row;
  }
  // The value only points at the variable, which therefore has to outlive the comparison.
  auto fixed = [](const auto& v) { return TzorFieldValue{reinterpret_cast<const std::uint8_t*>(&v), {}}; };
  bool full = true;
  const std::int64_t cents1 = 12500, cents2 = 12600;
  EXPECT_LT(CompareFields(fixed(cents1), fixed(cents2), ftBCD, store, 0, full), 0);
  EXPECT_EQ(CompareFields(fixed(cents1), fixed(cents1), ftBCD, store, 0, full), 0);
  // Two booleans are equal when both are non-zero, so 1 matches 7. The word check needs an
  // unsigned comparison: as a signed 16-bit number 60000 would be -5536 and sort below 1.
  const std::uint16_t one = 1, other = 7, zero = 0;
  EXPECT_EQ(CompareFields(fixed(one), fixed(other), ftBoolean, store, 0, full), 0);
  EXPECT_LT(CompareFields(fixed(zero), fixed(one), ftBoolean, store, 0, full), 0);
  const std::uint16_t big = 60000;
  EXPECT_GT(CompareFields(fixed(big), fixed(one), ftWord, store, 0, full), 0);
}

TEST(FieldLists, RowsCompareWithNullsOptionsAndStopRules) {
  auto t = MakeTable();
  TzorCommon& store = t->Common();
  // Both records come from the store without Append or Post, so they have to be given back by hand
  // at the end. Values set on them stay for the later checks; moving a check changes what it
  // compares.
  TzorRecord* key = store._InternalAllocRecord();
  TzorRecord* row = store._InternalAllocRecord();
  auto set = [&](TzorRecord* r, const char* field, const TVariant& v) { t->PopulateField(r, t->FieldByName(field), v); };
  auto compare = [&](const char* fields, TzorCompareHow how, bool ignoreNulls = false) {
    TzorFieldList list;
    t->BuildFieldList(t.get(), list, fields);
    const int r = store._InternalCompareRecords(list, 0, key, row, ignoreNulls, false, how);
    return (r > 0) - (r < 0);
  };
  set(row, "Id", 5);
  EXPECT_EQ(compare("Id", chBreakNE), -1);             // null key against a value
  EXPECT_EQ(compare("Id:N", chBreakNE), 0);            // ... skipped with the option
  EXPECT_EQ(compare("Id", chBreakNE, true), 0);        // ... or when nulls are ignored
  set(key, "Id", 5);
  EXPECT_EQ(compare("Name", chBreakNE), 0);            // two nulls
  set(key, "Name", "x");
  EXPECT_EQ(compare("Name", chBreakNE), 1);            // a value against a null
  set(row, "Name", "y");
  EXPECT_EQ(compare("Id;Name:D", chBreakNE), 1);       // equal Id, Name descending
  EXPECT_EQ(compare("Id;Name:D", chBreakLT), -1);      // breaking on less ignores descending
  set(row, "Amount", 2.5);
  set(key, "Amount", 2.4);
  EXPECT_EQ(compare("Amount", chBreakNE), -1);         // BCD by value
  store._InternalFreeRecord(key, true, false);
  store._InternalFreeRecord(row, true, false);
}

// ---------------------------------------------------------------------------------------------
// Indexes

TEST(Indexes, EqualKeysKeepRowOrderAndDescendingReversesIt) {
  auto t = MakeTable();
  const std::vector<std::pair<int, std::string>> rows = {{1, "b"}, {2, "a"}, {3, "b"}, {4, "a"}, {5, "b"}, {6, "a"}};
  for (const auto& [id, name] : rows) Add(*t, id, name);
  TzorBinaryStreamFormat format;
  TzorMemTable loaded;
  test::LoadImage(loaded, format, test::SaveImage(*t, format));
  loaded.SortOn("Name", 0);
  EXPECT_EQ(Walk(loaded), (std::vector<int>{2, 4, 6, 1, 3, 5}));
  loaded.SortOn("Name:D", 0);
  // Descending turns the whole order round, equal keys included: the "b" rows come as 5, 3, 1 and
  // not as 1, 3, 5.
  EXPECT_EQ(Walk(loaded), (std::vector<int>{5, 3, 1, 6, 4, 2}));
}

TEST(Indexes, SortsAnySizeOfInput) {
  for (int n : {0, 1, 5, 6, 21, 200}) {
    auto t = MakeTable();
    std::vector<int> expected;
    for (int i = 0; i < n; ++i) {
      // 1009 is prime and i stays below it, so no Id repeats, and the Ids arrive unsorted: 0, 856,
      // 703, 550.
      const int id = (i * 7919) % 1009;
      Add(*t, id);
      expected.push_back(id);
    }
    std::sort(expected.begin(), expected.end());
    t->SortOn("Id", 0);
    EXPECT_EQ(Walk(*t), expected) << n;
  }
}

TEST(Indexes, UniqueIndexesRefuseDuplicates) {
  auto t = MakeTable();
  Add(*t, 1);
  Add(*t, 1);
  try {
    t->AddIndex("ById", "Id", ixUnique);
    ADD_FAILURE();
  } catch (const EMemTableError& e) {
    EXPECT_STREQ(e.what(), "Duplicate index value. Operation aborted.");
  }
  // The refused index leaves nothing behind, neither its definition nor the index itself.
  EXPECT_EQ(t->IndexDefs().Count(), 0);
  EXPECT_EQ(t->GetIndexByName("ById"), nullptr);

  Add(*t, 2);
  // Turns the first of the two equal Ids into 3, so the rows hold 3, 1 and 2 and the unique index
  // can be built.
  t->First();
  t->Edit();
  t->FieldByName("Id")->SetAsInteger(3);
  t->Post();
  t->AddIndex("ById", "Id", ixUnique);
  EXPECT_THROW(Add(*t, 2), EMemTableError);
  t->Cancel();
  EXPECT_EQ(t->RecordCount(), 3);
  t->SetIndexName("ById");
  ASSERT_TRUE(t->Locate("Id", 2, 0));
  // Posting a row whose key did not change must not count the row as its own duplicate.
  t->Edit();
  t->FieldByName("Name")->SetAsString("same key");
  t->Post();
  EXPECT_EQ(Walk(*t), (std::vector<int>{1, 2, 3}));
}

TEST(Indexes, SearchesFindTheFirstOfEqualKeysWithBothStrategies) {
  // The search changes its method between these two sizes, as a key beyond the last row shows: it
  // gives -1 with 20 rows and 21 with 21. Both methods have to find the first of the three 7s at
  // position 0, not the second or third.
  for (int rows : {20, 21}) {
    auto t = MakeTable();
    for (int i = 0; i < rows; ++i) Add(*t, i < 3 ? 7 : 100 + i, "", i);
    t->SortOn("Id", 0);
    TzorIndex* index = t->SortIndex();
    TzorRecord* key = t->Common()._InternalAllocRecord();
    t->PopulateField(key, t->FieldByName("Id"), 7);
    int position = -1;
    bool found = false;
    index->Search(nullptr, key, false, false, position, found);
    EXPECT_TRUE(found) << rows;
    EXPECT_EQ(position, 0) << rows;
    // Nearest beyond every key: the binary search stops behind the last entry.
    t->PopulateField(key, t->FieldByName("Id"), 5000);
    index->Search(nullptr, key, true, false, position, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(position, rows == 21 ? rows : -1) << rows;
    t->Common()._InternalFreeRecord(key, true, false);
  }
}

TEST(Indexes, ABinarySearchReportsFoundOnlyForAVisibleEqualRow) {
  auto t = MakeTable();
  for (int i = 1; i <= 30; ++i) Add(*t, i);
  t->AddIndex("ById", "Id", 0);
  t->SetIndexFieldNames("Id");
  // The filter hides Id 10, which the index still holds. A search must therefore check that the
  // row it hits is visible, and a failed Locate must leave the cursor where it was, on 11.
  t->OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("Id")->AsInteger() != 10; };
  t->SetFilteredProperty(true);
  EXPECT_FALSE(t->FindKey({TVariant(10)}));
  EXPECT_TRUE(t->FindKey({TVariant(11)}));
  EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 11);
  EXPECT_FALSE(t->Locate("Id", 10, 0));
  EXPECT_EQ(t->FieldByName("Id")->AsInteger(), 11);
}

TEST(Indexes, RowsInsertedWithoutMaintenanceComeBackAtTheNextIndexUpdate) {
  auto t = MakeTable();
  for (int i : {3, 1, 2}) Add(*t, i);
  t->AddIndex("ById", "Id", 0);
  TzorIndex* byId = t->GetIndexByName("ById");
  TzorIndex* rowOrder = t->Indexes().RowOrderIndex();
  t->SetEnableIndexes(false);
  Add(*t, 0);
  EXPECT_FALSE(byId->IsOrdered());
  EXPECT_FALSE(rowOrder->IsOrdered());
  EXPECT_EQ(byId->Count(), 3);
  // Deleting still updates the indexes, and leaves them to be rebuilt.
  t->First();
  // This removes Id 3, the row appended first. With 0 added, the rebuilt index has to show 0, 1
  // and 2.
  t->Delete();
  EXPECT_EQ(byId->Count(), 2);
  EXPECT_FALSE(byId->IsOrdered());
  t->SetEnableIndexes(true);
  t->UpdateIndexes();
  EXPECT_TRUE(byId->IsOrdered());
  // Index names are matched without regard to case.
  t->SetIndexName("byid");
  EXPECT_EQ(Walk(*t), (std::vector<int>{0, 1, 2}));
}

TEST(Indexes, TheRowOrderIndexStaysAndTakesOverFromADeletedCurrentIndex) {
  auto t = MakeTable();
  Add(*t, 1);
  t->AddIndex("ById", "Id", 0);
  t->SetIndexName("ById");
  // Deleting hands the index over to the caller; null means that it was refused and is still in
  // the list.
  EXPECT_EQ(t->Indexes().DeleteIndex(t->Indexes().RowOrderIndex()), nullptr);
  auto taken = t->Indexes().DeleteIndex(t->GetIndexByName("ById"));
  EXPECT_NE(taken, nullptr);
  EXPECT_EQ(t->CurIndex(), t->Indexes().RowOrderIndex());
  EXPECT_THROW(t->Indexes().Add({"Empty", "", 0}), EMemTableError);
  // The check above already fails if nothing is thrown, so this second attempt only reads the
  // message.
  try {
    t->Indexes().Add({"Empty", "", 0});
  } catch (const EMemTableError& e) {
    EXPECT_STREQ(e.what(), "Missing Name or FieldNames in IndexDef!");
  }
}

}  // namespace
}  // namespace ravelo
