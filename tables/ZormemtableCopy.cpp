/*
 * Moves rows of a memory table between data sets, streams and files, and reshapes or cleans the
 * table as a whole. Copying pairs fields by name once, then walks the source row by row while the
 * table's events may refuse rows or touch fields. Stream traffic goes through RunFormatSteps, and
 * file output is built in memory before it replaces the target. A failed file load is remembered
 * in failedLoadFile_, which blocks later saves over that file. The records live in common_, so
 * structural changes first close the active tables there, and packing first needs a check point.
 * Small scope objects put back states, controls and settings when a step ends, also after an
 * exception.
 */
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "tables/ZorStreamFormat.h"
#include "tables/Zormemtable.h"
#include "foundation/AtomicFile.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"

// Whole-table operations of the memory table: structure, emptying, packing, check points,
// copying between data sets, sorting, saving and loading through formats, and persistence.
namespace ravelo {

namespace {

// A range test, so it depends on the order of the TFieldType enumerators: a type placed outside
// ftString to ftTypedBinary is skipped by table creation and by copying.
bool SupportedType(TFieldType type) { return type >= ftString && type <= ftTypedBinary; }

// Restores a table's state and progress at the end of a whole-table step.
class TableStateScope {
 public:
  TableStateScope(TzorCustomMemTable* table, TzorState state) : table_(table) { table_->SetTableState(state); }
  // Goes back to mtstBrowse, not to the state found on entry, so a scope nested inside another
  // ends the outer one's state early.
  ~TableStateScope() { table_->SetTableState(mtstBrowse); }

 private:
  TzorCustomMemTable* table_;
};

// Pairs DisableControls with EnableControls across exceptions. A null data set makes it do
// nothing, which callers use to leave controls alone that are already disabled.
class ControlsOff {
 public:
  explicit ControlsOff(TDataSet* dataSet) : dataSet_(dataSet) {
    if (dataSet_) dataSet_->DisableControls();
  }
  ~ControlsOff() {
    if (dataSet_) dataSet_->EnableControls();
  }

 private:
  TDataSet* dataSet_;
};

// The data set a copy writes to: its controls held back (unless they are already), opened for
// the copy and closed again afterwards, and left on its first row.
class DestinationScope {
 public:
  // If Open throws, this destructor does not run, but controls_ is already built and its own
  // destructor enables the controls again.
  explicit DestinationScope(TDataSet* destination)
      : controls_(destination->ControlsDisabled() ? nullptr : destination), destination_(destination),
        wasActive_(destination->Active()) {
    if (!wasActive_) destination_->Open();
  }
  // The body runs before controls_ is destroyed, so the rewind and the close happen with controls
  // still off. Exceptions are logged and dropped, because one leaving a destructor during
  // unwinding would end the program.
  ~DestinationScope() {
    try {
      if (destination_->Active()) destination_->First();
      if (!wasActive_) destination_->Close();
    } catch (...) {
      LogCurrentException("Copying records: restoring the destination");
    }
  }

 private:
  ControlsOff controls_;
  TDataSet* destination_;
  bool wasActive_;
};

// The file name with another extension ("" removes it).
std::string ChangeFileExt(const std::string& fileName, const std::string& ext) {
  const std::string folder = ExtractFilePath(fileName);
  const std::string name = ExtractFileName(fileName);
  // The dot is looked for in the name only, so a dot in the folder is not taken for an extension.
  // With ".bak", "data.v1/orders.dat" gives "data.v1/orders.bak" and "data.v1/orders" gives
  // "data.v1/orders.bak"; ext has to bring its own dot.
  const std::size_t dot = name.rfind('.');
  return folder + (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Structure

void TzorCustomMemTable::CreateTable() {
  // Field objects and indexes are torn down below, so no table sharing this data may still be
  // open.
  if (common_->IsAnyTableActive()) common_->CloseTables(nullptr);
  if (FieldDefs().Count() > kMaxFields) throw Exception("Too many fielddefs. Please raise ZOR_MAX_FIELDS value.");
  // Without definitions, the existing data fields supply them. This must happen before
  // DeleteFieldObjects, which removes the fields they are read from; calculated and lookup fields
  // are not turned into definitions.
  if (FieldDefs().Count() == 0)
    for (TField* f : Fields())
      if (f->FieldKind() == fkData) FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
  DestroyIndexes();
  DeleteFieldObjects();
  CreateFields();
  SetFieldsFromDefs(false);
  CreateIndexes();
  ResetAutoInc();
}

void TzorCustomMemTable::DeleteTable() {
  if (common_->IsAnyTableActive()) common_->CloseTables(nullptr);
  DeleteFieldObjects();
}

// Used for lookup and calculated fields, which have no field definition to be created from.
// Constructing the field with this table also puts it among Fields(), and CreateTableAs relies on
// that when it moves it. Returns null for a null field or an unsupported type.
TField* TzorCustomMemTable::CreateFieldAs(TField* field) {
  if (!field || !SupportedType(field->DataType())) return nullptr;
  auto* copy = new TField(this, field->FieldName(), field->DataType(), field->Size(), field->FieldKind(), Owner());
  copy->SetKeyFields(field->KeyFields());
  copy->SetLookupDataSet(field->LookupDataSet());
  copy->SetLookupResultField(field->LookupResultField());
  copy->SetLookupKeyFields(field->LookupKeyFields());
  return copy;
}

// Takes the structure only, no rows. Definitions come from the source's definitions or, when it
// has none, from its fields; lookup and calculated fields are then added as objects if the options
// ask for them. A null source still closes the active tables but leaves the structure as it was.
void TzorCustomMemTable::CreateTableAs(TDataSet* source, TzorMemTableCopyTableOptions options) {
  if (common_->IsAnyTableActive()) common_->CloseTables(nullptr);
  if (!source) return;
  if (source->FieldDefs().Count() > kMaxFields) throw Exception("Too many fielddefs. Please raise ZOR_MAX_FIELDS value.");
  // When the source has no field objects, only the definitions are taken over and no fields are
  // created here.
  const bool sourceHasOwnFields = source->FieldCount() > 0;
  FieldDefs().Clear();
  if (source->FieldDefs().Count() > 0) {
    for (const TFieldDef& def : source->FieldDefs().Items()) {
      if (!SupportedType(def.DataType)) continue;
      // A definition can exist without a field object in the source; with this option such columns
      // are left out.
      if ((options & mtcpoOnlyActiveFields) && !source->FindField(def.Name)) continue;
      FieldDefs().Add(def.Name, def.DataType, def.Size, def.Required);
    }
  } else {
    for (TField* f : source->Fields())
      if ((f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) && SupportedType(f->DataType()))
        FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
  }
  DeleteFieldObjects();
  if (sourceHasOwnFields) {
    CreateFields();
    SetFieldsFromDefs(false);
  }
  for (TField* f : source->Fields()) {
    TField* made = nullptr;
    if ((f->Lookup() && (options & mtcpoLookup)) || (f->FieldKind() == fkCalculated && (options & mtcpoCalculated)))
      made = CreateFieldAs(f);
    // Moves the new field to the position it has in the source by rebuilding the list. With fields
    // A, B, C here and a source index of 1, the order becomes A, made, B, C. The index is capped
    // at the field count because skipped source fields can make this list shorter.
    if (made && (options & mtcpoFieldIndex)) {
      Fields().Remove(made);
      const int at = std::min(f->Index(), FieldCount());
      std::vector<TField*> order(Fields().begin(), Fields().end());
      order.insert(order.begin() + at, made);
      Fields().Clear();
      for (TField* o : order) Fields().Add(o);
    }
  }
  if (options & mtcpoProperties) CopyFieldsProperties(source, this);
  ResetAutoInc();
}

void TzorCustomMemTable::CopyFieldProperties(TField* source, TField* destination) {
  if (!source || !destination || source == destination) return;
  destination->SetEditMask(source->EditMask());
  destination->SetDisplayWidth(source->DisplayWidth());
  destination->SetDisplayLabel(source->DisplayLabel());
  destination->SetRequired(source->Required());
  destination->SetReadOnly(source->ReadOnly());
  destination->SetVisible(source->Visible());
  destination->SetDefaultExpression(source->DefaultExpression());
  destination->SetAlignment(source->Alignment());
  destination->SetDisplayFormat(source->DisplayFormat());
  destination->SetEditFormat(source->EditFormat());
  destination->SetMaxValue(source->MaxValue());
  destination->SetMinValue(source->MinValue());
  destination->SetPrecision(source->Precision());
  destination->SetCurrency(source->Currency());
  destination->SetDisplayValues(source->DisplayValues());
  destination->SetTransliterate(source->Transliterate());
  destination->SetBlobType(source->BlobType());
  // Raised last, so a handler sees the copied properties and can override them.
  if (OnSetupFieldProperties) OnSetupFieldProperties(this, destination);
}

// Pairs fields by name; a destination field without a namesake in the source keeps its properties.
void TzorCustomMemTable::CopyFieldsProperties(TDataSet* source, TDataSet* destination) {
  if (!source || !destination || source == destination) return;
  for (TField* d : destination->Fields())
    if (TField* s = source->FindField(d->FieldName())) CopyFieldProperties(s, d);
}

void TzorCustomMemTable::Reset() {
  Close();
  indexName_.clear();
  masterLink_.SetFieldNames("");
  indexFieldNames_.clear();
  SetMasterSource(nullptr);
  indexes_->Clear();
  indexDefs_.Clear();
  FieldDefs().Clear();
  // Fields that were not created by default survive the reset, so the definitions just cleared are
  // derived from them again.
  if (FieldCount() > 0 && !DefaultFields()) CreateFieldDefs();
  ClearModified();
}

// ---------------------------------------------------------------------------------------------
// Rows

void TzorCustomMemTable::EmptyTable() {
  Progress(0, mtpcEmpty);
  // Declared before the work so that controls come back and progress reaches 100 even if emptying
  // throws.
  struct Done {
    TzorCustomMemTable* t;
    ~Done() {
      t->EnableControls();
      try {
        t->Progress(100, mtpcEmpty);
      } catch (...) {
        LogCurrentException("Emptying a table: end of progress");
      }
    }
  } done{this};
  DisableControls();
  common_->EmptyTables();
}

// Empties this table's own view of the data: edit buffers, indexes and position. The state is
// saved and put back as it was, unlike TableStateScope, so a surrounding step such as a load keeps
// its state.
void TzorCustomMemTable::InternalEmptyTable() {
  const TzorState old = tableState_;
  tableState_ = mtstEmpty;
  struct Restore {
    TzorCustomMemTable* t;
    TzorState s;
    ~Restore() { t->tableState_ = s; }
  } restore{this, old};
  // A pending edit has to be cancelled while its buffers still exist.
  if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) Cancel();
  ClearBuffers();
  indexes_->EmptyAll();
  // Position -1 lies before the first row; Resync then refreshes an open table from there.
  currentPos_ = -1;
  if (Active()) Resync();
}

// Gives up a pending edit, commits every open transaction level, then check points before the
// records are packed. An attached table is refused, by the exception from CheckPoint.
void TzorCustomMemTable::PackTable() {
  if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) Cancel();
  while (common_->GetTransactionLevel() > 0) Commit();
  CheckPoint();
  Progress(0, mtpcPack);
  // Set only after CheckPoint, whose own scope leaves the state at mtstBrowse.
  TableStateScope state(this, mtstPack);
  ControlsOff controls(this);
  ClearBuffers();
  common_->PackRecords();
  First();
  Progress(100, mtpcPack);
}

// Makes the present contents the new baseline: older record versions are freed, rows marked
// deleted are really removed, and the remaining ones become unmodified. Changes can no longer be
// told from original data afterwards.
void TzorCustomMemTable::CheckPoint() {
  if (attachedTo_) throw EMemTableError("Cannot checkpoint attached table.");
  UpdateCursorPos();
  Progress(0, mtpcCheckPoint);
  {
    TzorCommon::Guard guard(*common_);
    const bool versioning = common_->EnableVersioning();
    // Versioning is off while versions are being discarded, and the previous setting is put back
    // on both the normal and the failing path.
    common_->SetEnableVersioning(false);
    TableStateScope state(this, mtstCheckPoint);
    // Buffers are dropped before the loop frees records and older versions.
    ClearBuffers();
    try {
      const int count = static_cast<int>(common_->RecordList().size());
      for (int slot = count - 1; slot >= 0; --slot) {
        if (slot % 100 == 0) Progress(count ? slot * 100 / count : 0, mtpcCheckPoint);
        CheckPointRecord(slot);
      }
      common_->SetDeletedCount(0);
    } catch (...) {
      common_->SetEnableVersioning(versioning);
      throw;
    }
    common_->SetEnableVersioning(versioning);
  }
  // The block above has ended, so the guard on common_ is released before the cursor moves and the
  // last progress event is raised.
  if (Active()) First();
  Progress(100, mtpcCheckPoint);
}

void TzorCustomMemTable::CheckPointRecord(int slot) {
  // Slots may be empty, and those are skipped.
  TzorRecord* row = common_->Slot(slot);
  if (!row) return;
  common_->_InternalFreeRecord(row->PrevRecordVersion, true, true);
  // The older versions have just been freed, so the link must not keep pointing at them.
  row->PrevRecordVersion = nullptr;
  if (row->UpdateStatus == usDeleted) {
    // The indexes have to let go of the row before it is freed, since they need the record itself
    // to find their entry.
    common_->ReflectToIndexes(this, mtiuhDelete, row, nullptr, -1);
    common_->_InternalDeleteRecord(row);
  } else {
    row->UpdateStatus = usUnmodified;
  }
}

void TzorCustomMemTable::ClearModified() {
  common_->ClearModifiedFlags();
  common_->SetIsDataModified(false);
}

namespace {

struct FieldMap {
  TField* destination;
  TField* source;
};

// Builds the field pairs once per copy, so rows need no lookups by name. Destination fields
// without a namesake in the source are left out. With autoIncRule false, auto-increment fields are
// treated like the others; with it true, they are mapped only if autoIncAllowed is true too.
std::vector<FieldMap> MapFields(TDataSet* source, TDataSet* destination, bool autoIncAllowed, bool autoIncRule) {
  std::vector<FieldMap> map;
  for (TField* d : destination->Fields()) {
    if (d->Lookup()) continue;
    if (d->FieldKind() != fkData && d->FieldKind() != fkCalculated && d->FieldKind() != fkInternalCalc) continue;
    if (!SupportedType(d->DataType())) continue;
    if (autoIncRule && d->DataType() == ftAutoInc && !autoIncAllowed) continue;
    if (TField* s = source->FindField(d->FieldName())) map.push_back({d, s});
  }
  return map;
}

}  // namespace

// Copies from the source's current row to its end, so callers position the source first. A count
// of zero or less means no limit. Rows refused by OnSaveRecord do not use up the limit, while rows
// cancelled by OnLoadRecord do and are part of the result.
int TzorCustomMemTable::CopyRecords(TDataSet* source, TDataSet* destination, int count) {
  if (!source || !destination || source == destination) return 0;
  Progress(0, mtpcCopy);
  // Auto-increment values are carried over only into an empty destination, where they cannot clash
  // with numbers already present.
  const std::vector<FieldMap> map = MapFields(source, destination, destination->IsEmpty(), true);
  int rowCount = -1;
  // The row count is asked for only if someone listens to progress; otherwise it stays -1 and a
  // single 50 is reported. With 250 rows, the steps are 0, 40 and 80.
  if (OnProgress) rowCount = source->RecordCount();
  if (rowCount <= 0) Progress(50, mtpcCopy);
  loadedCompletely_ = true;
  int copied = 0;
  int done = 0;
  while (!source->Eof()) {
    if (rowCount > 0 && done % 100 == 0) Progress(done * 100 / rowCount, mtpcCopy);
    bool accept = true;
    if (source == this && OnSaveRecord) OnSaveRecord(this, accept);
    if (accept) {
      destination->Append();
      for (const FieldMap& m : map) {
        if (source == this && OnSaveField) OnSaveField(this, m.source->FieldNo(), m.source);
        // Null is passed on as null, not as empty text. Fields of the same class exchange
        // variants; differing classes go through text, so the text must be convertible to the
        // destination's type.
        if (m.source->IsNull()) m.destination->Clear();
        else if (m.source->ClassName() == m.destination->ClassName()) m.destination->SetAsVariant(m.source->AsVariant());
        else m.destination->SetAsString(m.source->AsString());
        if (destination == this && OnLoadField) OnLoadField(this, m.destination->FieldNo(), m.destination);
      }
      bool post = true;
      if (destination == this && OnLoadRecord) OnLoadRecord(this, post);
      if (post) destination->Post();
      else destination->Cancel();
    }
    source->Next();
    ++done;
    if (accept) {
      ++copied;
      // Stopping at the limit clears loadedCompletely_, which otherwise stays true after the loop.
      if (count > 0 && copied >= count) {
        loadedCompletely_ = false;
        break;
      }
    }
  }
  Progress(100, mtpcCopy);
  return copied;
}

namespace {

// Copies the mapped values of the source's row into the destination's row being edited, with
// the events of the table doing the copy, then posts or cancels as OnLoadRecord decides.
void WriteMappedRow(TzorCustomMemTable* table, TDataSet* source, TDataSet* destination, const std::vector<FieldMap>& map) {
  for (const FieldMap& m : map) {
    if (source == table && table->OnSaveField) table->OnSaveField(table, m.source->FieldNo(), m.source);
    if (m.source->IsNull()) m.destination->Clear();
    else m.destination->SetAsString(m.source->AsString());
    if (destination == table && table->OnLoadField) table->OnLoadField(table, m.destination->FieldNo(), m.destination);
  }
  bool post = true;
  if (destination == table && table->OnLoadRecord) table->OnLoadRecord(table, post);
  if (post) destination->Post();
  else destination->Cancel();
}

}  // namespace

// Overwrites the destination's current row with the source's current row and moves neither cursor.
void TzorCustomMemTable::AssignRecord(TDataSet* source, TDataSet* destination) {
  if (!source || !destination || source == destination) return;
  Progress(0, mtpcCopy);
  // Auto-increment fields are left out, so the edited row keeps its own number.
  const std::vector<FieldMap> map = MapFields(source, destination, false, true);
  bool accept = true;
  if (source == this && OnSaveRecord) OnSaveRecord(this, accept);
  if (accept) {
    destination->Edit();
    WriteMappedRow(this, source, destination, map);
  }
  Progress(100, mtpcCopy);
}

// Walks the source from its first row and finds the matching destination row by key. A match is
// edited only with mtufEdit, a missing key is appended only with mtufAppend, and otherwise the row
// is passed over. The result counts source rows visited, not rows written.
int TzorCustomMemTable::UpdateRecords(TDataSet* source, TDataSet* destination, std::string_view keyFields, int count,
                                      TzorMemTableUpdateFlags flags) {
  Progress(0, mtpcUpdate);
  TableStateScope state(this, mtstUpdate);
  TzorFieldList keys;
  BuildFieldList(this, keys, keyFields);
  int processed = 0;
  if (source && destination && source != destination) {
    // Auto-increment fields are included here, unlike in AssignRecord.
    const std::vector<FieldMap> map = MapFields(source, destination, true, false);
    source->First();
    const int rowCount = source->RecordCount();
    if (rowCount < 1) Progress(50, mtpcCopy);
    while (!source->Eof()) {
      if (rowCount > 0 && processed % 100 == 0) Progress(processed * 100 / rowCount, mtpcCopy);
      bool accept = true;
      if (source == this && OnSaveRecord) OnSaveRecord(this, accept);
      if (accept) {
        std::vector<TField*> sourceKeys;
        // The key list belongs to this table, which may be the destination, so the fields are
        // looked up again by name in the source to read its values.
        for (int i = 0; i < keys.GetCount(); ++i) sourceKeys.push_back(source->FieldByName(keys.Get(i)->FieldName()));
        const TVariant keyValues = FieldValues(sourceKeys);
        bool write = false;
        if (destination->Locate(keyFields, keyValues, 0)) {
          if (flags & mtufEdit) {
            destination->Edit();
            write = true;
          }
        } else if (flags & mtufAppend) {
          destination->Append();
          write = true;
        }
        if (write) WriteMappedRow(this, source, destination, map);
      }
      source->Next();
      ++processed;
      if (count > 0 && processed > count) break;
    }
  }
  Progress(100, mtpcUpdate);
  return processed;
}

void TzorCustomMemTable::UpdateToDataSet(TDataSet* destination, std::string_view keyFields, TzorMemTableUpdateFlags flags) {
  CheckBrowseMode();
  if (!destination || destination == this) return;
  if (OnSave) OnSave(this, mtstDataSet, nullptr);
  ControlsOff own(this);
  DestinationScope scope(destination);
  destination->CheckBrowseMode();
  First();
  destination->First();
  UpdateRecords(this, destination, keyFields, -1, flags);
}

// Replaces, extends or restructures this table from another data set. The source is opened if
// needed and closed again, and its current record is returned to after the copy.
void TzorCustomMemTable::LoadFromDataSet(TDataSet* source, TzorMemTableCopyTableOptions options) {
  if (!source || source == this) return;
  if ((options & mtcpoAppend) && (options & (mtcpoStructure | mtcpoProperties)))
    throw EMemTableError("Copy options conflict: appending cannot be combined with structure or properties.");
  TableStateScope state(this, mtstLoad);
  if (OnLoad) OnLoad(this, mtstDataSet, nullptr);
  // Changing the structure needs a closed table; a plain load empties an open one, and an
  // appending load keeps its rows.
  if (options & mtcpoStructure) Close();
  else if (!(options & mtcpoAppend) && Active()) EmptyTable();
  const bool wasFiltered = Filtered();
  TDataSource* wasMaster = MasterSource();
  const bool wasEnableIndexes = enableIndexes_;
  const bool sourceWasActive = source->Active();
  // Index upkeep is suspended so that appended rows do not update indexes one by one; they are
  // rebuilt together after the copy.
  enableIndexes_ = false;
  ignoreReadOnly_ = true;
  ControlsOff own(this);
  ControlsOff other(source->ControlsDisabled() ? nullptr : source);
  // Runs on failure too, including a source that will not open. It is declared after the control
  // scopes and so is destroyed first: filter, master link and cursor are restored while controls
  // are still off.
  struct Done {
    TzorCustomMemTable* t;
    TDataSet* s;
    bool sourceWasActive, filtered, enableIndexes;
    TDataSource* master;
    ~Done() {
      t->ignoreReadOnly_ = false;
      t->enableIndexes_ = enableIndexes;
      try {
        if (!sourceWasActive) s->Close();
        t->TDataSet::SetFiltered(filtered);
        t->SetMasterSource(master);
        if (t->Active()) t->UpdateCursorPos();
      } catch (...) {
        LogCurrentException("Loading from a data set: restoring the tables");
      }
    }
  } done{this, source, sourceWasActive, wasFiltered, wasEnableIndexes, wasMaster};
  if (!sourceWasActive) source->Open();
  // Taken before the source is moved to its first row for the copy.
  const TBookmark mark = source->GetBookmark();
  // Filter and master link are removed so that neither narrows this table while rows are appended;
  // done puts them back.
  TDataSet::SetFiltered(false);
  SetMasterSource(nullptr);
  source->CheckBrowseMode();
  source->UpdateCursorPos();
  if (options & mtcpoStructure) CreateTableAs(source, options);
  if (!Active()) Open();
  if (!(options & mtcpoAppend) && (options & mtcpoProperties)) CopyFieldsProperties(source, this);
  CheckBrowseMode();
  if (!source->Bof()) source->First();
  loadCount_ = CopyRecords(source, this, loadLimit_);
  First();
  // Indexes must be enabled again and marked dirty before UpdateIndexes, because they took no part
  // in the copy.
  enableIndexes_ = wasEnableIndexes;
  common_->MarkIndexesDirty();
  UpdateIndexes();
  // The rows are already loaded at this point, so failing to return to the old record is only
  // logged.
  try {
    if (!mark.empty()) source->GotoBookmark(mark);
  } catch (...) {
    LogCurrentException("Loading from a data set: returning to the source's record");
  }
}

void TzorCustomMemTable::SaveToDataSet(TDataSet* destination) {
  if (!destination || destination == this) return;
  TableStateScope state(this, mtstSave);
  if (OnSave) OnSave(this, mtstDataSet, nullptr);
  ControlsOff own(this);
  DestinationScope scope(destination);
  destination->CheckBrowseMode();
  CheckActive();
  CheckBrowseMode();
  First();
  saveCount_ = CopyRecords(this, destination, saveLimit_);
}

// ---------------------------------------------------------------------------------------------
// Sorting

void TzorCustomMemTable::SortOn(const std::string& fieldNames, TzorMemTableCompareOptions options) {
  if (!Active()) return;
  sortFieldNames_ = fieldNames;
  SortIndexOn(fieldNames, options, true);
}

void TzorCustomMemTable::Sort(TzorMemTableCompareOptions options) {
  if (!Active()) return;
  SortIndexOn(sortFields_, options, false);
}

// Replaces the temporary sort index and switches to it. Blank field names just remove the old one
// and pass null to SwitchToIndex.
void TzorCustomMemTable::SortIndexOn(const std::string& fieldNames, TzorMemTableCompareOptions options,
                                     bool forgetCurrent) {
  CheckBrowseMode();
  UpdateCursorPos();
  const bool wasRange = rangeActive_;
  rangeActive_ = false;
  // If no current index is set at the end, even after an exception, the row order index takes
  // over, so curIndex_ is not left null.
  struct Done {
    TzorCustomMemTable* t;
    bool range;
    ~Done() {
      if (!t->curIndex_) t->curIndex_ = t->indexes_->RowOrderIndex();
      t->rangeActive_ = range;
    }
  } done{this, wasRange};
  if (sortIndex_) indexes_->DeleteIndex(sortIndex_);
  // The index list owns the index; sortIndex_ only points at it and must be cleared once it is
  // deleted.
  sortIndex_ = nullptr;
  if (forgetCurrent) curIndex_ = nullptr;
  if (!Trim(fieldNames).empty()) {
    auto index = std::make_unique<TzorIndex>(kDefaultSortIndexName, this, fieldNames, options, mtitSorted, true);
    TzorIndex* raw = index.get();
    indexes_->AddIndex(std::move(index));
    sortIndex_ = raw;
    raw->Rebuild();
  }
  SwitchToIndex(sortIndex_);
}

// ---------------------------------------------------------------------------------------------
// Streams and files

void TzorCustomMemTable::CheckNotFailedLoad(const std::string& fileName) const {
  if (!failedLoadFile_.empty() && failedLoadFile_ == fileName)
    throw EMemTableError(TranslateFormat("Messages.SalvataggioSuFileNonCaricato",
                                         "Impossibile salvare sopra {0}: il file non è stato caricato.", {fileName}));
}

void TzorCustomMemTable::SaveToFileViaFormat(const std::string& fileName, TzorCustomStreamFormat* format) {
  CheckActive();
  if (!format) throw EMemTableError("No format specified.");
  CheckNotFailedLoad(fileName);
  TMemoryStream stream;
  // An appending format writes after the old contents, which are read first because the whole file
  // is rewritten. With 100 bytes present and 40 added, 140 are written. If the old contents cannot
  // be read the save stops, so they are not replaced by the new part alone.
  if (format->Has(sfSaveAppend) && FileExists(fileName)) {
    std::string existing;
    if (!ReadWholeFile(fileName, existing)) ThrowFileError<EFOpenError>("Cannot open file", fileName);
    stream.SetBytes(std::move(existing));
    stream.Seek(0, TSeekOrigin::soEnd);
  }
  if (OnSave) OnSave(this, mtstFile, &stream);
  // The format writes to memory, so an exception in it leaves the file on disk untouched.
  InternalSaveToStreamViaFormat(stream, format);
  if (!WriteFileAtomically(fileName, stream.Bytes())) ThrowFileError<EFCreateError>("Cannot create file", fileName);
}

void TzorCustomMemTable::SaveToStreamViaFormat(TStream& stream, TzorCustomStreamFormat* format) {
  CheckActive();
  if (OnSave) OnSave(this, mtstStream, &stream);
  InternalSaveToStreamViaFormat(stream, format);
}

void TzorCustomMemTable::LoadFromFileViaFormat(const std::string& fileName, TzorCustomStreamFormat* format) {
  std::string bytes;
  // The errno test below needs the value left by this read, so no other call may come between
  // them. A missing file is not remembered as failed, so it can still be created by a later save.
  if (!ReadWholeFile(fileName, bytes)) {
    // A file that is there but cannot be read (its permissions, a read error of the disk) is
    // kept whole, as a damaged one is.
    if (errno != ENOENT) failedLoadFile_ = fileName;
    ThrowFileError<EFOpenError>("Cannot open file", fileName);
  }
  TMemoryStream stream;
  stream.SetBytes(std::move(bytes));
  try {
    if (OnLoad) OnLoad(this, mtstFile, &stream);
    InternalLoadFromStreamViaFormat(stream, format);
  } catch (...) {
    // A failure halfway may leave the table partly filled, so saving it back over this file is
    // blocked until a load of it succeeds.
    failedLoadFile_ = fileName;
    throw;
  }
  if (failedLoadFile_ == fileName) failedLoadFile_.clear();
}

void TzorCustomMemTable::LoadFromStreamViaFormat(TStream& stream, TzorCustomStreamFormat* format) {
  if (OnLoad) OnLoad(this, mtstStream, &stream);
  InternalLoadFromStreamViaFormat(stream, format);
}

// Runs the three steps in order with the format bound to the stream. The closing step runs even if
// the opening one threw, so AfterSave and AfterLoad must cope with a start that did not finish.
void TzorCustomMemTable::RunFormatSteps(TStream& stream, TzorCustomStreamFormat* format, FormatStep before,
                                        FormatStep body, FormatStep after) {
  if (!format) throw EMemTableError("No format specified.");
  format->SetTargetStream(&stream);
  try {
    (format->*before)(this);
    (format->*body)(this);
  } catch (...) {
    // A second failure here is only logged, so the caller receives the first one, which tells the
    // cause.
    try {
      (format->*after)(this);
    } catch (...) {
      LogCurrentException("Streaming a table: the closing step after a failure");
    }
    // The format holds a pointer to a stream that may be a local of the caller, so it is released
    // on every way out once it has been set.
    format->ClearStreams();
    throw;
  }
  try {
    (format->*after)(this);
  } catch (...) {
    format->ClearStreams();
    throw;
  }
  format->ClearStreams();
}

void TzorCustomMemTable::InternalSaveToStreamViaFormat(TStream& stream, TzorCustomStreamFormat* format) {
  RunFormatSteps(stream, format, &TzorCustomStreamFormat::BeforeSave, &TzorCustomStreamFormat::Save,
                 &TzorCustomStreamFormat::AfterSave);
}

void TzorCustomMemTable::InternalLoadFromStreamViaFormat(TStream& stream, TzorCustomStreamFormat* format) {
  RunFormatSteps(stream, format, &TzorCustomStreamFormat::BeforeLoad, &TzorCustomStreamFormat::Load,
                 &TzorCustomStreamFormat::AfterLoad);
}

// ---------------------------------------------------------------------------------------------
// Persistence

void TzorCustomMemTable::SavePersistent() {
  if (persistentSaved_ || !persistent_ || persistentFile_.empty() || !persistentFormat_ || !Active()) return;
  CheckNotFailedLoad(persistentFile_);
  TMemoryStream stream;
  InternalSaveToStreamViaFormat(stream, persistentFormat_);
  if (persistentBackup_ && FileExists(persistentFile_)) {
    const std::string backup = ChangeFileExt(persistentFile_, persistentBackupExt_);
    std::string previous;
    // If the extension change yields the same name, no backup is made, as it would be the file
    // itself.
    if (backup != persistentFile_ && ReadWholeFile(persistentFile_, previous) && !WriteFileAtomically(backup, previous))
      ThrowFileError<EFCreateError>("Cannot create file", backup);
  }
  if (!WriteFileAtomically(persistentFile_, stream.Bytes()))
    ThrowFileError<EFCreateError>("Cannot create file", persistentFile_);
  persistentSaved_ = true;
}

// A missing file is no error and leaves the table as it is. If loading throws, the file is
// remembered as failed and SavePersistent refuses to overwrite it.
void TzorCustomMemTable::LoadPersistent() {
  if (persistent_ && !persistentFile_.empty() && FileExists(persistentFile_)) {
    LoadFromFileViaFormat(persistentFile_, persistentFormat_);
    First();
  }
  // Allows the next SavePersistent to write again.
  persistentSaved_ = false;
}

bool TzorCustomMemTable::Exists() const { return !persistentFile_.empty() && FileExists(persistentFile_); }

void TzorCustomMemTable::ReadData(TStream& stream) {
  formDataStream_ = std::make_unique<TMemoryStream>();
  // Only the part after the current position is taken: a stream of 500 bytes at position 120
  // yields 380. With nothing left, the kept stream is empty.
  const std::int64_t left = stream.Size() - stream.Position();
  if (left > 0) formDataStream_->CopyFrom(stream, left);
  // Rewound so that a later reader starts at the first copied byte.
  formDataStream_->SetPosition(0);
}

void TzorCustomMemTable::WriteData(TStream& stream) {
  // A closed table writes nothing.
  if (Active()) InternalSaveToStreamViaFormat(stream, formFormat_);
}

}  // namespace ravelo
