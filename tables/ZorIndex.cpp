/*
 * Keeps, per index, an array of pointers to the store's rows, either in row order or sorted by a
 * field list. Rebuild fills the array through the index filter and sorts it; the searches then
 * pick a binary or a sequential method. The flag isOrdered_ ties this together: while it is false,
 * searches scan, and the index is due for a rebuild. TzorIndexes owns the indexes of a table and
 * updates their arrays row by row in ReflectToIndexes, which also tells the table where its cursor
 * should go. The rows themselves belong to the store.
 */
#include "tables/ZorIndex.h"

#include <algorithm>

#include "tables/Zormemtable.h"
#include "foundation/Log.h"
#include "foundation/StringList.h"

namespace ravelo {

namespace {

// Sets the table's state for a search or sort and restores it, with the progress reports.
class TableStep {
 public:
  // The guard is a member, so the lock is held before the first report and until after the last
  // one. The report precedes the state change because a constructor that throws gets no destructor
  // call to reset the state.
  TableStep(TzorCustomMemTable* table, TzorState state, TzorProgressCode code)
      : table_(table), code_(code), guard_(table->Common()) {
    table_->Progress(0, code_);
    table_->SetTableState(state);
  }
  ~TableStep() {
    // The state becomes mtstBrowse whatever it was before the step.
    table_->SetTableState(mtstBrowse);
    try {
      table_->Progress(100, code_);
    } catch (...) {
      // An exception that left the destructor would end the program, so it is logged and dropped.
      LogCurrentException("Index step: end of progress");
    }
  }

 private:
  TzorCustomMemTable* table_;
  TzorProgressCode code_;
  TzorCommon::Guard guard_;
};

}  // namespace

TzorIndex::TzorIndex(std::string name, TzorCustomMemTable* table, std::string fieldNames,
                     TzorMemTableCompareOptions options, TzorIndexType type, bool internal)
    : name_(std::move(name)), indexFields_(std::move(fieldNames)), table_(table), options_(options), type_(type),
      isInternal_(internal) {
  table_->BuildFieldList(table_, fieldList_, indexFields_);
  // These five bits act on single fields and are passed on to the field list. The others, such as
  // mtcoUnique, stay with the index as a whole.
  for (TzorMemTableCompareOptions option :
       {mtcoDescending, mtcoCaseInsensitive, mtcoPartialKey, mtcoIgnoreNullKey, mtcoIgnoreLocale})
    if (options_ & option) table_->SetFieldListOptions(fieldList_, static_cast<int>(option), indexFields_);
  // Without rows an empty index is already in order. With rows present it starts out unordered and
  // needs a Rebuild before binary search can be used.
  isOrdered_ = table_->Common().RecordList().empty();
}

TzorIndex::~TzorIndex() { Clear(); }

// Drops the pointers and leaves the rows alone. The cleared flag makes a later SetEnabled(true)
// load the index again.
void TzorIndex::Clear() {
  references_.clear();
  isOrdered_ = false;
}

// ReflectToIndexes marks a disabled index unordered instead of updating it, so enabling it
// rebuilds what it missed.
void TzorIndex::SetEnabled(bool value) {
  enabled_ = value;
  if (enabled_ && !isOrdered_) Rebuild();
}

// The handler reads fields through the table, so the row is made the active record during the call
// and the previous one is restored even on an exception. Without a handler every row is accepted.
bool TzorIndex::Filter(TzorRecord* row) {
  if (!isFiltered_ && !table_->OnFilterIndex) return true;
  TzorRecord* saved = table_->OverrideActiveRecord();
  table_->SetOverrideActiveRecord(row);
  bool accept = true;
  try {
    if (table_->OnFilterIndex) table_->OnFilterIndex(table_, this, accept);
  } catch (...) {
    table_->SetOverrideActiveRecord(saved);
    throw;
  }
  table_->SetOverrideActiveRecord(saved);
  return accept;
}

// With sortCompare, rows with equal keys get a further order from their record numbers. Searches
// pass false, so that an equal key still gives 0.
int TzorIndex::CompareRecords(TzorFieldList& list, TzorRecord* key, TzorRecord* row, bool sortCompare, bool partial) {
  int result = table_->Common()._InternalCompareRecords(list, 0, key, row, false, partial, chBreakNE);
  if (result != 0 || !sortCompare) return result;
  // Two rows without a record number are ordered by RecordID, so RecordID 4 comes before 7. A row
  // without a number comes before one that has a number, and two numbered rows stay equal.
  if (key->RecordNo < 0 && row->RecordNo < 0) result = key->RecordID < row->RecordID ? -1 : (key->RecordID > row->RecordID ? 1 : 0);
  else if (key->RecordNo < 0) result = -1;
  else if (row->RecordNo < 0) result = 1;
  else result = 0;
  // The tie order follows the direction of the first field.
  if (list.GetCount() > 0 && (list.GetVal(0) & mtcoDescending)) result = -result;
  return result;
}

void TzorIndex::LoadAll() {
  Clear();
  TzorCommon& store = table_->Common();
  TzorCommon::Guard guard(store);
  // How many rows a filter will accept is not known yet, so a filtered index starts with room for
  // 100 instead of the full list.
  references_.reserve(isFiltered_ ? 100 : store.RecordList().size());
  for (TzorRecord* row : store.RecordList())
    if (row && Filter(row)) references_.push_back(row);
}

bool TzorIndex::Greater(TzorRecord* a, TzorRecord* b) { return CompareRecords(fieldList_, a, b, true, false) > 0; }

bool TzorIndex::Less(TzorRecord* a, TzorRecord* b) { return CompareRecords(fieldList_, a, b, true, false) < 0; }

// Finishes the work of QuickSortPass, which leaves parts of up to five entries unsorted. Each
// entry then has only a few places to move, which keeps this pass cheap.
void TzorIndex::InsertionSort(int first, int last) {
  for (int p = first + 1; p <= last; ++p) {
    TzorRecord* entry = references_[static_cast<std::size_t>(p)];
    int k = p;
    while (k > first && Greater(references_[static_cast<std::size_t>(k - 1)], entry)) {
      references_[static_cast<std::size_t>(k)] = references_[static_cast<std::size_t>(k - 1)];
      --k;
    }
    references_[static_cast<std::size_t>(k)] = entry;
  }
}

// Rough sort of a range by median-of-three partitioning. It stops at parts of five entries or
// fewer, so the range is in order only after InsertionSort has run over it.
void TzorIndex::QuickSortPass(int first, int last) {
  auto& r = references_;
  auto at = [&r](int i) -> TzorRecord*& { return r[static_cast<std::size_t>(i)]; };
  // The larger part is sorted in the loop, the smaller one by recursion, so the depth stays
  // logarithmic whatever the data.
  while (last - first > 4) {
    const int mid = (first + last) / 2;
    // These three swaps put first, middle and last in order. The entry at first is then no greater
    // than the pivot and stops the downward scan, so that scan needs no bounds check.
    if (Greater(at(first), at(mid))) std::swap(at(first), at(mid));
    if (Greater(at(first), at(last))) std::swap(at(first), at(last));
    if (Greater(at(mid), at(last))) std::swap(at(mid), at(last));
    // The pivot waits at last - 1, where it stops the upward scan. For the range 0 to 9 the middle
    // is 4, the pivot goes to 8, and the scans start at 1 and 7.
    std::swap(at(mid), at(last - 1));
    TzorRecord* pivot = at(last - 1);
    int i = first + 1;
    int j = last - 2;
    for (;;) {
      while (Less(at(i), pivot)) ++i;
      while (Greater(at(j), pivot)) --j;
      if (j < i) break;
      // Both scans also stop on entries equal to the pivot. Swapping these keeps the parts
      // balanced when many keys are the same.
      std::swap(at(i), at(j));
      ++i;
      --j;
    }
    // Entry i is the first of the upper part, so this swap puts the pivot in its final place and
    // neither part has to include it.
    std::swap(at(i), at(last - 1));
    if (j - first < last - (i + 1)) {
      QuickSortPass(first, j);
      first = i + 1;
    } else {
      QuickSortPass(i + 1, last);
      last = j;
    }
  }
}

void TzorIndex::FastQuickSort(int first, int last) {
  // A range with fewer than two entries, or one outside the array, is not sorted, but the index is
  // still marked as ordered.
  if (first < 0 || last >= Count() || first >= last) {
    isOrdered_ = true;
    return;
  }
  // Rows that are already in order (a table saved in this order and loaded again) need no pass.
  bool ordered = true;
  for (int i = first; i < last && ordered; ++i)
    ordered = !Greater(references_[static_cast<std::size_t>(i)], references_[static_cast<std::size_t>(i + 1)]);
  if (!ordered) {
    QuickSortPass(first, last);
    InsertionSort(first, last);
  }
  isOrdered_ = true;
}

// Partitions around the middle entry and recurses into both parts. The pivot is held as a pointer
// to the row, so swaps within the array do not change it.
void TzorIndex::QuickSort(int first, int last) {
  if (first >= last || first < 0 || last >= Count()) {
    isOrdered_ = true;
    return;
  }
  auto& r = references_;
  int i = first, j = last;
  TzorRecord* pivot = r[static_cast<std::size_t>((first + last) / 2)];
  while (i <= j) {
    while (Less(r[static_cast<std::size_t>(i)], pivot)) ++i;
    while (Greater(r[static_cast<std::size_t>(j)], pivot)) --j;
    // When i and j meet, the entry is swapped with itself, and both indexes still move on, which
    // ends the loop.
    if (i <= j) std::swap(r[static_cast<std::size_t>(i++)], r[static_cast<std::size_t>(j--)]);
  }
  if (first < j) QuickSort(first, j);
  if (i < last) QuickSort(i, last);
  isOrdered_ = true;
}

void TzorIndex::ReSort() {
  if (type_ != mtitSorted) return;
  TableStep step(table_, mtstSort, mtpcSort);
  FastQuickSort(0, Count() - 1);
  // Sorting puts equal keys next to each other, so comparing neighbours finds every duplicate: 3,
  // 5, 5 fails on its second pair. The tie order is left out here, as it could make equal keys
  // look different.
  if (options_ & mtcoUnique)
    for (int i = 0; i + 1 < Count(); ++i)
      if (CompareRecords(fieldList_, references_[static_cast<std::size_t>(i)], references_[static_cast<std::size_t>(i + 1)],
                         false, false) == 0)
        throw EMemTableError("Duplicate index value. Operation aborted.");
}

// A closed table has no rows to load, so its index is just marked as ordered.
void TzorIndex::Rebuild() {
  if (table_->IsCursorOpen()) {
    LoadAll();
    if (Count() > 0) ReSort();
  } else {
    isOrdered_ = true;
  }
  // The reload may have left fewer entries than before; the cursor then moves to the last one, or
  // to -1 when none are left.
  if (table_->CurIndex() == this && table_->currentPos_ >= Count()) table_->currentPos_ = Count() - 1;
}

// A null list stands for the index's own fields. Another list must sort the same way as the index,
// because binary search relies on it. An empty index returns 0 with found false, so callers have
// to test found and not the result alone.
int TzorIndex::Search(TzorFieldList* list, TzorRecord* key, bool nearest, bool respectFilter, int& position,
                      bool& found) {
  position = -1;
  found = false;
  TzorFieldList& fields = list ? *list : fieldList_;
  TableStep step(table_, mtstSearch, mtpcSearch);
  // Lists of up to 20 entries are scanned even when ordered. An index in row order is scanned too,
  // as its entries are not sorted by field values.
  if (isOrdered_ && !isRowOrder_ && Count() > 20)
    return BinarySearch(fields, 0, Count() - 1, key, true, nearest, respectFilter, position, found);
  if (Count() >= 1) return SequentialSearch(fields, 0, Count() - 1, key, nearest, respectFilter, position, found);
  return 0;
}

// Without a match, position is where the key would be inserted. Keys 10, 20, 30 and key 25 give
// position 2 and a negative result; key 35 gives position 3, which equals Count() and is no valid
// entry.
int TzorIndex::BinarySearch(TzorFieldList& list, int low, int high, TzorRecord* key, bool firstMatch, bool nearest,
                            bool respectFilter, int& position, bool& found) {
  found = false;
  int result = 0;
  auto entry = [this](int i) { return references_[static_cast<std::size_t>(i)]; };
  while (low <= high) {
    const int mid = (low + high) / 2;
    result = CompareRecords(list, key, entry(mid), false, false);
    if (result < 0) {
      high = mid - 1;
    } else if (result > 0) {
      low = mid + 1;
    } else {
      if (firstMatch) {
        // The halving may hit any of several equal entries, so this walks back to the first. With
        // keys 10, 20, 20, 30 and key 20 it hits entry 1, stops at entry 0 and leaves low at 1.
        // With nearest, a prefix match also counts as equal.
        int k = mid - 1;
        while (k >= 0 && CompareRecords(list, key, entry(k), false, nearest) == 0) --k;
        if (k >= 0) low = k + 1;
      } else {
        low = mid;
      }
      result = 0;
      found = true;
      break;
    }
  }
  const bool filtered = respectFilter && table_->IsFiltered();
  // The entry is hidden by the table's filter, so the search moves on to the next visible one that
  // equals the key or, with nearest, sorts behind it. When there is none, low ends at Count().
  if (low < Count() && filtered && !table_->FilterRecord(entry(low), false)) {
    while (low < Count()) {
      if (table_->FilterRecord(entry(low), false)) {
        result = CompareRecords(list, key, entry(low), false, nearest);
        if (result == 0 || (nearest && result < 0)) break;
      }
      ++low;
    }
  }
  // Found only when the entry the search stops on is visible and equal to the key.
  if (found) {
    found = low < Count() && (!filtered || table_->FilterRecord(entry(low), false)) &&
            CompareRecords(list, key, entry(low), false, nearest) == 0;
    // A result of 0 would still claim a match, so it is computed again for the final entry. Past
    // the end it is 1, as the key then sorts behind everything.
    if (!found && result == 0) result = low < Count() ? CompareRecords(list, key, entry(low), false, nearest) : 1;
  }
  position = low;
  return result;
}

// Works whatever the order of the entries, but nearest stops at the first entry that sorts behind
// the key, which is the insertion point only in an ordered index. When nothing stops the scan,
// position stays -1 and the result is that of the last comparison; ReflectToIndexes reads a
// positive one as "append".
int TzorIndex::SequentialSearch(TzorFieldList& list, int first, int last, TzorRecord* key, bool nearest,
                                bool respectFilter, int& position, bool& found) {
  position = -1;
  found = false;
  int result = 0;
  const int total = last - first + 1;
  for (int i = first; i <= last; ++i) {
    // Reports once per 100 entries: entry 200 of 1000 gives 20 percent.
    if ((i - first) % 100 == 0 && i > first) table_->Progress((i - first) * 100 / total, mtpcSearch);
    TzorRecord* row = references_[static_cast<std::size_t>(i)];
    // The comparison reads calculated fields from the row itself, so they have to be current
    // before it.
    if (table_->RecalcOnIndex()) table_->GetCalcFields(row);
    result = CompareRecords(list, key, row, false, nearest);
    if ((result == 0 && (!respectFilter || table_->FilterRecord(row, false))) || (nearest && result < 0)) {
      position = i;
      found = result == 0;
      break;
    }
  }
  return result;
}

// Finds a row by its RecordID and uses its key only to get near it. For an ordered index the row
// must therefore still hold the values it was sorted by.
void TzorIndex::SearchRecord(TzorRecord* row, int& position, bool respectFilter) {
  TzorCommon::Guard guard(table_->Common());
  table_->Progress(0, mtpcSearch);
  position = -1;
  if (Count() == 0) return;
  int start = 0;
  if (isOrdered_ && Count() > 20) {
    if (isRowOrder_) {
      SearchRecordID(row->RecordID, position);
      if (position >= 0) return;
    } else {
      bool found = false;
      int pos = -1;
      BinarySearch(fieldList_, 0, Count() - 1, row, true, false, respectFilter, pos, found);
      // Several rows can share the key. The binary search gives the first of them, and the scan
      // below goes on from there to the matching RecordID.
      start = std::max(pos, 0);
    }
  }
  for (int i = start; i < Count(); ++i)
    if (references_[static_cast<std::size_t>(i)]->RecordID == row->RecordID) {
      position = i;
      return;
    }
}

void TzorIndex::SearchRecordID(int recordID, int& position) {
  TzorCommon::Guard guard(table_->Common());
  position = -1;
  // A miss is not final, because ReflectToIndexes can insert a row in the middle of the row order
  // whatever its RecordID. The scan then looks at all entries.
  if (isOrdered_ && isRowOrder_ && BinarySearchRecordID(recordID, position)) return;
  SequentialSearchRecordID(recordID, position);
}

bool TzorIndex::BinarySearchRecordID(int recordID, int& position) {
  int low = 0;
  int high = Count() - 1;
  while (low <= high) {
    const int mid = (low + high + 1) / 2;
    const int id = references_[static_cast<std::size_t>(mid)]->RecordID;
    if (id == recordID) {
      position = mid;
      return true;
    }
    if (id < recordID) low = mid + 1;
    else high = mid - 1;
  }
  position = -1;
  return false;
}

void TzorIndex::SequentialSearchRecordID(int recordID, int& position) {
  position = -1;
  for (int i = 0; i < Count(); ++i) {
    if (i % 100 == 0 && i > 0) table_->Progress(i * 100 / Count(), mtpcSearch);
    if (references_[static_cast<std::size_t>(i)]->RecordID == recordID) {
      position = i;
      return;
    }
  }
}

// Compares pointers, so a copy of a row is not found even when its RecordID matches, unlike in
// SearchRecord.
int TzorIndex::FindRecordNumber(TzorRecord* row) const {
  const auto it = std::find(references_.begin(), references_.end(), row);
  return it == references_.end() ? -1 : static_cast<int>(it - references_.begin());
}

// ---------------------------------------------------------------------------------------------
// The set

TzorIndexes::~TzorIndexes() = default;

TzorIndex* TzorIndexes::GetIndex(int i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return list_[static_cast<std::size_t>(i)].get();
}

TzorIndex* TzorIndexes::Get(std::string_view name) const {
  for (const auto& index : list_)
    if (SameText(index->Name(), name)) return index.get();
  return nullptr;
}

// Compares the field names as one text, so the same fields listed in another order do not match.
TzorIndex* TzorIndexes::GetByFieldNames(std::string_view names) const {
  for (const auto& index : list_)
    if (SameText(index->IndexFields(), names)) return index.get();
  return nullptr;
}

void TzorIndexes::AddIndex(std::unique_ptr<TzorIndex> index) { list_.push_back(std::move(index)); }

// The new index holds no rows yet; unless the store is empty, it needs a Rebuild. The set owns the
// index and the returned pointer only refers to it.
TzorIndex* TzorIndexes::Add(const TIndexDef& definition) {
  if (definition.Fields.empty()) throw EMemTableError("Missing Name or FieldNames in IndexDef!");
  auto index = std::make_unique<TzorIndex>(definition.Name, table_, definition.Fields,
                                           IndexOptions2CompareOptions(definition.Options), mtitSorted, false);
  TzorIndex* raw = index.get();
  AddIndex(std::move(index));
  return raw;
}

// Hands ownership to the caller, who can keep the index alive or let it go. The row-order index
// cannot be removed, since the table falls back on it.
std::unique_ptr<TzorIndex> TzorIndexes::DeleteIndex(TzorIndex* index) {
  if (!index || index == rowOrder_) return nullptr;
  for (auto it = list_.begin(); it != list_.end(); ++it) {
    if (it->get() != index) continue;
    std::unique_ptr<TzorIndex> taken = std::move(*it);
    list_.erase(it);
    // The table must not keep a pointer to an index that may be destroyed, so its current index
    // becomes the row order.
    if (table_->curIndex_ == index) table_->curIndex_ = rowOrder_;
    if (table_->sortIndex_ == index) table_->sortIndex_ = nullptr;
    return taken;
  }
  return nullptr;
}

// An unknown name gives a null index, which DeleteIndex ignores. Otherwise the returned owner is
// dropped at once and the index is destroyed.
void TzorIndexes::Delete(std::string_view name) { DeleteIndex(Get(name)); }

void TzorIndexes::Clear() {
  // Runs backwards so that erasing an entry does not shift those still to be visited. The
  // row-order index is emptied but stays in the set.
  for (std::size_t i = list_.size(); i-- > 0;) {
    TzorIndex* index = list_[i].get();
    index->Clear();
    if (index == rowOrder_) continue;
    if (table_->curIndex_ == index) table_->curIndex_ = rowOrder_;
    if (table_->sortIndex_ == index) table_->sortIndex_ = nullptr;
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void TzorIndexes::Empty(std::string_view name) {
  if (TzorIndex* index = Get(name)) index->Clear();
}

void TzorIndexes::EmptyAll() {
  for (auto& index : list_) index->Clear();
}

void TzorIndexes::ReBuild(std::string_view name) {
  if (!table_->IsCursorOpen()) return;
  if (TzorIndex* index = Get(name)) index->Rebuild();
}

void TzorIndexes::ReBuildAll() {
  if (!table_->IsCursorOpen()) return;
  for (std::size_t i = 0; i < list_.size(); ++i) list_[i]->Rebuild();
}

// The entries stay in place, so searches still work by scanning until the next rebuild.
void TzorIndexes::MarkAllDirty() {
  for (auto& index : list_) index->SetIsOrdered(false);
}

int TzorIndexes::Search(TzorFieldList& list, TzorRecord* key, bool nearest, bool respectFilter, int& position,
                        bool& found) {
  position = -1;
  found = false;
  TzorIndex* current = table_->curIndex_;
  if (!current) return 0;
  if (TzorCustomMemTable::IsFieldListsEqual(list, current->IndexFieldList())) {
    // The index's own order decides the search: its direction is taken over, and a key compared
    // with another case or locale rule than the index's is looked for by scanning instead.
    constexpr int kOrdering = mtcoCaseInsensitive | mtcoIgnoreLocale;
    TzorFieldList ordered;
    bool sameOrder = true;
    for (int i = 0; i < list.GetCount(); ++i) {
      const int own = current->IndexFieldList().GetVal(i);
      sameOrder = sameOrder && (list.GetVal(i) & kOrdering) == (own & kOrdering);
      // The caller's list stays as it is; the copy takes the index's direction, as binary search
      // would otherwise go the wrong way in a descending index.
      ordered.Add(list.Get(i), (list.GetVal(i) & ~static_cast<int>(mtcoDescending)) | (own & static_cast<int>(mtcoDescending)));
    }
    if (sameOrder) return current->Search(&ordered, key, nearest, respectFilter, position, found);
  }
  TzorCommon::Guard guard(table_->Common());
  int result = 0;
  // Scans in the order of the current index, which need not be that of the list. With nearest, the
  // scan stops at the first row that sorts behind the key, not necessarily the closest one.
  for (int i = 0; i < current->Count(); ++i) {
    TzorRecord* row = current->References()[static_cast<std::size_t>(i)];
    if (table_->RecalcOnIndex()) table_->GetCalcFields(row);
    result = current->CompareRecords(list, key, row, false, nearest);
    if ((result == 0 && (!respectFilter || table_->FilterRecord(row, false))) || (nearest && result < 0)) {
      position = i;
      found = result == 0;
      break;
    }
  }
  return result;
}

// Throws when another row already has the key of newValues in an enabled unique index. storedRow
// is the row being edited: finding that one is no conflict, so an edit that keeps its key passes.
void TzorIndexes::CheckRecordUniqueness(TzorRecord* newValues, TzorRecord* storedRow) {
  if (!table_->EnableIndexes()) return;
  for (auto& index : list_) {
    if (!index->Enabled() || !(index->IndexOptions() & mtcoUnique)) continue;
    int position = -1;
    bool found = false;
    // The table filter is left out, so rows hidden by it count as duplicates too. One match is
    // enough to look at as long as the index itself holds no duplicates.
    index->Search(nullptr, newValues, false, false, position, found);
    if (found && position >= 0 && position < index->Count() &&
        index->References()[static_cast<std::size_t>(position)] != storedRow)
      throw EMemTableError("Duplicate index value. Operation aborted.");
  }
}

// For edits and deletes oldRow must still hold its old values, because sorted indexes look for its
// entry by key. After an edit the index is in order only once the new values have been written to
// oldRow.
void TzorIndexes::ReflectToIndexes(TzorIndexUpdateHow how, TzorRecord* oldRow, TzorRecord* newRow, int position) {
  for (std::size_t n = 0; n < list_.size(); ++n) {
    TzorIndex* index = list_[n].get();
    const bool current = index == table_->curIndex_;
    auto& refs = index->References();
    if (!index->Enabled() || (how != mtiuhDelete && !table_->EnableIndexes())) {
      index->SetIsOrdered(false);
      continue;
    }
    // Removing an entry keeps an index as ordered as it was: one that misses rows inserted while
    // maintenance was off must still be rebuilt by the next index update.
    index->SetIsOrdered(how == mtiuhDelete ? index->IsOrdered() : true);
    int newPos = -1;
    switch (how) {
      case mtiuhInsert: {
        // A row the filter rejects is left out, and newPos stays -1.
        if (!index->Filter(newRow)) break;
        if (index->IsRowOrder()) {
          if (current && position >= 0) {
            // A position of 3 puts the row at entry 2; a position of 0 is clamped to entry 0.
            newPos = std::clamp(position - 1, 0, index->Count());
            refs.insert(refs.begin() + newPos, newRow);
          } else {
            newPos = index->Count();
            refs.push_back(newRow);
          }
        } else if (index->Count() == 0) {
          newPos = 0;
          refs.push_back(newRow);
        } else {
          int pos = -1;
          bool found = false;
          // With nearest the search stops at the first entry equal to or behind the new key, so
          // the new row goes before rows with the same key. Inserting 25 into 10, 20, 30 gives
          // position 2.
          const int result = index->Search(nullptr, newRow, true, false, pos, found);
          // A sequential search reports "behind all entries" as a positive result with position
          // -1. A binary search gives Count() instead, which the clamp below lets through.
          if (result > 0 && pos == -1) {
            newPos = index->Count();
            refs.push_back(newRow);
          } else {
            newPos = std::clamp(pos == -1 ? 0 : pos, 0, index->Count());
            refs.insert(refs.begin() + newPos, newRow);
          }
        }
        // RecordNo is the row's place in the current index, so the other indexes leave it alone.
        newRow->RecordNo = current ? newPos : newRow->RecordNo;
        break;
      }
      case mtiuhEdit: {
        // With an unchanged key the entry can stay where it is. The continue skips the assignment
        // behind the switch, which would overwrite the reposition target with -1.
        if (index->IsRowOrder() ||
            index->CompareRecords(index->IndexFieldList(), newRow, oldRow, false, false) == 0) {
          if (current) table_->repositionPos_ = newRow->RecordNo;
          continue;
        }
        // The cursor position spares a search when it already points at the row.
        int at = -1;
        if (current && position >= 0 && position < index->Count() && refs[static_cast<std::size_t>(position)] == oldRow)
          at = position;
        else
          index->SearchRecord(oldRow, at, false);
        // The old entry goes first, so the position found below fits the array as it is at the
        // insertion.
        if (at >= 0) refs.erase(refs.begin() + at);
        if (index->Filter(newRow)) {
          int pos = -1;
          bool found = false;
          index->Search(nullptr, newRow, true, false, pos, found);
          if (pos == -1 || pos >= index->Count()) {
            newPos = index->Count();
            // newRow only supplies the new key. The array keeps pointing at oldRow, which is the
            // stored record.
            refs.push_back(oldRow);
          } else {
            newPos = pos;
            refs.insert(refs.begin() + pos, oldRow);
          }
        }
        if (current) oldRow->RecordNo = newPos;
        break;
      }
      case mtiuhDelete: {
        if (index->Count() == 0) break;
        // Row order is searched by RecordID, as the field values say nothing about a place in it.
        if (index->IsRowOrder()) index->SearchRecordID(oldRow->RecordID, newPos);
        else index->SearchRecord(oldRow, newPos, false);
        if (newPos >= 0) refs.erase(refs.begin() + newPos);
        break;
      }
    }
    // For a delete this is the place the row had, now taken by the row behind it. It is -1 when
    // the row is not in the current index.
    if (current) table_->repositionPos_ = newPos;
  }
}

}  // namespace ravelo
