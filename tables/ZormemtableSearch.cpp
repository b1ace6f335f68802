/*
 * Decides which row order a table shows, which rows are visible in it, and where the cursor lands.
 * Index definitions are plain data until UpdateIndexes or CreateIndexes turns them into indexes,
 * and curIndex_ is the one that orders the rows. Searches, ranges and master links share one
 * device: a key record in keyBuffers_ is filled through the ordinary fields while the state is
 * dsSetKey, with keyRecord_ pointing at the buffer in use. FilterRecord then compares rows with
 * those buffers. Positions belong to one index, so code that changes the order or the visible rows
 * remembers a RecordID and looks its position up again.
 */
#include <algorithm>

#include "tables/Zormemtable.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportstring.h"

// Index selection, key search, ranges, master-detail, filters, Locate and Lookup.
namespace ravelo {

namespace {

// A row buffer for one search, freed with its blocks.
class ScratchRow {
 public:
  explicit ScratchRow(TzorCommon& store) : store_(store), record_(store._InternalAllocRecord(0)) {}
  ~ScratchRow() { store_._InternalFreeRecord(record_, true, false); }
  TzorRecord* get() const { return record_; }

 private:
  // Must outlive this object, since the destructor hands the record back to it.
  TzorCommon& store_;
  TzorRecord* record_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Index definitions and selection

void TzorCustomMemTable::SetIndexDefs(const TIndexDefs& definitions) { indexDefs_.Assign(definitions); }

// Registers the definition first, then lets makeIndex build a special index if one is given;
// UpdateIndexes builds a plain one for a definition that still has none. On failure the definition
// is taken out again and the caller gets the exception.
void TzorCustomMemTable::AddIndexDefinition(const std::string& name, const std::string& fields, TIndexOptions options,
                                            const std::function<void()>& makeIndex) {
  indexDefs_.Add(name, fields, options);
  indexDefs_.SetUpdated(true);
  try {
    if (makeIndex) makeIndex();
    UpdateIndexes();
  } catch (...) {
    DeleteIndex(name);
    // With the definition gone, this second pass drops a half-made index of that name. Its own
    // failure is only logged, so that the rethrow below still carries the first error.
    try {
      UpdateIndexes();
    } catch (...) {
      LogCurrentException("Adding an index: rebuilding the others after a failure");
    }
    throw;
  }
}

void TzorCustomMemTable::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options) {
  AddIndexDefinition(name, fields, options, nullptr);
}

void TzorCustomMemTable::AddFilteredIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                                          const std::string&, TFilterOptions) {
  // The index is made here rather than by UpdateIndexes so that it can be marked as filtered.
  // UpdateIndexes then finds the name taken and adds no plain index for it.
  AddIndexDefinition(name, fields, options, [&] {
    auto index = std::make_unique<TzorIndex>(name, this, fields, IndexOptions2CompareOptions(options), mtitSorted, false);
    index->SetIsFiltered(true);
    indexes_->AddIndex(std::move(index));
  });
}

// Drops the definition only, by copying all the others; the index itself stays in indexes_ until
// UpdateIndexes runs. An unknown name leaves the same definitions.
void TzorCustomMemTable::DeleteIndex(const std::string& name) {
  TIndexDefs kept;
  for (const TIndexDef& def : indexDefs_.Items())
    if (def.Name != name) kept.Add(def.Name, def.Fields, def.Options);
  indexDefs_.Assign(kept);
  indexDefs_.SetUpdated(true);
}

// Starts from an emptied collection, where UpdateIndexes keeps the indexes that still have a
// definition. curIndex_ is not touched here.
void TzorCustomMemTable::CreateIndexes() {
  indexes_->Clear();
  for (const TIndexDef& def : indexDefs_.Items()) indexes_->Add(def);
}

void TzorCustomMemTable::DestroyIndexes() { indexes_->Clear(); }

// Brings the indexes in line with the definitions in three passes: drop, add, rebuild. Matching
// goes by name alone, so a definition whose fields changed under the same name does not replace
// the existing index; delete it and update first.
void TzorCustomMemTable::UpdateIndexes() {
  bool refresh = false;
  // Counting down keeps the remaining positions valid while indexes are deleted.
  for (int i = indexes_->Count() - 1; i >= 0; --i) {
    TzorIndex* index = indexes_->GetIndex(i);
    // The row order and the sort index have no definition to match, so they are spared by
    // identity.
    if (index == indexes_->RowOrderIndex() || index == sortIndex_ || indexDefs_.IndexOf(index->Name()) >= 0) continue;
    // The current index is replaced before its deletion, or curIndex_ would point at a destroyed
    // object.
    if (index == curIndex_) {
      curIndex_ = indexes_->RowOrderIndex();
      indexFieldNames_.clear();
      refresh = true;
    }
    indexes_->DeleteIndex(index);
  }
  for (const TIndexDef& def : indexDefs_.Items())
    if (!indexes_->Get(def.Name))
      indexes_->AddIndex(std::make_unique<TzorIndex>(def.Name, this, def.Fields, IndexOptions2CompareOptions(def.Options),
                                                     mtitSorted, false));
  for (int i = 0; i < indexes_->Count(); ++i) {
    TzorIndex* index = indexes_->GetIndex(i);
    if (index->IsOrdered()) continue;
    index->Rebuild();
    if (index == curIndex_ && IsCursorOpen()) refresh = true;
  }
  // Refreshing waits until every index is ordered, as the view may now read from any rebuilt one.
  if (refresh && Active()) Refresh();
}

// Changes the order while trying to stay on the same row; null means row order. On a closed table
// it only notes the choice and its fields. If the switch fails midway the table is closed, rather
// than left with names, index and position that disagree.
void TzorCustomMemTable::SwitchToIndex(TzorIndex* index) {
  if (!index) index = indexes_->RowOrderIndex();
  if (!IsCursorOpen()) {
    curIndex_ = index;
    index->IndexFieldList().AssignTo(curIndexFieldList_);
    return;
  }
  if (index == curIndex_) return;
  CheckBrowseMode();
  TzorRecord* shown = HasActiveRecord() ? common_->StoredRowOf(ActiveBuffer()) : nullptr;
  // The RecordID identifies the row in every index, while its position differs from one to the
  // next. It is -1 when no row is shown.
  const int rememberedID = shown ? shown->RecordID : -1;
  // A range holds key values for the old index's fields, so it has to end before
  // curIndexFieldList_ changes.
  if (rangeActive_) CancelRange();
  if (curIndex_) UpdateCursorPos();
  try {
    if (index->IsInternal()) {
      indexFieldNames_.clear();
      indexName_.clear();
    } else {
      indexFieldNames_ = index->IndexFields();
      indexName_ = index->Name();
    }
    curIndex_ = index;
    index->IndexFieldList().AssignTo(curIndexFieldList_);
    if (currentPos_ >= index->Count()) currentPos_ = index->Count() - 1;
    if (currentPos_ >= 0) {
      int position = -1;
      index->SearchRecordID(rememberedID, position);
      currentPos_ = position;
      // The remembered row is kept only if it was found and still passes the filters; otherwise
      // the cursor goes to the first visible row.
      if (position >= 0 && position < index->Count() && FilterRecord(RecordAt(position), false)) Resync();
      else First();
    } else {
      Resync();
    }
  } catch (...) {
    Close();
    throw;
  }
}

// Shared by the selection by name and by field names. While the table is closed the text is only
// stored, and a non-empty one clears the other property, so that the last choice wins. On an open
// table blank text selects row order, and text that matches no index changes nothing.
void TzorCustomMemTable::SelectIndexBy(std::string& stored, std::string& other, const std::string& text,
                                       TzorIndex* (TzorIndexes::*lookup)(std::string_view) const) {
  if (!IsCursorOpen()) {
    stored = text;
    if (!text.empty()) other.clear();
    return;
  }
  if (Trim(text).empty()) {
    SwitchToIndex(indexes_->RowOrderIndex());
    return;
  }
  if (TzorIndex* index = (indexes_.get()->*lookup)(text)) SwitchToIndex(index);
}

void TzorCustomMemTable::SetIndexFieldNames(const std::string& names) {
  SelectIndexBy(indexFieldNames_, indexName_, names, &TzorIndexes::GetByFieldNames);
}

void TzorCustomMemTable::SetIndexName(const std::string& name) {
  SelectIndexBy(indexName_, indexFieldNames_, name, &TzorIndexes::Get);
}

int TzorCustomMemTable::IndexFieldCount() const { return curIndex_ ? curIndex_->IndexFieldList().GetCount() : 0; }

TField* TzorCustomMemTable::GetIndexField(int i) const {
  if (i < 0 || i >= IndexFieldCount()) return nullptr;
  return curIndex_->IndexFieldList().Get(i);
}

// Replaces the field at place i, or appends when i equals the count, and switches only if an index
// on the resulting list exists. With "A;B" current, putting C at 1 looks for "A;C", and at 2 for
// "A;B;C".
void TzorCustomMemTable::SetIndexField(int i, TField* field) {
  if (!curIndex_ || !field || i < 0 || i > IndexFieldCount()) return;
  std::vector<std::string> names;
  for (int k = 0; k < IndexFieldCount(); ++k) names.push_back(curIndex_->IndexFieldList().Get(k)->FieldName());
  if (i == static_cast<int>(names.size())) names.push_back(field->FieldName());
  else names[static_cast<std::size_t>(i)] = field->FieldName();
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ";") + n;
  if (TzorIndex* index = indexes_->GetByFieldNames(text)) SwitchToIndex(index);
}

// ---------------------------------------------------------------------------------------------
// Key search and ranges

void TzorCustomMemTable::PrepareKeyRecord(int buffer, bool clear) {
  // Buffers are allocated on first use and kept: 0 holds the search key, 1 and 2 the start and end
  // of a range, 3 the master's values.
  if (!keyBuffers_[buffer]) keyBuffers_[buffer] = common_->_InternalAllocRecord(0);
  keyRecord_ = keyBuffers_[buffer];
  if (clear) {
    // Variable-length data is released while the record still refers to it; clearing first would
    // lose it.
    common_->_InternalFreeRecordVarLengths(keyRecord_);
    common_->_InternalClearRecord(keyRecord_);
  }
}

void TzorCustomMemTable::SetKey() {
  CheckBrowseMode();
  PrepareKeyRecord(0, true);
  SetState(TDataSetState::dsSetKey);
  DataEvent(TDataEvent::deDataSetChange);
}

// Unlike SetKey, keeps the values entered before, so that single fields of the key can be changed.
void TzorCustomMemTable::EditKey() {
  CheckBrowseMode();
  PrepareKeyRecord(0, false);
  SetState(TDataSetState::dsSetKey);
  DataEvent(TDataEvent::deDataSetChange);
}

// Moves only on an exact match; with no key ever prepared it returns false without searching, and
// leaves the Found flag as it was.
bool TzorCustomMemTable::GotoKey() {
  CheckBrowseMode();
  if (!keyBuffers_[0]) return false;
  CursorPosChanged();
  curIndex_->IndexFieldList().AssignTo(curIndexFieldList_);
  keyRecord_ = keyBuffers_[0];
  DisableControls();
  bool result = false;
  try {
    int position = -1;
    bool found = false;
    curIndex_->Search(nullptr, keyRecord_, false, true, position, found);
    if (found) {
      currentPos_ = position;
      result = true;
      Resync();
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  SetFound(result);
  return result;
}

// Values go to the index fields by position. With three values on a two-field index the third is
// ignored; with one value the second field stays cleared. The temporary state directs the field
// writes into the key buffer and is restored even when a value cannot be converted.
void TzorCustomMemTable::FillKey(const std::vector<TVariant>& values, bool checkIndexFieldNames) {
  CheckBrowseMode();
  // Under row order indexFieldNames_ is empty, so FindKey throws here, while FindNearest skips the
  // test.
  if (checkIndexFieldNames && indexFieldNames_.empty()) throw EMemTableError("There must be at least one field");
  PrepareKeyRecord(0, true);
  const TDataSetState old = SetTempState(TDataSetState::dsSetKey);
  try {
    curIndex_->IndexFieldList().AssignTo(curIndexFieldList_);
    const int n = std::min(static_cast<int>(values.size()), curIndexFieldList_.GetCount());
    for (int i = 0; i < n; ++i) curIndexFieldList_.Get(i)->SetAsVariant(values[static_cast<std::size_t>(i)]);
  } catch (...) {
    RestoreState(old);
    throw;
  }
  RestoreState(old);
}

bool TzorCustomMemTable::FindKey(const std::vector<TVariant>& values) {
  FillKey(values, true);
  return GotoKey();
}

bool TzorCustomMemTable::FindNearest(const std::vector<TVariant>& values) {
  FillKey(values, false);
  CursorPosChanged();
  DisableControls();
  bool result = false;
  try {
    int position = -1;
    bool found = false;
    curIndex_->Search(&curIndexFieldList_, keyBuffers_[0], true, true, position, found);
    // Here the position decides, not found: a neighbouring row counts as success, where GotoKey
    // would refuse it.
    if (position >= 0) {
      currentPos_ = position;
      result = true;
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  SetFound(result);
  if (result) Resync();
  return result;
}

// Leaves the table in dsSetKey, so that the field writes that follow land in the chosen range
// buffer until ApplyRange ends the entry.
void TzorCustomMemTable::BeginRangeKey(int buffer, bool clear) {
  CheckBrowseMode();
  curIndex_->IndexFieldList().AssignTo(curIndexFieldList_);
  SetState(TDataSetState::dsSetKey);
  PrepareKeyRecord(buffer, clear);
  DataEvent(TDataEvent::deDataSetChange);
}

void TzorCustomMemTable::SetRangeStart() { BeginRangeKey(1, true); }

void TzorCustomMemTable::SetRangeEnd() { BeginRangeKey(2, true); }

void TzorCustomMemTable::EditRangeStart() { BeginRangeKey(1, false); }

void TzorCustomMemTable::EditRangeEnd() { BeginRangeKey(2, false); }

void TzorCustomMemTable::ApplyRange() {
  CheckBrowseMode();
  // Read before rangeActive_ changes, so it tells of the rows visible until now.
  const bool wasEmpty = IsEmpty();
  // Both ends must have been prepared; with one buffer missing no range is active.
  rangeActive_ = keyBuffers_[1] && keyBuffers_[2];
  if (!wasEmpty) First();
}

// Shows all rows again and tries to stay on the same one, falling back to the first. The range
// buffers are kept, so a later ApplyRange can use the same limits.
void TzorCustomMemTable::CancelRange() {
  if (!rangeActive_) return;
  TzorRecord* shown = HasActiveRecord() ? common_->StoredRowOf(ActiveBuffer()) : nullptr;
  const int id = shown ? shown->RecordID : -1;
  rangeActive_ = false;
  if (!IsCursorOpen() || !Active()) return;
  int position = -1;
  if (id >= 0) curIndex_->SearchRecordID(id, position);
  if (position >= 0) {
    currentPos_ = position;
    Resync();
  } else {
    First();
  }
}

void TzorCustomMemTable::SetRange(const std::vector<TVariant>& startValues, const std::vector<TVariant>& endValues) {
  CheckBrowseMode();
  curIndex_->IndexFieldList().AssignTo(curIndexFieldList_);
  // Index fields beyond the given values are left cleared, so a shorter list sets only the leading
  // fields.
  auto fill = [this](const std::vector<TVariant>& values) {
    for (int i = 0; i < curIndexFieldList_.GetCount(); ++i) {
      TField* field = curIndexFieldList_.Get(i);
      field->Clear();
      if (i < static_cast<int>(values.size())) field->SetAsVariant(values[static_cast<std::size_t>(i)]);
    }
  };
  SetRangeStart();
  fill(startValues);
  SetRangeEnd();
  fill(endValues);
  ApplyRange();
}

// ---------------------------------------------------------------------------------------------
// Master-detail

TzorFieldList& TzorCustomMemTable::MasterDetailList() {
  return detailFieldList_.GetCount() > 0 ? detailFieldList_ : curIndexFieldList_;
}

void TzorCustomMemTable::SetMasterFields(const std::string& names) {
  masterLink_.SetFieldNames(names);
  if (Active() && MasterSource() && MasterSource()->DataSet()) BuildFieldList(MasterSource()->DataSet(), masterFieldList_, names);
}

void TzorCustomMemTable::SetDetailFields(const std::string& names) {
  detailFields_ = names;
  if (Active()) BuildFieldList(this, detailFieldList_, names);
}

void TzorCustomMemTable::SetMasterSource(TDataSource* source) {
  // Checked before the link is touched, so a refused source leaves the former one in place.
  if (source && source->DataSet() == this) throw EDatabaseError("Selfreferencing master/detail relations not allowed.");
  masterLink_.SetDataSource(source);
  if (source) FreeNotification(source);
}

// Copies the master's current values into buffer 3, paired with the detail fields by position up
// to the shorter list, then goes to the first row that matches them.
void TzorCustomMemTable::MasterChanged() {
  if (!Active() || masterLink_.Fields().empty()) return;
  TzorFieldList& detail = MasterDetailList();
  if (detail.GetCount() == 0) return;
  const int n = std::min(detail.GetCount(), static_cast<int>(masterLink_.Fields().size()));
  if (!keyBuffers_[3]) keyBuffers_[3] = common_->_InternalAllocRecord(0);
  // Borrowing keyRecord_ must not disturb a search key or range, so the former pointer is put back
  // on success and on failure.
  TzorRecord* saved = keyRecord_;
  keyRecord_ = keyBuffers_[3];
  const TDataSetState old = SetTempState(TDataSetState::dsSetKey);
  try {
    for (int i = 0; i < n; ++i) detail.Get(i)->SetAsVariant(masterLink_.Fields()[static_cast<std::size_t>(i)]->AsVariant());
  } catch (...) {
    RestoreState(old);
    keyRecord_ = saved;
    throw;
  }
  RestoreState(old);
  keyRecord_ = saved;
  CheckBrowseMode();
  First();
}

void TzorCustomMemTable::MasterDisabled() {
  if (Active()) First();
}

// ---------------------------------------------------------------------------------------------
// Filters

void TzorCustomMemTable::SetFiltered(bool value) {
  TDataSet::SetFiltered(value);
  // The current row may be hidden under the new setting, so the cursor restarts at the first
  // visible one.
  if (Active()) First();
}

void TzorCustomMemTable::SetFilterText(std::string text) {
  TDataSet::SetFilterText(std::move(text));
  if (Active() && Filtered()) First();
}

// Tells whether some row could be hidden, which lets FilterRecord accept rows at once when nothing
// can. A new kind of filter has to be added here too, or FilterRecord would skip it.
bool TzorCustomMemTable::IsFiltered() {
  TzorCommon::Guard guard(*common_);
  if (statusFilter_ != 0) return true;
  // Deleted rows are still stored, so their mere presence means that rows must be checked.
  if (common_->DeletedCount() > 0 && !(statusFilter_ & StatusBit(usDeleted))) return true;
  if (Filtered() && OnFilterRecord) return true;
  if (masterLinkUsed_ && MasterSource() && !MasterFields().empty() &&
      (detailFieldList_.GetCount() > 0 || curIndexFieldList_.GetCount() > 0))
    return true;
  return rangeActive_;
}

// Runs the cheap status test first, then range, master link and handler, each only if the row is
// still visible. forceUseFilter skips the shortcut and calls OnFilterRecord even when Filtered is
// off.
bool TzorCustomMemTable::FilterRecord(TzorRecord* record, bool forceUseFilter) {
  if (!record) return false;
  if (!forceUseFilter && !IsFiltered()) return true;
  if (statusFilter_ != 0) {
    // statusFilter_ is a set of status bits: a row passes only if its own bit is in it. With no
    // bits set, every status but deleted passes.
    if (!(statusFilter_ & StatusBit(static_cast<TUpdateStatus>(record->UpdateStatus)))) return false;
  } else if (record->UpdateStatus == usDeleted) {
    return false;
  }
  const TDataSetState old = SetTempState(TDataSetState::dsFilter);
  TzorRecord* savedFilterRecord = filterRecord_;
  filterRecord_ = record;
  // Restores through a destructor because the handler, or the calculation of fields, may throw.
  struct Restore {
    TzorCustomMemTable* t;
    TDataSetState s;
    TzorRecord* r;
    ~Restore() {
      t->RestoreState(s);
      t->filterRecord_ = r;
    }
  } restore{this, old, savedFilterRecord};
  // Calculated before the comparisons below, which may read calculated fields.
  if (recalcOnIndex_) GetCalcFields(record);
  bool visible = true;
  if (rangeActive_) visible = FilterRange(record);
  if (visible && masterLinkUsed_ && MasterSource() && !MasterFields().empty() &&
      (detailFieldList_.GetCount() > 0 || curIndexFieldList_.GetCount() > 0))
    visible = FilterMasterDetail(record);
  if (visible && (forceUseFilter || Filtered()) && OnFilterRecord) {
    // A handler that leaves accept alone shows the row.
    bool accept = true;
    OnFilterRecord(this, accept);
    visible = accept;
  }
  return visible;
}

// Both limits are inclusive. With 5 to 10 on an ascending field, 4 fails the first test and 11 the
// second, while 5 and 10 compare as 0 and stay.
bool TzorCustomMemTable::FilterRange(TzorRecord* record) {
  if (keyBuffers_[1] &&
      common_->_InternalCompareRecords(curIndexFieldList_, 0, keyBuffers_[1], record, true, false, chBreakGT) > 0)
    return false;
  if (keyBuffers_[2] &&
      common_->_InternalCompareRecords(curIndexFieldList_, 0, keyBuffers_[2], record, true, false, chBreakLT) < 0)
    return false;
  return true;
}

bool TzorCustomMemTable::FilterMasterDetail(TzorRecord* record) {
  // Until MasterChanged has filled the buffer there is nothing to compare with, and all rows pass.
  if (!keyBuffers_[3]) return true;
  const int n = static_cast<int>(masterLink_.Fields().size());
  return common_->_InternalCompareRecords(MasterDetailList(), n, keyBuffers_[3], record, false, false, chBreakNE) == 0;
}

// ---------------------------------------------------------------------------------------------
// Locate and Lookup

int TzorCustomMemTable::LocateRecord(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) {
  if (keyValues.IsArray() && keyValues.DimCount() > 1)
    throw EMemTableError("Values variant array has invalid dimension count");
  CheckBrowseMode();
  UpdateCursorPos();
  TzorFieldList list;
  BuildFieldList(this, list, keyFields);
  for (int i = 0; i < list.GetCount(); ++i) {
    // The caller's options are added to those the field already carries, for each field of the
    // key.
    int opts = list.GetVal(i);
    if (options & loCaseInsensitive) opts |= mtcoCaseInsensitive;
    if (options & loPartialKey) opts |= mtcoPartialKey;
    list.PutVal(i, opts);
  }
  ScratchRow key(*common_);
  PopulateRecord(key.get(), keyFields, keyValues);
  int position = -1;
  bool found = false;
  indexes_->Search(list, key.get(), false, true, position, found);
  return found ? position : -1;
}

// The before-scroll event comes even when nothing is found; the after-scroll event only after a
// move.
bool TzorCustomMemTable::Locate(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) {
  DoBeforeScroll();
  const int position = LocateRecord(keyFields, keyValues, options);
  SetFound(position >= 0);
  if (position < 0) return false;
  currentPos_ = position;
  Resync();
  DoAfterScroll();
  return true;
}

// Reads the result fields of another row without moving the cursor, by making that row stand in
// for the active record. Matching uses no options, and a missing row gives Null.
TVariant TzorCustomMemTable::Lookup(std::string_view keyFields, const TVariant& keyValues, std::string_view resultFields) {
  const int position = LocateRecord(keyFields, keyValues, 0);
  SetFound(position >= 0);
  if (position < 0) return TVariant::Null();
  TzorRecord* row = RecordAt(position);
  // The result may include calculated fields, so they are worked out before being read.
  GetCalcFields(row);
  TzorRecord* saved = overrideActiveRecord_;
  overrideActiveRecord_ = row;
  try {
    TVariant result = FieldValues(GetFieldList(resultFields));
    overrideActiveRecord_ = saved;
    return result;
  } catch (...) {
    // Left in place, the override would make later field reads come from the looked-up row.
    overrideActiveRecord_ = saved;
    throw;
  }
}

}  // namespace ravelo
