/*
 * Opens and closes the table, moves values between fields and record slots, and streams blobs.
 * Opening settles the field definitions, binds the fields, lets the owning table lay out the
 * record, then creates the indexes; loading data follows in DoAfterOpen. Reads and writes take
 * their record from GetActiveRecord, which picks a buffer by dataset state, and then act by slot
 * kind: fixed, text or block. A slot's first byte tells whether it holds a value, and the fixed
 * value follows it. Successful field writes also raise a modified flag, which posting reads to
 * decide whether an edit changed anything.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/Support/Supportstring.h"
#include "tables/ZorStreamFormat.h"
#include "tables/Zormemtable.h"

// Opening and closing the memory table, field data, record population and blob streams.
namespace ravelo {

namespace {

// Lists the states in which a field may be written. Besides edit and insert these include key
// entry, calculation and filtering, where the target is a working buffer instead of a row being
// edited.
bool EditingState(TDataSetState s) {
  return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert || s == TDataSetState::dsSetKey ||
         s == TDataSetState::dsCalcFields || s == TDataSetState::dsFilter || s == TDataSetState::dsNewValue;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TzorCustomMemTable::CreateFieldDefs() {
  // Rebuilds the definitions from the fields, leaving out kinds such as plain calculated fields
  // that are not stored as data.
  FieldDefs().Clear();
  for (TField* f : Fields())
    if (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc)
      FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
}

void TzorCustomMemTable::InternalInitFieldDefs() {
  // An attached table takes over the definitions of the table it is attached to. Otherwise fields
  // set up by hand win, and with neither the existing definitions are kept.
  if (attachedTo_) FieldDefs().Assign(attachedTo_->FieldDefs());
  else if (FieldCount() > 0 && !DefaultFields()) CreateFieldDefs();
  ResetAutoInc();
}

void TzorCustomMemTable::BindEngineFields() { BindFields(true); }

void TzorCustomMemTable::InternalOpen() {
  TzorCustomMemTable* owner = common_->OwnerTable();
  // An attached table works on its owner's storage and definitions, so the owner has to be open
  // first.
  if (owner != this && !owner->Active()) owner->Open();
  {
    TzorCommon::Guard guard(*common_);
    InternalInitFieldDefs();
    if (FieldCount() == 0) {
      if (FieldDefs().Count() == 0) throw EMemTableError("There must be at least one field");
      if (FieldDefs().Count() > kMaxFields) throw Exception("Too many fielddefs. Please raise ZOR_MAX_FIELDS value.");
      CreateFields();
    }
    ResetAutoInc();
    BindEngineFields();
    // The layout is shared, so it is computed by the owner alone, after binding. An attached table
    // recomputing it would disturb rows already stored.
    if (owner == this) common_->LayoutRecord();
  }
  cursorOpen_ = true;
  currentPos_ = -1;
  repositionPos_ = -1;
  CreateIndexes();
  curIndex_ = indexes_->RowOrderIndex();
  curIndexFieldList_.Clear();
  if (MasterSource() && MasterSource()->DataSet() && !MasterFields().empty())
    BuildFieldList(MasterSource()->DataSet(), masterFieldList_, MasterFields());
  else
    masterFieldList_.Clear();
  if (!detailFields_.empty()) BuildFieldList(this, detailFieldList_, detailFields_);
  else detailFieldList_.Clear();
  // Arms the closing steps again, so that the next close runs DoBeforeClose once.
  beforeCloseDone_ = false;
}

void TzorCustomMemTable::InternalClose() {
  // Covers a close that did not pass through DoBeforeClose; the flag set there keeps the data from
  // being saved twice. It has to happen before the rows are emptied below.
  if (!beforeCloseDone_) DoBeforeClose();
  {
    TzorCommon::Guard guard(*common_);
    if (common_->OwnerTable() == this) {
      common_->EmptyTables();
      common_->CloseTables(this);
    }
  }
  indexes_->Clear();
  // Fetched again after Clear, so curIndex_ does not keep pointing at a sort or named index that
  // was dropped.
  curIndex_ = indexes_->RowOrderIndex();
  sortIndex_ = nullptr;
  cursorOpen_ = false;
  BindFields(false);
  filterRecord_ = nullptr;
  FreeKeyBuffers();
  if (DefaultFields()) DestroyFields();
}

void TzorCustomMemTable::FreeKeyBuffers() {
  for (TzorRecord*& key : keyBuffers_)
    if (key) {
      common_->_InternalFreeRecord(key, true, false);
      key = nullptr;
    }
  // Cleared along with the buffers, or GetActiveRecord could hand out freed memory in the dsSetKey
  // state.
  keyRecord_ = nullptr;
}

void TzorCustomMemTable::DoAfterOpen() {
  // Loading data below may lead back into this method, and the flag makes such a nested call
  // return at once.
  if (inAfterOpen_) return;
  inAfterOpen_ = true;
  // A destructor does the cleanup so that the flag is reset and the field variables are updated
  // even when a load throws.
  struct Done {
    TzorCustomMemTable* t;
    ~Done() {
      t->inAfterOpen_ = false;
      if (t->autoUpdateFieldVariables_) t->UpdateFieldVariables();
    }
  } done{this};
  indexes_->MarkAllDirty();
  UpdateIndexes();
  if (!indexFieldNames_.empty()) {
    // The name is copied and the member emptied before the setter runs, so the setter starts from
    // no index and its argument does not alias the member it assigns.
    const std::string names = indexFieldNames_;
    indexFieldNames_.clear();
    SetIndexFieldNames(names);
  } else if (!indexName_.empty()) {
    const std::string name = indexName_;
    indexName_.clear();
    SetIndexName(name);
  }
  if (formDataStream_) {
    // Moving the stream out means its data is loaded at most once, and it is freed here even when
    // storeDataOnForm_ is off.
    std::unique_ptr<TMemoryStream> data = std::move(formDataStream_);
    if (storeDataOnForm_) {
      data->SetPosition(0);
      InternalLoadFromStreamViaFormat(*data, formFormat_);
    }
  }
  // Comes before the inherited call, so that after-open handlers already see the loaded rows.
  LoadPersistent();
  TDataSet::DoAfterOpen();
}

void TzorCustomMemTable::DoBeforeClose() {
  // A pending edit is dropped before SavePersistent runs, so a half-entered row does not take part
  // in the saving.
  if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) Cancel();
  if (!beforeCloseDone_) TDataSet::DoBeforeClose();
  SavePersistent();
  beforeCloseDone_ = true;
}

// ---------------------------------------------------------------------------------------------
// Field data

TzorRecord* TzorCustomMemTable::GetActiveRecord() {
  TzorCommon::Guard guard(*common_);
  // The override comes before any state check; the StoreLoaded methods write to this same record
  // while rows are being loaded.
  if (overrideActiveRecord_) return overrideActiveRecord_;
  switch (State()) {
    case TDataSetState::dsBrowse: return HasActiveRecord() ? ActiveBuffer() : nullptr;
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsCurValue: return ActiveBuffer();
    case TDataSetState::dsSetKey: return keyRecord_;
    case TDataSetState::dsCalcFields: return CalcBuffer();
    case TDataSetState::dsFilter: return filterRecord_;
    // Follows the version chain to its oldest entry: for a row with versions 3, 2 and 1 behind
    // each other, version 1 is returned. A buffer without a record id, or without a stored row,
    // stands in for itself.
    case TDataSetState::dsOldValue: {
      TzorRecord* buffer = ActiveBuffer();
      if (!buffer || buffer->RecordID < 0) return buffer;
      TzorRecord* row = common_->StoredRowOf(buffer);
      if (!row) return buffer;
      while (row->PrevRecordVersion) row = row->PrevRecordVersion;
      return row;
    }
    default: return nullptr;
  }
}

std::string TzorCustomMemTable::FieldBlockBytes(TzorRecord* record, TField* field, const std::uint8_t* slot,
                                                bool& hasValue) {
  bool invalid = false;
  std::uint8_t* block = common_->BlockOf(record, slot, invalid);
  if (invalid) throw EMemTableError("Invalid record ");
  // Taken from the slot and not from the block, so a value without a block comes back as an empty
  // string that is still not null.
  hasValue = slot[0] != 0;
  if (!block) return {};
  return TransformFieldValue(field, std::string(reinterpret_cast<const char*>(VarLengthData(block)), VarLengthSize(block)),
                             false);
}

// Used in both directions. Fields without the compressed flag, or numbered outside the stored
// fields, pass through unchanged, and an assigned event replaces the built-in compression
// entirely.
std::string TzorCustomMemTable::TransformFieldValue(TField* field, std::string bytes, bool compress) {
  const int no = field->FieldNo();
  if (no < 1 || no > common_->FieldCount() || !(common_->FieldFlags(no) & kFieldCompressed)) return bytes;
  const FieldBufferEvent& hook = compress ? OnCompressField : OnDecompressField;
  if (hook) {
    std::string out;
    hook(this, field, bytes, out);
    return out;
  }
  if (compress) common_->CompressFieldBuffer(field, bytes);
  else common_->DecompressFieldBuffer(field, bytes);
  return bytes;
}

// Returns null alike for a closed cursor, a missing slot and a null value. The record is handed
// back too, because text and block slots are resolved together with the record they belong to.
const std::uint8_t* TzorCustomMemTable::ValueSlot(TField* field, TzorRecord*& record) {
  if (!cursorOpen_) return nullptr;
  record = GetActiveRecord();
  const std::uint8_t* slot = common_->GetFieldPointer(record, field);
  return slot && slot[0] ? slot : nullptr;
}

bool TzorCustomMemTable::GetFieldData(TField* field, void* buffer) {
  TzorCommon::Guard guard(*common_);
  TzorRecord* record = nullptr;
  const std::uint8_t* slot = ValueSlot(field, record);
  if (!slot) return false;
  switch (common_->SlotKindOf(field)) {
    case TzorSlotKind::Fixed:
      // The value starts after the marker byte. A null buffer is allowed and merely asks whether
      // the field has a value.
      if (buffer) std::memcpy(buffer, slot + 1, static_cast<std::size_t>(FixedValueSize(field->DataType())));
      return true;
    // Text and blocks are not copied into the buffer, as their length is not known to the caller;
    // GetFieldBytes delivers them.
    case TzorSlotKind::Text: return true;
    case TzorSlotKind::Block: {
      bool invalid = false;
      common_->BlockOf(record, slot, invalid);
      if (invalid && buffer) throw EMemTableError("Invalid record ");
      return true;
    }
  }
  return false;
}

bool TzorCustomMemTable::GetFieldBytes(TField* field, std::string& bytes) {
  bytes.clear();
  TzorCommon::Guard guard(*common_);
  TzorRecord* record = nullptr;
  const std::uint8_t* slot = ValueSlot(field, record);
  if (!slot) return false;
  switch (common_->SlotKindOf(field)) {
    case TzorSlotKind::Text: bytes.assign(common_->TextOf(record, slot)); return true;
    case TzorSlotKind::Block: {
      bool hasValue = false;
      bytes = FieldBlockBytes(record, field, slot, hasValue);
      return hasValue;
    }
    // Fixed values are reported as present but leave bytes empty; their content comes from
    // GetFieldData.
    case TzorSlotKind::Fixed: return true;
  }
  return false;
}

void TzorCustomMemTable::CheckFieldWritable(TField* field) {
  if (!EditingState(State())) throw EMemTableError("Dataset is not in edit mode.");
  // A read-only table refuses every state, while a read-only field may still be filled in as a
  // search key. ignoreReadOnly_ lifts both limits but not the state check above.
  if (!ignoreReadOnly_ && (readOnly_ || (field->ReadOnly() && State() != TDataSetState::dsSetKey)))
    throw EMemTableError("Field " + field->DisplayName() + " is read only");
}

void TzorCustomMemTable::WriteValue(TzorRecord* record, TField* field, const void* buffer, const std::string_view* bytes,
                                    bool validate) {
  std::uint8_t* slot = common_->GetFieldPointer(record, field);
  if (!slot) return;
  // Validation precedes the first change to the slot, so a handler that throws leaves the old
  // value in place.
  if (validate && (field->FieldKind() == fkData || field->Calculated() || field->FieldKind() == fkInternalCalc))
    field->Validate(buffer, bytes);
  const TzorSlotKind kind = common_->SlotKindOf(field);
  // Having neither a buffer nor bytes is how a caller asks for null; an empty string passed as
  // bytes is stored as a value.
  if (!buffer && !bytes) {
    common_->SetNull(record, slot, kind);
  } else if (kind == TzorSlotKind::Fixed) {
    if (buffer) std::memcpy(slot + 1, buffer, static_cast<std::size_t>(FixedValueSize(field->DataType())));
    slot[0] = 2;
  } else if (kind == TzorSlotKind::Text) {
    // Without an explicit length the buffer is read as a zero-terminated string, so text holding
    // zero bytes must come in through bytes.
    common_->SetText(record, slot, bytes ? *bytes : std::string_view(static_cast<const char*>(buffer)));
  } else {
    const std::string stored =
        TransformFieldValue(field, std::string(bytes ? *bytes : std::string_view(static_cast<const char*>(buffer))), true);
    common_->SetBlock(slot, VarLengthFromBuffer(stored.data(), static_cast<std::uint32_t>(stored.size())));
  }
  // Field numbers start at 1 and flags at 0, so field 3 sets flag 2. Fields outside the stored
  // range have no flag.
  if (field->FieldNo() >= 1 && field->FieldNo() <= common_->FieldCount()) common_->SetModifiedFlag(field->FieldNo() - 1, true);
}

// Shared path of SetFieldData and SetFieldBytes. The inner block ends this method's hold on the
// guard before the change event goes out, and the early returns inside it send no event.
void TzorCustomMemTable::StoreFieldValue(TField* field, const void* buffer, const std::string_view* bytes) {
  if (!cursorOpen_) return;
  {
    TzorCommon::Guard guard(*common_);
    CheckFieldWritable(field);
    TzorRecord* record = GetActiveRecord();
    if (!common_->GetFieldPointer(record, field)) return;
    if (bytes && common_->SlotKindOf(field) == TzorSlotKind::Fixed) return;
    WriteValue(record, field, buffer, bytes, true);
  }
  const TDataSetState s = State();
  // No change event in these states: the write fills a working buffer, and an event could start
  // further recalculation from within one.
  if (s != TDataSetState::dsCalcFields && s != TDataSetState::dsFilter && s != TDataSetState::dsNewValue)
    DataEvent(TDataEvent::deFieldChange, field);
}

void TzorCustomMemTable::SetFieldData(TField* field, const void* buffer) { StoreFieldValue(field, buffer, nullptr); }

void TzorCustomMemTable::SetFieldBytes(TField* field, std::string_view bytes) { StoreFieldValue(field, nullptr, &bytes); }

void TzorCustomMemTable::StoreLoadedValue(TField* field, const void* buffer) {
  // Fields with handlers take the full path with validation. The rest are written straight to the
  // slot, which saves work per value but sets no modified flag. The direct copy assumes a
  // fixed-size field.
  if (field->OnValidate || field->OnChange) {
    WriteValue(overrideActiveRecord_, field, buffer, nullptr, true);
    if (field->OnChange) field->Change();
    return;
  }
  std::uint8_t* slot = common_->GetFieldPointer(overrideActiveRecord_, field);
  if (!slot) return;
  if (!buffer) {
    common_->SetNull(overrideActiveRecord_, slot, common_->SlotKindOf(field));
    return;
  }
  std::memcpy(slot + 1, buffer, static_cast<std::size_t>(FixedValueSize(field->DataType())));
  slot[0] = 2;
}

void TzorCustomMemTable::StoreLoadedText(TField* field, std::string_view bytes) {
  // Loaded text is cut to the field size: ftString through FirstCharacters, other text types by
  // bytes, so size 5 keeps the first 5 bytes. A negative size counts as 0.
  if (field->DataType() == ftString) bytes = FirstCharacters(bytes, std::max(field->Size(), 0));
  else if (IsTextType(field->DataType()) && bytes.size() > static_cast<std::size_t>(std::max(field->Size(), 0)))
    bytes = bytes.substr(0, static_cast<std::size_t>(std::max(field->Size(), 0)));
  const bool plain = !field->OnValidate && !field->OnChange && common_->SlotKindOf(field) == TzorSlotKind::Text;
  if (plain) {
    std::uint8_t* slot = common_->GetFieldPointer(overrideActiveRecord_, field);
    if (slot) common_->SetText(overrideActiveRecord_, slot, bytes);
    return;
  }
  if (field->IsBlob()) {
    field->SetBytes(bytes);
    return;
  }
  WriteValue(overrideActiveRecord_, field, nullptr, &bytes, true);
  if (field->OnChange) field->Change();
}

bool TzorCustomMemTable::GetModifiedFlags(int i) {
  if (i < 0 || i >= FieldCount()) throw ERangeError("Out of range (" + std::to_string(i) + ")");
  return common_->GetModifiedFlag(i);
}

// ---------------------------------------------------------------------------------------------
// Population

void TzorCustomMemTable::PopulateField(TzorRecord* record, TField* field, const TVariant& value) {
  // Writes to any given record without checking the dataset state, running validation or sending a
  // change event, which suits records that are not the active buffer.
  TzorCommon::Guard guard(*common_);
  std::uint8_t* slot = common_->GetFieldPointer(record, field);
  if (!slot) return;
  const TzorSlotKind kind = common_->SlotKindOf(field);
  if (value.IsEmptyOrNull()) {
    common_->SetNull(record, slot, kind);
    // The value bytes are wiped as well, so a null slot keeps no remains of its former value.
    if (kind == TzorSlotKind::Fixed)
      std::memset(slot + 1, 0, static_cast<std::size_t>(FixedValueSize(field->DataType())));
  } else {
    // Every member starts at the same address, so the copy below can take the first bytes of the
    // union whichever type was set. The size copied must match the member chosen in the switch.
    union {
      std::int16_t i16;
      std::int32_t i32;
      std::int64_t i64;
      double f64;
      unsigned char bytes[8];
    } v{};
    bool fixed = true;
    switch (field->DataType()) {
      case ftString: {
        const std::string text = value.AsString();
        const std::string_view cut = FirstCharacters(text, std::max(field->Size(), 0));
        if (kind == TzorSlotKind::Text) common_->SetText(record, slot, cut);
        else if (kind == TzorSlotKind::Block) WriteValue(record, field, nullptr, &cut, false);
        fixed = false;
        break;
      }
      case ftSmallint:
      case ftWord:
      case ftBoolean:
        // Words share the signed 16-bit member, which keeps the bit pattern: 40000 is held as
        // -25536 and reads back as 40000 when taken as unsigned.
        v.i16 = static_cast<std::int16_t>(field->DataType() == ftBoolean ? (value.AsBoolean() ? 1 : 0) : value.AsInt64());
        break;
      case ftInteger:
      case ftAutoInc: v.i32 = static_cast<std::int32_t>(value.AsInt64()); break;
      case ftFloat:
      case ftCurrency: v.f64 = value.AsFloat(); break;
      // Held as an integer count of ten-thousandths: 12.34 becomes 123400, and 1.23456 is rounded
      // to 12346.
      case ftBCD: v.i64 = std::llrint(value.AsFloat() * 10000.0); break;
      case ftDate: v.i32 = DateTimeToDayNumber(value.AsDateTime()); break;
      case ftTime: v.i32 = DateTimeToMilliseconds(value.AsDateTime()); break;
      case ftDateTime: {
        // Text is parsed here so that a bad date raises an error naming the text, before the slot
        // is touched.
        if (value.kind() == TVariant::Kind::String) {
          TDateTime dt = 0;
          if (!TryTextToDateTime(value.AsString(), ftDateTime, dt))
            throw EDatabaseError("'" + value.AsString() + "' is not a valid date and time");
          v.f64 = dt;
        } else {
          v.f64 = value.AsDateTime();
        }
        break;
      }
      default: fixed = false; slot[0] = 2; break;
    }
    if (fixed && kind == TzorSlotKind::Fixed) {
      std::memcpy(slot + 1, v.bytes, static_cast<std::size_t>(FixedValueSize(field->DataType())));
      slot[0] = 2;
    }
  }
  if (field->FieldNo() >= 1 && field->FieldNo() <= common_->FieldCount()) common_->SetModifiedFlag(field->FieldNo() - 1, true);
}

void TzorCustomMemTable::PopulateRecord(TzorRecord* record, std::string_view fieldNames, const TVariant& values) {
  TzorFieldList list;
  BuildFieldList(this, list, fieldNames);
  // All the count checks come before the first write, so a mismatch leaves the record unchanged. A
  // single value serves exactly one field; an array may hold more items than there are fields, and
  // the surplus is ignored.
  if (values.IsArray() && values.DimCount() > 1) throw EMemTableError("Values variant array has invalid dimension count");
  if (!values.IsArray() && list.GetCount() > 1) throw EMemTableError("More fields than values");
  if (list.GetCount() == 0) throw EMemTableError("There must be at least one field");
  if (values.IsArray() && values.Count() < list.GetCount()) throw EMemTableError("More fields than values");
  for (int i = 0; i < list.GetCount(); ++i) PopulateField(record, list.Get(i), values.IsArray() ? values.Item(i) : values);
}

void TzorCustomMemTable::PopulateVarLength(TzorRecord* record, TField* field, const void* buffer, std::uint32_t size) {
  TzorCommon::Guard guard(*common_);
  std::uint8_t* slot = common_->GetFieldPointer(record, field);
  if (!slot || common_->SlotKindOf(field) != TzorSlotKind::Block) return;
  // The bytes are stored as given, without passing through TransformFieldValue.
  common_->SetBlock(slot, VarLengthFromBuffer(buffer, size));
  // A size of 0 turns the field into null, unlike WriteValue, where empty bytes count as a value.
  slot[0] = size > 0 ? 2 : 0;
}

// ---------------------------------------------------------------------------------------------
// Blobs

std::unique_ptr<TStream> TzorCustomMemTable::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  // The caller owns the stream and must destroy it before posting, because written data reaches
  // the record in the stream's destructor.
  return std::make_unique<TzorBlobStream>(field, mode);
}

void TzorCustomMemTable::CloseBlob(TField* field) {
  if (curIndex_ && currentPos_ >= 0 && currentPos_ < curIndex_->Count() &&
      (State() == TDataSetState::dsInactive || State() == TDataSetState::dsEdit))
    return;
  if (!field->IsBlob() || !cursorOpen_) return;
  TzorCommon::Guard guard(*common_);
  std::uint8_t* slot = common_->GetFieldPointer(ActiveBuffer(), field);
  if (slot && common_->SlotKindOf(field) == TzorSlotKind::Block) common_->SetNull(ActiveBuffer(), slot, TzorSlotKind::Block);
}

void TzorCustomMemTable::InternalHandleException() {
  try {
    // Rethrows the exception being handled to learn its type, so this may be called only from
    // inside a catch block; elsewhere the bare throw would end the program. The error is printed
    // and goes no further.
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Ravelo table %s: %s\n", Name().c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "Ravelo table %s: unknown error\n", Name().c_str());
  }
}

TzorBlobStream::TzorBlobStream(TField* field, TBlobStreamMode mode)
    : mode_(mode), field_(field), table_(static_cast<TzorCustomMemTable*>(field->DataSet())) {
  TzorCommon::Guard guard(table_->Common());
  if (mode != TBlobStreamMode::bmRead) {
    if (!table_->IgnoreReadOnly() && field->ReadOnly())
      throw EMemTableError("Field " + field->DisplayName() + " is read only");
    if (table_->State() != TDataSetState::dsEdit && table_->State() != TDataSetState::dsInsert)
      throw EMemTableError("Dataset is not in edit mode.");
  }
  workRecord_ = table_->GetActiveRecord();
  if (!workRecord_) return;
  workSlot_ = table_->Common().GetFieldPointer(workRecord_, field);
  // Without a block slot the stream is a plain memory stream: it starts empty and nothing is
  // written back.
  if (workSlot_ && table_->Common().SlotKindOf(field) != TzorSlotKind::Block) workSlot_ = nullptr;
  if (!workSlot_) return;
  // Write mode starts from an empty value, while the other modes load the present content first.
  if (mode == TBlobStreamMode::bmWrite) Truncate();
  else ReadBlobData();
}

// Stores the collected bytes once, at the end, and then reports the change. Exceptions are caught
// since one leaving a destructor would end the program. The record buffer must still exist here,
// as workRecord_ and workSlot_ point into it.
TzorBlobStream::~TzorBlobStream() {
  if (!written_ || !workSlot_) return;
  try {
    TzorCommon::Guard guard(table_->Common());
    WriteBlobData();
    if (field_->FieldNo() >= 1 && field_->FieldNo() <= table_->Common().FieldCount())
      table_->Common().SetModifiedFlag(field_->FieldNo() - 1, true);
    table_->DataEvent(TDataEvent::deFieldChange, field_);
  } catch (...) {
    table_->InternalHandleException();
  }
}

std::int64_t TzorBlobStream::Write(const void* buffer, std::int64_t count) {
  const std::int64_t n = TMemoryStream::Write(buffer, count);
  if (mode_ != TBlobStreamMode::bmRead) written_ = true;
  return n;
}

void TzorBlobStream::Truncate() {
  Clear();
  // The field becomes null at once, not first when the stream is destroyed.
  if (workSlot_) table_->Common().SetNull(workRecord_, workSlot_, TzorSlotKind::Block);
  written_ = true;
}

void TzorBlobStream::ReadBlobData() {
  bool invalid = false;
  std::uint8_t* block = table_->Common().BlockOf(workRecord_, workSlot_, invalid);
  if (invalid) throw EMemTableError("Invalid record ");
  if (block) {
    if (table_->OnDecompressBlobStream) {
      TMemoryStream packed;
      packed.Write(VarLengthData(block), VarLengthSize(block));
      packed.SetPosition(0);
      table_->OnDecompressBlobStream(table_, packed, *this);
    } else {
      // Calls the base Write directly, so that loading does not set written_ and an untouched
      // stream is not stored again.
      TMemoryStream::Write(VarLengthData(block), VarLengthSize(block));
    }
  }
  // Loading leaves the position at the end, and readers expect to start at the first byte.
  SetPosition(0);
}

void TzorBlobStream::WriteBlobData() {
  std::string bytes = Bytes();
  if (table_->OnCompressBlobStream) {
    TMemoryStream plain, packed;
    plain.SetBytes(bytes);
    table_->OnCompressBlobStream(table_, plain, packed);
    bytes = packed.TakeBytes();
  }
  // An empty result is stored as no block at all. The test looks at the bytes after the compress
  // event, so what the event returns decides.
  table_->Common().SetBlock(workSlot_, bytes.empty() ? nullptr : VarLengthFromBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

}  // namespace ravelo
