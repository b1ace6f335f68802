/*
 * Keeps the table's ties to its record store, its own or another table's, and builds row versions,
 * transactions, auto-increment numbers and whole-table values on top of them. The methods reach
 * the rows through common_, so attaching or detaching swaps that pointer, and the row order index
 * gives the cursor something to walk from construction on. Version and tag methods find the stored
 * row behind the active buffer while holding a guard on the store. Commit and rollback change the
 * store first, then rebuild the indexes, then refresh the view. The whole-table values pass
 * through a memory stream and one of the stream formats.
 */
#include "tables/Zormemtable.h"

#include "tables/ZorDeltaHandler.h"
#include "tables/ZorStreamFormat.h"
#include "foundation/Support/Supportstring.h"

// Construction, store settings, attaching, versions, transactions, auto-increment, field lists
// and the whole-table values of the memory table.
namespace ravelo {

TzorCustomMemTable::TzorCustomMemTable(TComponent* owner) : TDataSet(owner) {
  // The store is created before the indexes, and common_ is what the other methods use, whether or
  // not this table owns what it points to.
  ownStore_ = std::make_unique<TzorCommon>(this);
  common_ = ownStore_.get();
  common_->AttachTable(this);
  indexes_ = std::make_unique<TzorIndexes>(this);
  CreateRowOrderIndex();
  // The callbacks capture this, so they hold only while the table stays at the same address.
  masterLink_.OnMasterChange = [this] { MasterChanged(); };
  masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
}

// Closes first, while the store, links and indexes still exist, then undoes the links in turn.
// Nothing thrown by Close gets out, since an exception leaving a destructor ends the program.
TzorCustomMemTable::~TzorCustomMemTable() {
  formDataStream_.reset();
  try {
    Close();
  } catch (...) {
    InternalHandleException();
    // A persistent file that cannot be written keeps the table open; it goes all the same, and
    // its records with it.
    persistent_ = false;
    // The second attempt runs with persistent_ off, and a failure here too goes to
    // InternalHandleException so that the teardown below still runs.
    try {
      Close();
    } catch (...) {
      InternalHandleException();
    }
  }
  masterLink_.SetDataSource(nullptr);
  if (deltaHandler_) deltaHandler_->SetTable(nullptr);
  // The key buffers go while common_ still points to a live store.
  FreeKeyBuffers();
  common_->DeAttachTable(this);
  // An attached table has no store of its own to free; the one it used belongs to the other table.
  if (!attachedTo_) ownStore_.reset();
  common_ = nullptr;
  indexes_.reset();
  DeleteFieldObjects();
}

// Makes the index that stands for the plain order of the rows and makes it current. The raw
// pointers are taken before the move, because index is empty after it.
void TzorCustomMemTable::CreateRowOrderIndex() {
  auto index = std::make_unique<TzorIndex>(kRowOrderIndexName, this, "", 0, mtitNonSorted, true);
  index->SetIsRowOrder(true);
  indexes_->SetRowOrderIndex(index.get());
  curIndex_ = index.get();
  indexes_->AddIndex(std::move(index));
}

// Drops the table's pointers to a component that is going away, so none of them dangles. Losing
// the table it is attached to gives this one a fresh store through SetAttachedTo(nullptr).
void TzorCustomMemTable::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (masterLink_.DataSource() == component) masterLink_.SetDataSource(nullptr);
  if (deltaHandler_ && static_cast<TComponent*>(deltaHandler_) == component) {
    deltaHandler_->SetTable(nullptr);
    deltaHandler_ = nullptr;
  }
  if (attachedTo_ && static_cast<TComponent*>(attachedTo_) == component) SetAttachedTo(nullptr);
  for (TzorCustomStreamFormat** ref : {&defaultFormat_, &commaTextFormat_, &persistentFormat_, &formFormat_, &allDataFormat_})
    if (*ref && static_cast<TComponent*>(*ref) == component) *ref = nullptr;
}

// Shared by the five format setters. FreeNotification is what makes Notification run when the
// format is destroyed.
void TzorCustomMemTable::SetFormatRef(TzorCustomStreamFormat*& ref, TzorCustomStreamFormat* format) {
  ref = format;
  if (format) FreeNotification(format);
}

// A handler hears of a step only if that step's bit is in progressFlags_.
void TzorCustomMemTable::Progress(int percent, TzorProgressCode code) {
  if (OnProgress && (progressFlags_ & ProgressCode(code))) OnProgress(this, percent, code);
}

// The checks run under the guard, which is released before the store is changed. Setting the value
// it already has returns before the checks, so that is allowed on an open table.
void TzorCustomMemTable::SetStandalone(bool value) {
  {
    TzorCommon::Guard guard(*common_);
    if (value == common_->Standalone()) return;
    if (Active()) throw EMemTableError("Table must be closed for this operation.");
    if (attachedTo_) throw EMemTableError("Table is attached to another table.");
  }
  common_->SetStandalone(value);
}

// Works in two stages: leave the present attachment for a new store of its own, then join the
// given table's store. Null stops after the first stage.
void TzorCustomMemTable::SetAttachedTo(TzorCustomMemTable* table) {
  if (table == attachedTo_) return;
  if (table == this) throw EMemTableError("Cant attach memorytable to it self.");
  Close();
  if (attachedTo_) {
    common_->DeAttachTable(this);
    attachedTo_->RemoveFreeNotification(this);
    RemoveFreeNotification(attachedTo_);
    attachedTo_ = nullptr;
    ownStore_ = std::make_unique<TzorCommon>(this);
    common_ = ownStore_.get();
    common_->AttachTable(this);
    // The old indexes belonged to the other store's rows, so the collection is made anew and
    // sortIndex_, which pointed into it, is cleared.
    indexes_ = std::make_unique<TzorIndexes>(this);
    sortIndex_ = nullptr;
    CreateRowOrderIndex();
  }
  if (!table) return;
  // Tested after the detach above, so a refusal here leaves the table closed and on a store of its
  // own.
  if (table->attachedTo_) throw EMemTableError("Cant attach to another table which itself is an attachment.");
  if (sortIndex_) indexes_->DeleteIndex(sortIndex_);
  sortIndex_ = nullptr;
  // The store must still exist when the table signs off from it, so this comes before the reset.
  common_->DeAttachTable(this);
  ownStore_.reset();
  common_ = &table->Common();
  try {
    // If the store refuses the table, it gets a new store of its own before the exception goes on,
    // so common_ is never left pointing to a store it did not join.
    common_->AttachTable(this);
  } catch (...) {
    ownStore_ = std::make_unique<TzorCommon>(this);
    common_ = ownStore_.get();
    common_->AttachTable(this);
    throw;
  }
  attachedTo_ = table;
  FreeNotification(table);
  // The cursor returns to row order, and the field definitions are taken from the table whose rows
  // are now shared.
  curIndex_ = indexes_->RowOrderIndex();
  FieldDefs().Assign(table->FieldDefs());
}

// On an open table the browse mode check and cursor update come before the comparison, so they run
// even when the set is unchanged.
void TzorCustomMemTable::SetStatusFilter(TUpdateStatusSet statuses) {
  if (Active()) {
    CheckBrowseMode();
    UpdateCursorPos();
  }
  if (statuses == statusFilter_) return;
  statusFilter_ = statuses;
  if (Active()) Refresh();
}

// The old handler is released before the new one is bound, so passing the same handler again still
// ends with its table set.
void TzorCustomMemTable::SetDeltaHandler(TzorCustomDeltaHandler* handler) {
  if (deltaHandler_) deltaHandler_->SetTable(nullptr);
  if (handler) {
    handler->SetTable(this);
    FreeNotification(handler);
  }
  deltaHandler_ = handler;
}

// ---------------------------------------------------------------------------------------------
// Versions and tags

int TzorCustomMemTable::GetVersionCount() {
  TzorCommon::Guard guard(*common_);
  TzorRecord* row = Active() && HasActiveRecord() ? common_->StoredRowOf(ActiveBuffer()) : nullptr;
  if (!row) throw EMemTableError("No current record.");
  int count = 1;
  for (TzorRecord* v = row->PrevRecordVersion; v; v = v->PrevRecordVersion) ++count;
  return count;
}

namespace {
// Steps back n versions and stops at the oldest. In a chain of three, n = 1 is the middle one and
// n = 5 the oldest; zero or less gives the row itself.
TzorRecord* VersionAt(TzorRecord* row, int n) {
  while (n-- > 0 && row->PrevRecordVersion) row = row->PrevRecordVersion;
  return row;
}
}  // namespace

TUpdateStatus TzorCustomMemTable::GetVersionStatus(int n) {
  TzorCommon::Guard guard(*common_);
  TzorRecord* row = Active() && HasActiveRecord() ? common_->StoredRowOf(ActiveBuffer()) : nullptr;
  if (!row) throw EMemTableError("No current record.");
  return static_cast<TUpdateStatus>(VersionAt(row, n)->UpdateStatus);
}

TVariant TzorCustomMemTable::GetVersionFieldData(TField* field, int n) {
  TzorCommon::Guard guard(*common_);
  TzorRecord* row = Active() && HasActiveRecord() ? common_->StoredRowOf(ActiveBuffer()) : nullptr;
  if (!row) throw EMemTableError("No current record.");
  // Field access is pointed at the old version for one read. The earlier override is put back on
  // both paths, or later reads would keep coming from that version.
  TzorRecord* saved = overrideActiveRecord_;
  overrideActiveRecord_ = VersionAt(row, n);
  try {
    TVariant value = field->AsVariant();
    overrideActiveRecord_ = saved;
    return value;
  } catch (...) {
    overrideActiveRecord_ = saved;
    throw;
  }
}

int TzorCustomMemTable::RecordTag() {
  TzorCommon::Guard guard(*common_);
  if (!Active() || !HasActiveRecord()) throw EMemTableError("No current record.");
  return ActiveBuffer()->Tag;
}

void TzorCustomMemTable::SetRecordTag(int value) {
  TzorCommon::Guard guard(*common_);
  TzorRecord* row = Active() && HasActiveRecord() ? common_->StoredRowOf(ActiveBuffer()) : nullptr;
  if (!row) throw EMemTableError("No current record.");
  // RecordTag reads the buffer, so the tag is written to both the stored row and the buffer to
  // show at once.
  row->Tag = value;
  ActiveBuffer()->Tag = value;
}

// ---------------------------------------------------------------------------------------------
// Transactions

void TzorCustomMemTable::StartTransaction() {
  // A closed table is passed over silently; an open one throws unless versioning is on and in the
  // mode named here.
  if (!Active()) return;
  if (!common_->EnableVersioning() || common_->VersioningMode() != mtvmAllSinceCheckPoint)
    throw EMemTableError("Transactioning requires multiversion versioning.");
  common_->IncTransactionLevel();
}

void TzorCustomMemTable::Commit() {
  TzorCommon::Guard guard(*common_);
  if (!Active() || common_->GetTransactionLevel() <= 0) return;
  common_->Commit();
  common_->DecTransactionLevel();
  common_->RebuildIndexes();
  Refresh();
}

void TzorCustomMemTable::Rollback() {
  TzorCommon::Guard guard(*common_);
  if (!Active() || common_->GetTransactionLevel() <= 0) return;
  // Pending edits are settled before the store rolls back. The buffers are then cleared, as they
  // may hold rows that the rollback has undone.
  CheckBrowseMode();
  common_->RollBack();
  common_->DecTransactionLevel();
  common_->RebuildIndexes();
  ClearBuffers();
  Refresh();
}

// ---------------------------------------------------------------------------------------------
// Auto-increment

void TzorCustomMemTable::DoBeforeInsert() {
  // Taken before the base class starts the insert, while the record number is still that of the
  // row the user was on.
  insertPos_ = GetRecNo();
  TDataSet::DoBeforeInsert();
}

void TzorCustomMemTable::DoOnNewRecord() {
  if (masterLink_.Active() && !masterLink_.Fields().empty()) {
    TzorFieldList& detail = MasterDetailList();
    // Master and detail fields are paired by position up to the shorter list: three detail and two
    // master fields fill the first two.
    const int n = std::min(detail.GetCount(), static_cast<int>(masterLink_.Fields().size()));
    for (int i = 0; i < n; ++i) detail.Get(i)->SetAsVariant(masterLink_.Fields()[static_cast<std::size_t>(i)]->AsVariant());
  }
  TDataSet::DoOnNewRecord();
  DrawAutoInc();
}

// Offers the next number without reserving it. With a highest value of 7 the new record shows 8,
// and a cancelled insert leaves 7, so the next one shows 8 again.
void TzorCustomMemTable::DrawAutoInc() {
  if (autoIncField_ && !ignoreAutoIncPopulation_) autoIncField_->SetAsInteger(common_->AutoIncMax() + 1);
}

void TzorCustomMemTable::DoBeforePost() {
  TDataSet::DoBeforePost();
  PostAutoInc();
}

void TzorCustomMemTable::PostAutoInc() {
  if (!autoIncField_ || autoIncField_->IsNull()) return;
  TzorCommon::Guard guard(*common_);
  const int value = autoIncField_->AsInteger();
  // Only ever raises the mark: with 7 stored, posting 20 makes the next number 21, while posting 5
  // changes nothing.
  if (value > common_->AutoIncMax()) common_->SetAutoIncMax(value);
}

void TzorCustomMemTable::ResetAutoInc() {
  autoIncField_ = nullptr;
  // One below the minimum, so the first number drawn is the minimum itself: minimum 1 stores 0,
  // and DrawAutoInc gives 1.
  common_->SetAutoIncMax(common_->AutoIncMin() - 1);
  CheckAutoInc();
}

// Takes the first auto-increment field. When there is none autoIncField_ keeps its value, which is
// why ResetAutoInc clears it first.
bool TzorCustomMemTable::CheckAutoInc() {
  for (TField* f : Fields())
    if (f->DataType() == ftAutoInc) {
      autoIncField_ = f;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Field lists

void TzorCustomMemTable::BuildFieldList(TDataSet* dataSet, TzorFieldList& list, std::string_view names) {
  list.Clear();
  for (const TzorFieldListPart& part : ParseFieldListText(names)) {
    TField* field = dataSet->FieldByName(part.name);
    if (field->FieldKind() == fkAggregate || !IsIndexableType(field->DataType()))
      throw EDatabaseError("Can't index on field " + field->DisplayName());
    list.Add(field, part.options);
    if (field->FieldKind() == fkCalculated) recalcOnIndex_ = true;
  }
}

// Sets the option on the named fields and clears it on the others: with A, B and C in the list,
// naming A and C takes it off B.
void TzorCustomMemTable::SetFieldListOptions(TzorFieldList& list, int option, std::string_view names) {
  const std::vector<TzorFieldListPart> named = ParseFieldListText(names);
  for (int i = 0; i < list.GetCount(); ++i) {
    const bool isNamed = std::any_of(named.begin(), named.end(),
                                     [&](const TzorFieldListPart& n) { return SameText(n.name, list.Get(i)->FieldName()); });
    list.PutVal(i, isNamed ? (list.GetVal(i) | option) : (list.GetVal(i) & ~option));
  }
}

TField* TzorCustomMemTable::FindFieldInList(const TzorFieldList& list, std::string_view name) {
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.Get(i)->FieldName() == name) return list.Get(i);
  return nullptr;
}

// Compares the field objects and their order; the options stored with them do not count.
bool TzorCustomMemTable::IsFieldListsEqual(const TzorFieldList& a, const TzorFieldList& b) {
  if (a.GetCount() != b.GetCount()) return false;
  for (int i = 0; i < a.GetCount(); ++i)
    if (a.Get(i) != b.Get(i)) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Field variables

void TzorCustomMemTable::SetAutoUpdateFieldVariables(bool value) {
  if (value == autoUpdateFieldVariables_) return;
  autoUpdateFieldVariables_ = value;
  if (Active() && value) UpdateFieldVariables();
}

void TzorCustomMemTable::UpdateFieldVariables() {
  TComponent* owner = Owner();
  if (!owner || ComponentCount() == 0 || owner->ComponentCount() == 0) return;
  for (int i = FieldCount() - 1; i >= 0; --i) {
    TField* field = Fields()[i];
    // The table's name and the field's name are joined, so "Orders" and "Id" give "OrdersId". A
    // component that already has that name is left alone.
    const std::string name = Name() + field->FieldName();
    if (owner->FindComponent(name)) continue;
    field->SetName(name);
    owner->InsertComponent(field);
  }
}

// ---------------------------------------------------------------------------------------------
// Whole-table values

TVariant TzorCustomMemTable::GetAllData() {
  if (!Active()) return {};
  TMemoryStream stream;
  InternalSaveToStreamViaFormat(stream, allDataFormat_);
  return TVariant::FromBytes(stream.TakeBytes());
}

// An empty, null or non-array value is ignored and the rows stay. A byte array is used as it is;
// in another array each item gives one byte.
void TzorCustomMemTable::SetAllData(const TVariant& value) {
  if (value.IsEmptyOrNull() || !value.IsArray()) return;
  TMemoryStream stream;
  if (value.kind() == TVariant::Kind::ByteArray) {
    stream.SetBytes(value.Bytes());
  } else {
    std::string bytes;
    for (const TVariant& item : value.Items()) bytes.push_back(static_cast<char>(item.AsInteger()));
    stream.SetBytes(std::move(bytes));
  }
  EmptyTable();
  // Loading starts at the stream's current position, so it is put at the beginning.
  stream.SetPosition(0);
  InternalLoadFromStreamViaFormat(stream, allDataFormat_);
}

std::string TzorCustomMemTable::CommaText() {
  if (!commaTextFormat_) throw EMemTableError("No format specified.");
  TMemoryStream stream;
  SaveToStreamViaFormat(stream, commaTextFormat_);
  return stream.TakeBytes();
}

void TzorCustomMemTable::SetCommaText(const std::string& text) {
  // Checked before the table is emptied, so a missing format costs no rows.
  if (!commaTextFormat_) throw EMemTableError("No format specified.");
  EmptyTable();
  TMemoryStream stream;
  stream.SetBytes(text);
  LoadFromStreamViaFormat(stream, commaTextFormat_);
}

}  // namespace ravelo
