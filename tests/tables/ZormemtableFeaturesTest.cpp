/*
 * Exercises an in-memory table end to end: cursor moves, filters, ranges, index searches,
 * master/detail, versions, transactions, attachment, blobs, copying, persistence and use from
 * several threads. Small helpers build a table with a fixed three-field layout, append rows
 * through named fields and read the ids back by walking the cursor, so an expected id list states
 * both which rows are visible and in what order. Many tests loop over a local array of cases, and
 * some of those loops share one table, so there the order of the cases matters. Settings such as
 * index definitions and versioning are made on a closed table, before rows are added.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tables/ZorDeltaHandler.h"
#include "tables/ZorThreadDataSet.h"
#include "tables/Zormembinarystreamformat.h"
#include "tables/Zormemtable.h"
#include "tests/tables/CatalogTables.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace ravelo {
namespace {

// A table of (Id Integer, Grp Integer, Name String 20) rows.
std::unique_ptr<TzorMemTable> MakeTable(const std::string& name = "T") {
  // The table is returned closed, so that a test can still add index definitions, turn on
  // versioning or set a persistent file before it calls Open.
  auto t = std::make_unique<TzorMemTable>();
  t->SetName(name);
  t->FieldDefs().Add("Id", ftInteger);
  t->FieldDefs().Add("Grp", ftInteger);
  t->FieldDefs().Add("Name", ftString, 20);
  return t;
}

// Appends and posts one row, which then is the current row; a Delete straight after Add therefore
// removes the row just added. An empty name is replaced by "n" plus the id, so id 3 gets "n3" and
// this helper cannot store an empty name.
void Add(TzorCustomMemTable& t, int id, int group = 0, const std::string& name = "") {
  t.Append();
  t.FieldByName("Id")->SetAsInteger(id);
  t.FieldByName("Grp")->SetAsInteger(group);
  t.FieldByName("Name")->SetAsString(name.empty() ? "n" + std::to_string(id) : name);
  t.Post();
}

// Returns an open table with the ids in the given order and the group set to id % 3, so ids 1 to 4
// get groups 1, 2, 0, 1. The cursor is left on the last row added, so tests that depend on a
// position set it first.
std::unique_ptr<TzorMemTable> Filled(std::initializer_list<int> ids) {
  auto t = MakeTable();
  t->Open();
  for (int id : ids) Add(*t, id, id % 3);
  return t;
}

// Collects the ids visible under the current index, filter and range. It moves the cursor and
// leaves it at the end, so a check of the current row after Walk needs a new positioning call.
std::vector<int> Walk(TzorCustomMemTable& t) {
  std::vector<int> ids;
  for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("Id")->AsInteger());
  return ids;
}

int Id(TzorCustomMemTable& t) { return t.FieldByName("Id")->AsInteger(); }

// ---------------------------------------------------------------------------------------------
// Cursor

TEST(TableCursor, MoveRecordReordersTheRowOrder) {
  // Positions count from 1, and the moved row ends up before the row that stood at the target:
  // 1->3 takes row 1 out and puts it before row 3, giving 2, 1, 3, 4. Position 5 is past the four
  // rows, 0 is before the first, and 3->3 changes nothing; these return false and keep the order.
  struct Case {
    int from, to;
    bool moved;
    std::vector<int> order;
  } cases[] = {
      {1, 3, true, {2, 1, 3, 4}},
      {4, 2, true, {1, 4, 2, 3}},
      {2, 5, false, {1, 2, 3, 4}},
      {3, 3, false, {1, 2, 3, 4}},
      {0, 1, false, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    // The table is built anew for each case, because a successful move changes the order the next
    // case would start from.
    auto t = Filled({1, 2, 3, 4});
    EXPECT_EQ(t->MoveRecord(c.from, c.to), c.moved) << c.from << "->" << c.to;
    EXPECT_EQ(Walk(*t), c.order) << c.from << "->" << c.to;
  }
}

TEST(TableCursor, BookmarksAreCheckedThroughTheirSlot) {
  auto t = Filled({1, 2, 3});
  t->SetRecNo(2);
  const TBookmark second = t->GetBookmark();
  t->Last();
  const TBookmark last = t->GetBookmark();
  EXPECT_TRUE(t->BookmarkValid(second));
  EXPECT_EQ(t->CompareBookmarks(second, last), -1);
  EXPECT_EQ(t->CompareBookmarks(last, second), 1);
  t->GotoBookmark(second);
  EXPECT_EQ(Id(*t), 2);

  // A row deleted and its slot taken by another row: the bookmark no longer holds.
  t->Delete();
  Add(*t, 9);
  EXPECT_FALSE(t->BookmarkValid(second));
  t->First();
  // Going to a bookmark that no longer holds raises nothing and leaves the cursor on the first
  // row, unlike the empty bookmark below, which throws.
  t->GotoBookmark(second);
  EXPECT_EQ(Id(*t), 1);
  // Emptying the store makes every earlier bookmark invalid.
  t->EmptyTable();
  Add(*t, 1);
  EXPECT_FALSE(t->BookmarkValid(last));
  // A comparison with an invalid bookmark gives 0, so a result of 0 does not prove that two
  // bookmarks mean the same row; check BookmarkValid first.
  EXPECT_EQ(t->CompareBookmarks(last, t->GetBookmark()), 0);
  TBookmark forged = t->GetBookmark();
  // Changing one byte of a good bookmark is enough for it to be rejected, and so is a bookmark of
  // the wrong length.
  forged[0] = 0x7F;
  EXPECT_FALSE(t->BookmarkValid(forged));
  EXPECT_FALSE(t->BookmarkValid(TBookmark{1, 2, 3}));
  // The message is part of what is tested, so the exception is caught by hand; ADD_FAILURE reports
  // the case where nothing was thrown.
  try {
    t->GotoBookmark({});
    ADD_FAILURE();
  } catch (const EMemTableError& e) {
    EXPECT_STREQ(e.what(), "Bookmark -200 not found.");
  }
}

TEST(TableCursor, AutoRepositionFollowsThePostedRow) {
  auto t = Filled({10, 20, 30});
  t->SortOn("Id", 0);
  t->SetAutoReposition(true);
  t->First();
  t->Edit();
  // Changing 10 to 25 moves the row between 20 and 30 in the sorted index, so the cursor has to
  // follow it from record 1 to record 2.
  t->FieldByName("Id")->SetAsInteger(25);
  t->Post();
  EXPECT_EQ(Id(*t), 25);
  EXPECT_EQ(t->RecNo(), 2);
}

// ---------------------------------------------------------------------------------------------
// Filters, ranges, Locate and Lookup

TEST(TableFilter, AUserFilterHidesRowsFromEveryCursorOperation) {
  auto t = Filled({1, 2, 3, 4, 5, 6});
  t->OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("Id")->AsInteger() % 2 == 1; };
  // Assigning the handler hides nothing by itself; rows disappear once the filter is switched on.
  EXPECT_EQ(t->RecordCount(), 6);
  t->SetFilteredProperty(true);
  EXPECT_EQ(t->RecordCount(), 3);
  // RecNo keeps the position in the unfiltered order while RecordCount counts the visible rows.
  // The last visible row thus has number 5 in a table that reports 3 rows.
  std::vector<int> numbers;
  for (t->First(); !t->Eof(); t->Next()) numbers.push_back(t->RecNo());
  EXPECT_EQ(numbers, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(Walk(*t), (std::vector<int>{1, 3, 5}));
  // Row 4 exists but is hidden, so Locate fails on it, while the visible row 5 is found.
  EXPECT_FALSE(t->Locate("Id", 4, 0));
  EXPECT_TRUE(t->Locate("Id", 5, 0));
  // Saving with the catalog's settings writes every row and keeps the filter.
  TzorBinaryStreamFormat format;
  TzorMemTable copy;
  test::LoadImage(copy, format, test::SaveImage(*t, format));
  EXPECT_EQ(copy.RecordCount(), 6);
  EXPECT_TRUE(t->Filtered());
  EXPECT_EQ(t->RecordCount(), 3);
  // FindFirst applies the handler even with the filter off.
  t->SetFilteredProperty(false);
  t->OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("Id")->AsInteger() > 4; };
  EXPECT_TRUE(t->FindFirst());
  EXPECT_EQ(Id(*t), 5);
  EXPECT_TRUE(t->FindNext());
  EXPECT_EQ(Id(*t), 6);
  EXPECT_FALSE(t->FindNext());
  EXPECT_TRUE(t->FindLast());
  EXPECT_EQ(Id(*t), 6);
}

TEST(TableFilter, RangesBoundEachIndexFieldInclusively) {
  auto t = MakeTable();
  t->IndexDefs().Add("ByGrpId", "Grp;Id", 0);
  t->IndexDefs().Add("ById", "Id", 0);
  t->Open();
  // The groups become 1: {1, 4, 7}, 2: {2, 5, 8} and 0: {3, 6, 9}, which the composite index cases
  // rely on.
  for (int id = 1; id <= 9; ++id) Add(*t, id, id % 3);
  // For start {1, 1} and end {2, 5} a row needs Grp in 1..2 and also Id in 1..5. Row 7 has the key
  // (1, 7), which sorts between the two bounds, yet it is left out because 7 is above 5. Bounds
  // need not exist as rows: 8 to 100 shows 8 and 9.
  struct Case {
    const char* index;
    std::vector<TVariant> start, end;
    std::vector<int> shown;
  } cases[] = {
      {"ById", {3}, {5}, {3, 4, 5}},
      {"ById", {8}, {100}, {8, 9}},
      {"ByGrpId", {1, 1}, {2, 5}, {1, 4, 2, 5}},  // each field bounded on its own
      {"ByGrpId", {1}, {1}, {1, 4, 7}},           // the second start field stays null
  };
  for (const Case& c : cases) {
    t->SetIndexName(c.index);
    t->SetRange(c.start, c.end);
    EXPECT_EQ(Walk(*t), c.shown) << c.index;
    EXPECT_EQ(t->RecordCount(), static_cast<int>(c.shown.size()));
    // The range is dropped before the next case selects its index, and the count of 9 shows that
    // the hidden rows are back.
    t->CancelRange();
    EXPECT_EQ(t->RecordCount(), 9);
  }
  t->SetIndexName("ById");
  // After SetRangeStart and SetRangeEnd, field assignments go into the bounds and not into the
  // current row; ApplyRange puts them into effect. Equal bounds of 4 still show row 4, since both
  // ends are inclusive.
  t->SetRangeStart();
  t->FieldByName("Id")->SetAsInteger(4);
  t->SetRangeEnd();
  t->FieldByName("Id")->SetAsInteger(4);
  t->ApplyRange();
  EXPECT_EQ(Walk(*t), (std::vector<int>{4}));
}

TEST(TableFilter, KeySearchOnTheCurrentIndex) {
  auto t = MakeTable();
  t->IndexDefs().Add("ByName", "Name", 0);
  t->Open();
  for (int id : {1, 2, 3}) Add(*t, id, 0, std::string(1, static_cast<char>('a' + id * 2)));  // c e g
  // With no key set, GotoKey just returns false, while FindKey throws as long as no index has been
  // selected.
  EXPECT_FALSE(t->GotoKey());
  EXPECT_THROW(t->FindKey({TVariant("c")}), EMemTableError);
  // The field list is matched to an index definition without regard to case, and the matching
  // index becomes the current one.
  t->SetIndexFieldNames("NAME");
  EXPECT_EQ(t->IndexName(), "ByName");
  // The cases share one cursor and must run in this order. A nearest search takes the first key
  // not below the one asked for, so "d" lands on "e" (id 2) and "a" on "c" (id 1). A failed search
  // leaves the cursor alone: "z" runs after "a" and still shows id 1.
  struct Case {
    const char* key;
    bool nearest;
    bool found;
    int shown;
  } cases[] = {{"e", false, true, 2}, {"d", false, false, 2}, {"d", true, true, 2}, {"a", true, true, 1},
               {"z", true, false, 1}};  // beyond every key a scan finds no position
  for (const Case& c : cases) {
    const bool found = c.nearest ? t->FindNearest({TVariant(c.key)}) : t->FindKey({TVariant(c.key)});
    EXPECT_EQ(found, c.found) << c.key;
    EXPECT_EQ(Id(*t), c.shown) << c.key;
  }
  // SetKey directs the field assignment into the search key, so the current row's name is not
  // changed before GotoKey uses it.
  t->SetKey();
  t->FieldByName("Name")->SetAsString("g");
  EXPECT_TRUE(t->GotoKey());
  EXPECT_EQ(Id(*t), 3);
  // A text no index has leaves the current index.
  t->SetIndexFieldNames("Grp");
  EXPECT_EQ(t->IndexName(), "ByName");
  // An empty name selects the row order again, and the cursor stays on the same row through the
  // switch.
  t->SetIndexName("");
  EXPECT_EQ(t->CurIndex(), t->Indexes().RowOrderIndex());
  EXPECT_EQ(Id(*t), 3);
}

TEST(TableFilter, ADeletedIndexDefinitionLeavesItsIndexUntilTheNextUpdate) {
  auto t = MakeTable();
  t->Open();
  for (int id : {3, 1, 2}) Add(*t, id);
  t->AddIndex("ById", "Id", 0);
  // This removes the definition but not the built index, which can still be selected and sorts the
  // rows as 1, 2, 3. UpdateIndexes then drops it, and as it was the current index, the table falls
  // back to row order.
  t->DeleteIndex("ById");
  EXPECT_EQ(t->IndexDefs().Count(), 0);
  t->SetIndexName("ById");
  EXPECT_EQ(Walk(*t), (std::vector<int>{1, 2, 3}));
  t->UpdateIndexes();
  EXPECT_EQ(t->GetIndexByName("ById"), nullptr);
  EXPECT_EQ(t->CurIndex(), t->Indexes().RowOrderIndex());
  EXPECT_EQ(Walk(*t), (std::vector<int>{3, 1, 2}));
}

TEST(TableFilter, MasterDetailShowsTheMasterRowsDetails) {
  auto master = Filled({1, 2});
  auto detail = MakeTable("D");
  detail->Open();
  // Integer division pairs the details: ids 10 and 20 get group 1, 30 and 40 get group 2, 50 and
  // 60 get group 3.
  for (int id = 1; id <= 6; ++id) Add(*detail, id * 10, (id + 1) / 2);
  TDataSource source;
  source.SetDataSet(master.get());
  detail->SetDetailFields("Grp");
  detail->SetMasterSource(&source);
  detail->SetMasterFields("Id");
  master->First();
  EXPECT_EQ(Walk(*detail), (std::vector<int>{10, 20}));
  master->Next();
  EXPECT_EQ(Walk(*detail), (std::vector<int>{30, 40}));
  // A row appended to the detail takes its link field from the master's current row, here 2, so
  // the new row stays visible under that master after Post.
  detail->Append();
  detail->FieldByName("Id")->SetAsInteger(45);
  EXPECT_EQ(detail->FieldByName("Grp")->AsInteger(), 2);
  detail->Post();
  EXPECT_EQ(Walk(*detail), (std::vector<int>{30, 40, 45}));
  // A source that leads back to the detail itself would make the table its own master, so it is
  // refused.
  TDataSource own;
  own.SetDataSet(detail.get());
  try {
    detail->SetMasterSource(&own);
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Selfreferencing master/detail relations not allowed.");
  }
}

TEST(TableLocate, LookupReadsWithoutMoving) {
  auto t = Filled({1, 2, 3});
  t->First();
  // One result field gives a plain value, several give an array in the order of the field list,
  // and no match gives null. The cursor still stands on row 1 afterwards.
  EXPECT_EQ(t->Lookup("Id", 3, "Name"), TVariant("n3"));
  EXPECT_EQ(t->Lookup("Id", 2, "Name;Grp"), TVariant::Array({TVariant("n2"), TVariant(2)}));
  EXPECT_TRUE(t->Lookup("Id", 7, "Name").IsNull());
  EXPECT_EQ(Id(*t), 1);
  // Locate checks its arguments before searching: the values must be a one-dimensional array,
  // there must be a value for each field, the list must not be empty, and the fields must exist.
  // The last message starts with the table's name, which MakeTable sets to "T".
  struct Case {
    const char* fields;
    TVariant values;
    const char* error;
  } cases[] = {
      {"Id", TVariant::Array({TVariant(1)}, 2), "Values variant array has invalid dimension count"},
      {"Id;Grp", TVariant(1), "More fields than values"},
      {"", TVariant(1), "There must be at least one field"},
      {"Nope", TVariant(1), "T: Field 'Nope' not found"},
  };
  for (const Case& c : cases) {
    try {
      t->Locate(c.fields, c.values, 0);
      ADD_FAILURE() << c.fields;
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Versions and transactions

std::unique_ptr<TzorMemTable> Versioned(TzorVersioningMode mode) {
  auto t = MakeTable();
  t->SetEnableVersioning(true);
  t->SetVersioningMode(mode);
  t->Open();
  for (int id : {1, 2, 3}) Add(*t, id);
  // The checkpoint makes the three inserted rows the unmodified baseline; without it they would
  // still count as insertions in the tests that read the row status.
  t->CheckPoint();
  return t;
}

TEST(TableVersions, EditsAndDeletesKeepOldStatesUntilACheckPoint) {
  // After two edits the first mode holds the current state and the checkpoint state, which makes 2
  // versions. The second also keeps the state between them, "x", which makes 3.
  struct Case {
    TzorVersioningMode mode;
    int versionsAfterTwoEdits;
  } cases[] = {{mtvm1SinceCheckPoint, 2}, {mtvmAllSinceCheckPoint, 3}};
  for (const Case& c : cases) {
    auto t = Versioned(c.mode);
    t->First();
    for (const char* name : {"x", "y"}) {
      t->Edit();
      t->FieldByName("Name")->SetAsString(name);
      t->Post();
    }
    EXPECT_EQ(t->GetVersionCount(), c.versionsAfterTwoEdits);
    EXPECT_EQ(t->GetVersionStatus(0), usModified);
    // Version 0 is the newest. An index past the end, such as 5, is answered with the oldest
    // version, so it gives the checkpoint state "n1".
    EXPECT_EQ(t->GetVersionStatus(5), usUnmodified);
    EXPECT_EQ(t->GetVersionFieldData(t->FieldByName("Name"), 5), TVariant("n1"));
    // A deleted row is hidden, and only deleted rows show with that status filter.
    t->Last();
    t->Delete();
    EXPECT_TRUE(t->IsFiltered());
    EXPECT_EQ(Walk(*t), (std::vector<int>{1, 2}));
    t->SetStatusFilter(StatusBit(usDeleted));
    // A changed status filter needs the indexes rebuilt before a walk shows the rows it selects.
    t->Indexes().ReBuildAll();
    EXPECT_EQ(Walk(*t), (std::vector<int>{3}));
    t->SetStatusFilter(0);
    // The checkpoint discards the old states and the deleted row, so the table no longer counts as
    // filtered and row 1 is back to a single, unmodified version.
    t->CheckPoint();
    EXPECT_FALSE(t->IsFiltered());
    EXPECT_EQ(Walk(*t), (std::vector<int>{1, 2}));
    t->First();
    EXPECT_EQ(t->GetVersionCount(), 1);
    EXPECT_EQ(t->GetVersionStatus(0), usUnmodified);
  }
}

TEST(TableVersions, TransactionsCommitAndRollBack) {
  auto plain = Filled({1});
  plain->Close();
  // The call passes while the table is closed; repeated on the open table, which has no
  // versioning, it throws.
  plain->StartTransaction();
  plain->Open();
  try {
    plain->StartTransaction();
    ADD_FAILURE();
  } catch (const EMemTableError& e) {
    EXPECT_STREQ(e.what(), "Transactioning requires multiversion versioning.");
  }
  plain->Commit();

  // The transaction renames row 1, deletes row 2 and adds row 4. Commit keeps rows 1, 3 and 4 with
  // the new name; Rollback undoes the three changes and brings back 1, 2 and 3 with their old
  // names.
  struct Case {
    bool commit;
    std::vector<int> rows;
    std::vector<std::string> names;
  } cases[] = {{true, {1, 3, 4}, {"changed", "n3", "n4"}}, {false, {1, 2, 3}, {"n1", "n2", "n3"}}};
  for (const Case& c : cases) {
    auto t = Versioned(mtvmAllSinceCheckPoint);
    t->StartTransaction();
    EXPECT_EQ(t->TransactionLevel(), 1);
    t->First();
    t->Edit();
    t->FieldByName("Name")->SetAsString("changed");
    t->Post();
    t->Next();
    t->Delete();
    Add(*t, 4);
    if (c.commit) t->Commit();
    else t->Rollback();
    EXPECT_EQ(t->TransactionLevel(), 0);
    EXPECT_EQ(Walk(*t), c.rows) << c.commit;
    std::vector<std::string> names;
    for (t->First(); !t->Eof(); t->Next()) names.push_back(t->FieldByName("Name")->AsString());
    EXPECT_EQ(names, c.names) << c.commit;
  }
  // Rolling back an insertion leaves an empty slot that the store still counts.
  auto t = Versioned(mtvmAllSinceCheckPoint);
  t->StartTransaction();
  Add(*t, 4);
  t->Rollback();
  EXPECT_EQ(t->Common().RecordCount(), 4);
  EXPECT_EQ(t->RecordCount(), 3);
}

TEST(TableVersions, TheDeltaHandlerReportsEachRowsChange) {
  // Records the callbacks as text so that both their kind and their order can be compared. Values
  // gives the current state and OrigValues the one at the checkpoint; index 2 is the Name field.
  struct Reports : TzorCustomDeltaHandler {
    std::vector<std::string> seen;
    void InsertRecord() override { seen.push_back("insert " + ValuesByName("Name").AsString()); }
    void DeleteRecord() override { seen.push_back("delete " + OrigValuesByName("Name").AsString()); }
    void ModifyRecord() override { seen.push_back("modify " + OrigValues(2).AsString() + ">" + Values(2).AsString()); }
    void UnmodifiedRecord() override { seen.push_back("same " + ValuesByName("Name").AsString()); }
  } handler;
  try {
    handler.Resolve();
    ADD_FAILURE();
  } catch (const EMemTableError& e) {
    EXPECT_STREQ(e.what(), "Delta handler is not assigned to any memorytables.");
  }
  auto t = Versioned(mtvmAllSinceCheckPoint);
  t->SetDeltaHandler(&handler);
  t->First();
  for (const char* name : {"a", "b"}) {
    t->Edit();
    t->FieldByName("Name")->SetAsString(name);
    t->Post();
  }
  t->Last();
  t->Delete();
  Add(*t, 4, 0, "new");
  Add(*t, 5, 0, "gone");
  t->Delete();
  // The rows are reported in row order with their net change. Row 1 was edited to "a" and then "b"
  // but is reported once, from "n1" to "b". Row 5 was added and deleted after the checkpoint, so
  // nothing changed overall and it comes as unmodified.
  handler.Resolve();
  EXPECT_EQ(handler.seen, (std::vector<std::string>{"modify n1>b", "same n2", "delete n3", "insert new", "same gone"}));
  // Clearing the handler on the table also clears the handler's link back to the table.
  t->SetDeltaHandler(nullptr);
  EXPECT_EQ(handler.Table(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The table component

TEST(TableComponent, AttachedTablesShareRowsWithCursorsOfTheirOwn) {
  auto a = MakeTable();
  a->Open();
  TzorMemTable b;
  EXPECT_THROW(b.SetAttachedTo(a.get()), EMemTableError);  // no free slot while a is open
  a->Close();
  // The number of tables that may share the rows is set while the table is closed, and it has to
  // be raised before another can attach.
  a->SetAttachMaxCount(2);
  a->Open();
  for (int id : {1, 2}) Add(*a, id);
  try {
    b.SetAttachedTo(&b);
    ADD_FAILURE();
  } catch (const EMemTableError& e) {
    EXPECT_STREQ(e.what(), "Cant attach memorytable to it self.");
  }
  b.SetAttachedTo(a.get());
  b.Open();
  EXPECT_EQ(Walk(b), (std::vector<int>{1, 2}));
  b.Last();
  Add(*a, 3);
  // A row added through one table shows up in the other at once, since both read the same store.
  EXPECT_EQ(Walk(b), (std::vector<int>{1, 2, 3}));
  TzorMemTable c;
  // Attachment goes one level deep: a table that is itself attached cannot serve as the target,
  // nor can it be made standalone.
  EXPECT_THROW(c.SetAttachedTo(&b), EMemTableError);
  EXPECT_THROW(b.SetStandalone(true), EMemTableError);
  // Detaching closes the table. Reopened, it keeps its fields but starts with an empty store of
  // its own, so row 7 does not reach the former partner.
  b.SetAttachedTo(nullptr);
  EXPECT_FALSE(b.Active());
  b.Open();
  EXPECT_EQ(b.RecordCount(), 0);
  Add(b, 7);
  EXPECT_EQ(Walk(b), (std::vector<int>{7}));
  EXPECT_EQ(a->RecordCount(), 3);
}

TEST(TableComponent, ProgressAutoIncAndWholeTableValues) {
  auto t = Filled({1, 2});
  std::vector<TzorProgressCode> codes;
  t->OnProgress = [&](TzorCustomMemTable*, int, TzorProgressCode code) { codes.push_back(code); };
  // The search code is not passed on to the handler here while the load code is, so one entry is
  // recorded.
  t->Progress(0, mtpcSearch);
  t->Progress(0, mtpcLoad);
  EXPECT_EQ(codes, (std::vector<TzorProgressCode>{mtpcLoad}));

  EXPECT_THROW(t->GetAllData(), EMemTableError);
  TzorBinaryStreamFormat format;
  t->SetAllDataFormat(&format);
  const TVariant all = t->GetAllData();
  TzorMemTable copy;
  copy.SetAllDataFormat(&format);
  // An empty value loads nothing and leaves the table closed. A real image opens it and supplies
  // the fields, as this copy has no field definitions.
  copy.SetAllData(TVariant());
  EXPECT_FALSE(copy.Active());
  copy.SetAllData(all);
  EXPECT_EQ(Walk(copy), (std::vector<int>{1, 2}));
  copy.Close();
  EXPECT_TRUE(copy.GetAllData().IsEmpty());
  EXPECT_THROW(t->CommaText(), EMemTableError);

  TzorMemTable counted;
  counted.FieldDefs().Add("Id", ftAutoInc);
  counted.FieldDefs().Add("Name", ftString, 10);
  counted.SetAutoIncMinValue(100);
  counted.Open();
  counted.Append();
  // The number is given out at Append, before Post. Storing 500 by hand moves the counter on, so
  // the next row gets 501 and not 101.
  EXPECT_EQ(counted.FieldByName("Id")->AsInteger(), 100);
  counted.FieldByName("Id")->SetAsInteger(500);
  counted.Post();
  counted.Append();
  EXPECT_EQ(counted.FieldByName("Id")->AsInteger(), 501);
  counted.Cancel();
}

TEST(TableComponent, BlobFieldsGoThroughBlobStreams) {
  TzorMemTable t;
  t.FieldDefs().Add("Id", ftInteger);
  t.FieldDefs().Add("Data", ftBlob);
  t.FieldDefs().Add("Note", ftMemo);
  t.Open();
  // The length is passed because the data begins with a zero byte; without it the string would end
  // there and be empty. The 9 bytes are two control bytes, six letters and 0xFF.
  const std::string bytes("\0\1binary\xFF", 9);
  t.Append();
  t.FieldByName("Data")->SetAsString(bytes);
  t.FieldByName("Note")->SetAsString("memo text");
  // The flags are indexed by field and cover the pending edit: Data was assigned, Id was not, and
  // Post resets them.
  EXPECT_TRUE(t.GetModifiedFlags(1));
  EXPECT_FALSE(t.GetModifiedFlags(0));
  t.Post();
  EXPECT_FALSE(t.GetModifiedFlags(1));
  EXPECT_EQ(t.FieldByName("Data")->AsString(), bytes);
  t.Edit();
  t.FieldByName("Note")->Clear();
  t.Post();
  EXPECT_TRUE(t.FieldByName("Note")->IsNull());
  EXPECT_EQ(t.FieldByName("Data")->AsString(), bytes);
  TzorBinaryStreamFormat format;
  TzorMemTable copy;
  test::LoadImage(copy, format, test::SaveImage(t, format));
  EXPECT_EQ(copy.FieldByName("Data")->AsString(), bytes);
  format.SetFlag(sfSaveBlobs, false);
  TzorMemTable without;
  test::LoadImage(without, format, test::SaveImage(t, format));
  // With blobs switched off, the blob and memo fields are left out of the image as columns, not
  // just emptied, so Id is the one field left.
  EXPECT_EQ(without.FieldCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Whole-table operations

TEST(TableCopy, CopiesLimitsAndStructures) {
  auto source = Filled({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  auto dest = MakeTable();
  dest->Open();
  source->First();
  // The limit of 10 stops the copy before the 12 source rows are through, and the table records
  // this as not completely loaded.
  EXPECT_EQ(dest->CopyRecords(source.get(), dest.get(), 10), 10);
  EXPECT_FALSE(dest->LoadedCompletely());
  EXPECT_EQ(dest->RecordCount(), 10);

  TzorMemTable cloned;
  cloned.LoadFromDataSet(source.get(), mtcpoStructure | mtcpoProperties);
  EXPECT_EQ(cloned.FieldCount(), 3);
  EXPECT_EQ(Walk(cloned), Walk(*source));
  // Appending to existing rows and replacing the structure exclude each other, so the combination
  // throws.
  EXPECT_THROW(cloned.LoadFromDataSet(source.get(), mtcpoAppend | mtcpoStructure), EMemTableError);

  auto updates = MakeTable();
  updates->Open();
  Add(*updates, 2, 0, "updated");
  Add(*updates, 50, 0, "appended");
  // Rows are matched by Id. Id 2 exists in the target and is edited, 50 does not and is appended;
  // each case depends on its own flag.
  updates->UpdateToDataSet(dest.get(), "Id", mtufEdit | mtufAppend);
  ASSERT_TRUE(dest->Locate("Id", 2, 0));
  EXPECT_EQ(dest->FieldByName("Name")->AsString(), "updated");
  EXPECT_TRUE(dest->Locate("Id", 50, 0));

  TzorMemTable saved;
  saved.FieldDefs().Add("Id", ftInteger);
  source->SaveToDataSet(&saved);
  // The count is kept by the table that saves, so the receiving one still reports -1.
  EXPECT_EQ(saved.SaveCount(), -1);
  EXPECT_EQ(source->SaveCount(), 12);
}

TEST(TableCopy, PersistentTablesSaveOnCloseAndLoadOnOpen) {
  test::TempDir dir;
  const std::string file = dir.Path() + "persist.dat";
  TzorBinaryStreamFormat format;
  {
    auto t = MakeTable();
    t->SetPersistentFormat(&format);
    t->SetPersistentFile(file);
    t->SetPersistent(true);
    t->SetPersistentBackup(true);
    t->SetPersistentBackupExt(".bak");
    // There is no file yet at the first Open, which gives an empty table. Close writes the rows,
    // and the second Close puts the earlier file aside as the backup before the new state takes
    // its place.
    t->Open();
    Add(*t, 1);
    t->Close();
    EXPECT_TRUE(t->Exists());
    t->Open();
    EXPECT_EQ(Walk(*t), (std::vector<int>{1}));
    Add(*t, 2);
    t->Close();
  }
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "persist.bak"));
  auto t = MakeTable();
  t->SetPersistentFormat(&format);
  t->SetPersistentFile(file);
  t->SetPersistent(true);
  t->Open();
  EXPECT_EQ(Walk(*t), (std::vector<int>{1, 2}));
  // Exactly two entries, the data file and its backup, show that saving leaves no temporary file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 2);
}

TEST(TableCopy, AppendedImagesAreReadFromTheFirst) {
  test::TempDir dir;
  const std::string file = dir.Path() + "append.dat";
  TzorBinaryStreamFormat append;
  append.SetFlag(sfSaveAppend, true);
  auto first = Filled({1, 2});
  first->SaveToFileViaFormat(file, &append);
  auto second = Filled({3});
  // The second image goes behind the first in the same file. A plain load stops after the first
  // image, so row 3 is not read.
  second->SaveToFileViaFormat(file, &append);
  TzorMemTable t;
  TzorBinaryStreamFormat format;
  t.LoadFromFileViaFormat(file, &format);
  EXPECT_EQ(Walk(t), (std::vector<int>{1, 2}));
}

// ---------------------------------------------------------------------------------------------
// Threads

TEST(ThreadDataSet, OneThreadHoldsTheDataSetAtATime) {
  TzorMemTable table;
  TzorThreadDataSet guard;
  guard.SetDataset(&table);
  EXPECT_EQ(guard.TryLock(0), &table);
  EXPECT_THROW(guard.SetDataset(nullptr), Exception);
  // It starts non-null so that the null seen after the join must come from the failed TryLock.
  // That attempt adds nothing to the lock count, and Unlock from a thread that does not hold the
  // lock throws.
  TDataSet* other = &table;
  std::thread([&] {
    other = guard.TryLock(0);
    EXPECT_THROW(guard.Unlock(), EMemTableError);
  }).join();
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(guard.LockCount(), 1);
  // A thread that asks with a time-out counts as waiting until the holder lets go, then gets it.
  std::atomic<bool> returned{false};
  TDataSet* got = nullptr;
  std::thread waiter([&] {
    got = guard.TryLock(test::kWaitMs);
    returned = true;
    if (got) guard.Unlock();
  });
  // The count includes the holder and the waiter, so 2 shows that the second thread is blocked
  // inside TryLock. Unlocking before this point could let it take the lock without having waited.
  EXPECT_TRUE(test::WaitUntil([&] { return guard.LockCount() == 2; })) << "the second thread never waited";
  EXPECT_FALSE(returned) << "the second thread did not wait for the lock";
  guard.Unlock();
  waiter.join();
  EXPECT_EQ(got, &table);
  EXPECT_FALSE(guard.IsLocked());
}

TEST(ThreadDataSet, JobsLoadPrivateCopiesInParallel) {
  auto screens = test::MakeTblScreens();
  for (int i = 1; i <= 2000; ++i) test::AppendScreen(*screens, i);
  TzorBinaryStreamFormat format;
  const std::string image = test::SaveImage(*screens, format);
  std::vector<std::thread> jobs;
  // The vector has its full size before the threads start, and each thread writes its own element,
  // so no lock is needed. The image is shared read-only, while the table and the format are
  // private to each job.
  std::vector<int> counts(4);
  for (int j = 0; j < 4; ++j)
    jobs.emplace_back([&, j] {
      // The job number is captured by value because the loop changes it; the other captures are
      // references, which stay valid because the threads are joined before the test ends.
      TzorMemTable copy;
      TzorBinaryStreamFormat own;
      test::LoadImage(copy, own, image);
      copy.SortOn("ImgIndex:D", 0);
      counts[static_cast<std::size_t>(j)] = copy.Locate("ImgIndex", 1000, 0) ? copy.RecordCount() : 0;
    });
  for (auto& job : jobs) job.join();
  EXPECT_EQ(counts, (std::vector<int>{2000, 2000, 2000, 2000}));
}

}  // namespace
}  // namespace ravelo
