/*
 * Turns the version chain of each stored row into one call of a virtual hook, with the store
 * locked for the whole walk. Resolve picks the hook from the update states of the newest and the
 * oldest version, and during the call current_ and old_ point at these two. The value readers work
 * on those pointers and read a field by making the version the table's active record for a moment.
 */
#include "tables/ZorDeltaHandler.h"

#include "tables/Zormemtable.h"

namespace ravelo {

TzorCustomDeltaHandler::~TzorCustomDeltaHandler() = default;

void TzorCustomDeltaHandler::CheckTable() const {
  if (!table_) throw EMemTableError("Delta handler is not assigned to any memorytables.");
}

void TzorCustomDeltaHandler::Resolve() {
  CheckTable();
  TzorCommon& store = table_->Common();
  TzorCommon::Guard guard(store);
  // Clears both pointers even when a hook throws, so no row stays referenced after the walk.
  struct Reset {
    TzorCustomDeltaHandler* h;
    ~Reset() { h->current_ = h->old_ = nullptr; }
  } reset{this};
  for (std::size_t slot = 0; slot < store.RecordList().size(); ++slot) {
    TzorRecord* row = store.RecordList()[slot];
    if (!row) continue;
    TzorRecord* oldest = row;
    while (oldest->PrevRecordVersion) oldest = oldest->PrevRecordVersion;
    current_ = row;
    old_ = oldest;
    if (row->UpdateStatus == usDeleted) {
      // A row inserted and deleted again leaves no net change, so it is reported as unmodified.
      if (oldest->UpdateStatus == usInserted) UnmodifiedRecord();
      else DeleteRecord();
    } else if (oldest->UpdateStatus == usInserted) {
      // The oldest version decides here: a row inserted and then edited is reported as one insert.
      InsertRecord();
    } else if (row->UpdateStatus == usModified) {
      ModifyRecord();
    } else if (row->UpdateStatus == usInserted) {
      InsertRecord();
    } else {
      UnmodifiedRecord();
    }
  }
}

int TzorCustomDeltaHandler::FieldCount() const {
  CheckTable();
  return table_->FieldCount();
}

TField* TzorCustomDeltaHandler::Fields(int i) const {
  CheckTable();
  return table_->Fields()[i];
}

std::string TzorCustomDeltaHandler::FieldNames(int i) const { return Fields(i)->FieldName(); }

TVariant TzorCustomDeltaHandler::ValueOf(TField* field, TzorRecord* record) {
  CheckTable();
  // The previous override is put back on both paths, or later field reads would keep going to this
  // record.
  TzorRecord* saved = table_->OverrideActiveRecord();
  table_->SetOverrideActiveRecord(record);
  try {
    TVariant value = field->AsVariant();
    table_->SetOverrideActiveRecord(saved);
    return value;
  } catch (...) {
    table_->SetOverrideActiveRecord(saved);
    throw;
  }
}

TVariant TzorCustomDeltaHandler::Values(int i) { return ValueOf(Fields(i), current_); }

TVariant TzorCustomDeltaHandler::OrigValues(int i) { return ValueOf(Fields(i), old_); }

TVariant TzorCustomDeltaHandler::ValuesByName(std::string_view name) {
  CheckTable();
  return ValueOf(table_->FieldByName(name), current_);
}

TVariant TzorCustomDeltaHandler::OrigValuesByName(std::string_view name) {
  CheckTable();
  return ValueOf(table_->FieldByName(name), old_);
}

int TzorCustomDeltaHandler::RecordNo() const {
  CheckTable();
  // RecordNo counts from zero, so the first row gives 1 and 0 means no current row.
  return current_ ? current_->RecordNo + 1 : 0;
}

int TzorCustomDeltaHandler::UniqueRecordID() const {
  CheckTable();
  return current_ ? current_->UniqueRecordID : -1;
}

}  // namespace ravelo
