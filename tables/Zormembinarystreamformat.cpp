/*
 * Writes a table to a stream as a signature, a version number, a list of field definitions, a list
 * of index definitions and a list of records, and reads that layout back, older versions included.
 * Loading goes through the image twice: a dry pass checks definitions, values and unique keys
 * without touching the table, then the reader is set back and a second pass applies them. A Plan
 * carries field types, index definitions and keys between the steps. The writer and reader live
 * from the Before step to the After step, which must run even after a failure to restore the
 * table.
 */
#include "tables/Zormembinarystreamformat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "tables/ZorFieldList.h"
#include "tables/Zormemtable.h"
#include "foundation/Log.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/Windows1252.h"

namespace ravelo {

namespace {

// Indexed by TFieldType and also written to the stream as the type's name, so a changed spelling
// or order makes stored definitions unreadable or gives them another type.
constexpr const char* kTypeNames[kFieldTypeCount] = {
    "Unknown", "String",  "SmallInt", "Integer", "Word",   "Boolean",  "Float",   "Currency",
    "BCD",     "Date",    "Time",     "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob",
    "Memo",    "Graphic", "FmtMemo",  "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor"};
constexpr const char* kKindNames[] = {"Data", "Calculated", "Lookup", "InternalCalc", "Aggregate"};

// The file's versions that changed the layout.
constexpr int kVersionIndexDefs = 200;
// From this version on, each record is a list of its versions, each led by an update status; older
// records are one bare row of values.
constexpr int kVersionRecordLists = 230;
constexpr int kVersionNullFlags = 249;
constexpr int kVersionFieldKind = 250;
constexpr int kVersionReserved = 251;

// TDateTime values a date field can hold: 1 January of year 1 to 31 December 9999.
constexpr double kMinDateTime = -693594.0;
// This bound is exclusive: 31 December 9999 is day 2958465, so a time such as 2958465.75 on that
// last day still passes.
constexpr double kMaxDateTime = 2958466.0;

[[noreturn]] void InvalidValue() { throw EReadError("Invalid property value"); }

// Texts are stored as bytes: valid UTF-8 is taken as it is, anything else as Windows-1252.
// Binary values (bytes, blobs) are taken as they are.
void DecodeText(std::string& text) {
  // Pure ASCII reads the same in both encodings, so the first byte from 0x80 up decides. The whole
  // text is then tested once: a lone 0xE9 is not valid UTF-8 and is decoded as Windows-1252.
  for (unsigned char c : text)
    if (c >= 0x80) {
      if (!IsValidUtf8(text)) text = DecodeWindows1252(text);
      return;
    }
}

std::string ReadText(TReader& reader) {
  std::string text = reader.ReadString();
  DecodeText(text);
  return text;
}

// A loaded value in the form a record stores it.
struct NativeValue {
  // When null is set the bytes mean nothing. When text is set the value is in the caller's string
  // instead, which is reused from value to value.
  bool null = false;
  bool text = false;
  unsigned char bytes[8] = {};
};

template <typename T>
void Put(NativeValue& value, T v) {
  // A wider type would run past the eight-byte buffer, so it is stopped at compile time.
  static_assert(sizeof(T) <= 8);
  std::memcpy(value.bytes, &v, sizeof v);
}

// Reads one value of a field type and converts it to what the record holds, refusing what the
// field cannot hold. Text values go to text.
NativeValue ReadNative(TReader& reader, TFieldType type, int fileVersion, std::string& text) {
  // Range checks come before the narrowing casts: 40000 in a small integer field is refused here
  // rather than wrapping to a negative number.
  NativeValue value;
  switch (type) {
    case ftSmallint: {
      const std::int32_t v = reader.ReadInteger();
      if (v < -32768 || v > 32767) InvalidValue();
      Put(value, static_cast<std::int16_t>(v));
      break;
    }
    case ftWord: {
      const std::int32_t v = reader.ReadInteger();
      if (v < 0 || v > 65535) InvalidValue();
      Put(value, static_cast<std::uint16_t>(v));
      break;
    }
    case ftInteger:
    case ftAutoInc: Put(value, reader.ReadInteger()); break;
    // A record keeps a boolean in two bytes, the same width WriteValue reads back.
    case ftBoolean: Put(value, static_cast<std::uint16_t>(reader.ReadBoolean() ? 1 : 0)); break;
    case ftFloat: Put(value, reader.ReadFloat()); break;
    case ftCurrency: {
      const double v = reader.ReadFloat();
      // Currency keeps four decimals: 1.23456 becomes 12345.6, rounds to 12346 and is stored as
      // 1.2346.
      Put(value, std::nearbyint(v * 10000.0) / 10000.0);
      break;
    }
    case ftBCD: {
      const double scaled = std::nearbyint(reader.ReadFloat() * 10000.0);
      // The limit lies just below the largest 64-bit integer, so the cast cannot overflow. The
      // negated test also refuses NaN, for which a plain comparison with the limit would be false.
      // A value of 1.5 is held as 15000.
      if (!(std::fabs(scaled) < 9.2e18)) InvalidValue();
      Put(value, static_cast<std::int64_t>(scaled));
      break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      const double v = reader.ReadFloat();
      // Before null flags existed, a stored 0 stood for an empty date.
      if (v == 0 && fileVersion < kVersionNullFlags) {
        value.null = true;
        break;
      }
      // Written as a negated range so that NaN is refused as well.
      if (!(v >= kMinDateTime && v < kMaxDateTime)) InvalidValue();
      if (type == ftDate) Put(value, DateTimeToDayNumber(v));
      else if (type == ftTime) Put(value, DateTimeToMilliseconds(v));
      else Put(value, v);
      break;
    }
    default:
      reader.ReadString(text);
      // Only character types are decoded; changing the bytes of a blob or graphic would corrupt
      // it.
      if (type == ftString || type == ftMemo || type == ftFmtMemo) DecodeText(text);
      value.text = true;
      break;
  }
  return value;
}

// Gives the position of a stored type name, which doubles as the TFieldType value, or -1 for a
// name not in the table. The comparison is case-sensitive.
int TypeNumber(const std::string& name) {
  for (int i = 0; i < kFieldTypeCount; ++i)
    if (name == kTypeNames[i]) return i;
  return -1;
}

// Names other than the first four, "Aggregate" among them, give fkData, so an unknown kind loads
// as a plain data field instead of stopping the load.
TFieldKind KindNumber(const std::string& name) {
  for (int i = 0; i < 4; ++i)
    if (name == kKindNames[i]) return static_cast<TFieldKind>(i);
  return fkData;
}

}  // namespace

const char* FieldTypeName(TFieldType type) {
  // A type outside the table gives "Unknown", which keeps the lookup in bounds.
  return type >= 0 && type < kFieldTypeCount ? kTypeNames[type] : kTypeNames[0];
}

const char* FieldKindName(TFieldKind kind) { return kKindNames[kind >= 0 && kind <= fkAggregate ? kind : 0]; }

TzorCustomBinaryStreamFormat::TzorCustomBinaryStreamFormat(TComponent* owner) : TzorCustomStreamFormat(owner) {
  // This flag is not among the base defaults, so it is switched on here: records are saved in the
  // order of the current index unless the caller clears it.
  SetFlag(sfSaveUsingIndex, true);
}

TzorCustomBinaryStreamFormat::~TzorCustomBinaryStreamFormat() = default;

// ---------------------------------------------------------------------------------------------
// Saving

void TzorCustomBinaryStreamFormat::BeforeSave(TzorCustomMemTable* table) {
  // The base step must come first, because the writer is built on workStream_. Signature and
  // version follow at once, as BeforeLoad expects them ahead of the lists.
  TzorCustomStreamFormat::BeforeSave(table);
  writer_ = std::make_unique<TWriter>(*workStream_, bufferSize_);
  writer_->WriteSignature();
  writer_->WriteInteger(kFormatVersion);
}

void TzorCustomBinaryStreamFormat::SaveDef(TzorCustomMemTable* table) {
  // Both lists are written even when their option is off. An empty list keeps the layout intact,
  // and on loading it means that the table's own definitions stay in use.
  writer_->WriteListBegin();
  if (Has(sfSaveDef))
    for (int i = 0; i < SaveFieldsCount(); ++i) {
      // A negative entry leaves the field out. SaveData makes the same test, so definitions and
      // values stay in step.
      if (SaveFields(i) < 0) continue;
      TField* field = table->Fields()[i];
      writer_->WriteString(field->FieldName());
      writer_->WriteString(FieldTypeName(field->DataType()));
      // The cast keeps the size within 0 to 65535, the range ReadDefinitionLists accepts.
      writer_->WriteInteger(static_cast<std::uint16_t>(field->Size()));
      writer_->WriteString(field->DisplayName());
      writer_->WriteString(field->EditMask());
      writer_->WriteInteger(field->DisplayWidth());
      writer_->WriteBoolean(field->Required());
      writer_->WriteBoolean(field->ReadOnly());
      writer_->WriteString(Has(sfSaveFieldKind) ? FieldKindName(field->FieldKind()) : "Data");
      // A placeholder string that the reader skips in files of version 251 and later; leaving it
      // out would shift everything after it.
      writer_->WriteString("");
    }
  writer_->WriteListEnd();
  writer_->WriteListBegin();
  if (Has(sfSaveIndexDef))
    for (const TIndexDef& def : table->IndexDefs().Items()) {
      writer_->WriteString(def.Name);
      writer_->WriteString(def.Fields);
      // The reader skips this second copy of the name, as it does the constant false below; both
      // only hold their place in the layout.
      writer_->WriteString(def.Name);
      writer_->WriteBoolean(def.Options & ixDescending);
      writer_->WriteBoolean(def.Options & ixCaseInsensitive);
      writer_->WriteBoolean(false);
      writer_->WriteBoolean(def.Options & ixUnique);
    }
  writer_->WriteListEnd();
}

// Writes a null flag and, for a value that is present, the value in the form ReadNative expects
// for the field's type. The first byte of a slot tells whether it holds a value, and the value
// itself starts at the second.
void TzorCustomBinaryStreamFormat::WriteValue(TzorCustomMemTable* table, TzorRecord* record, TField* field) {
  TzorCommon& store = table->Common();
  const std::uint8_t* slot = store.GetFieldPointer(record, field);
  const bool null = !slot || !slot[0];
  writer_->WriteBoolean(null);
  if (null) return;
  const TzorSlotKind kind = store.SlotKindOf(field);
  auto read = [slot](auto v) {
    // Copied rather than read through a cast pointer, since a value one byte into the slot need
    // not be aligned for its type.
    std::memcpy(&v, slot + 1, sizeof v);
    return v;
  };
  switch (field->DataType()) {
    case ftSmallint: writer_->WriteInteger(read(std::int16_t{})); return;
    case ftWord: writer_->WriteInteger(read(std::uint16_t{})); return;
    case ftInteger:
    case ftAutoInc: writer_->WriteInteger(read(std::int32_t{})); return;
    case ftBoolean: writer_->WriteBoolean(read(std::uint16_t{}) != 0); return;
    case ftFloat:
    case ftCurrency:
    case ftDateTime: writer_->WriteFloat(read(double{})); return;
    case ftBCD: writer_->WriteFloat(static_cast<double>(read(std::int64_t{})) / 10000.0); return;
    // Dates are held as day numbers and times as milliseconds, but both go out as TDateTime
    // floats: noon, 43200000 milliseconds, is written as 0.5.
    case ftDate: writer_->WriteFloat(static_cast<double>(read(std::int32_t{})) - kDateDelta); return;
    case ftTime: writer_->WriteFloat(read(std::int32_t{}) / 86400000.0); return;
    default: break;
  }
  // Text slots are read from the given record version; the remaining types go through the field,
  // which relies on SaveData having made this version the active record.
  if (kind == TzorSlotKind::Text) {
    writer_->WriteString(store.TextOf(record, slot));
  } else {
    std::string bytes;
    field->GetBytes(bytes);
    writer_->WriteString(bytes);
  }
}

void TzorCustomBinaryStreamFormat::SaveData(TzorCustomMemTable* table) {
  // Both are set before the loop, so that a table without records still ends with a count of 0 and
  // marked as completely saved.
  table->SetSaveCount(0);
  table->SetSavedCompletely(true);
  writer_->WriteListBegin();
  TzorCommon& store = table->Common();
  const std::vector<TzorRecord*>& sequence =
      Has(sfSaveUsingIndex) && table->CurIndex() ? table->CurIndex()->References() : store.RecordList();
  const std::int64_t n = static_cast<std::int64_t>(sequence.size());
  std::vector<TField*> saved;
  for (int i = 0; i < SaveFieldsCount(); ++i)
    if (SaveFields(i) >= 0) saved.push_back(table->Fields()[i]);
  // Looks at the table's fields, not just the saved ones, because a filter or an event handler may
  // use a calculated field that is not written.
  bool anyCalculated = false;
  for (TField* f : table->Fields()) anyCalculated = anyCalculated || f->Calculated();
  for (std::int64_t i = 0; i < n; ++i) {
    // Counts records written, not records visited, so filtered or refused ones do not use up the
    // limit. Zero or less means no limit.
    if (table->SaveLimit() > 0 && table->SaveCount() >= table->SaveLimit()) {
      table->SetSavedCompletely(false);
      break;
    }
    // Reports once per hundred records: with 250 records the calls give 0, 40 and 80 percent. The
    // division is reached only when n is above zero.
    if (i % 100 == 0) table->Progress(static_cast<int>(i * 100 / n), mtpcSave);
    TzorRecord* record = sequence[static_cast<std::size_t>(i)];
    if (!record) continue;
    // Must precede the calculated fields, the filter and the events, which work on the active
    // record.
    table->SetOverrideActiveRecord(record);
    if (anyCalculated) table->GetCalcFields(record);
    if (!table->FilterRecord(record, false)) continue;
    bool accept = true;
    if (table->OnSaveRecord) table->OnSaveRecord(table, accept);
    if (!accept) continue;
    // Without sfSaveData only changed records are written, that is, inserted, modified or deleted
    // ones.
    if (!Has(sfSaveData) && record->UpdateStatus == usUnmodified) continue;
    if (!Has(sfSaveDontFilterDeltas) && record->UpdateStatus == usDeleted) {
      const TzorRecord* oldest = record;
      while (oldest->PrevRecordVersion) oldest = oldest->PrevRecordVersion;
      // A record whose oldest version is an insert and whose newest is a delete came and went
      // within the pending changes, so it is left out.
      if (oldest->UpdateStatus == usInserted) continue;
    }
    writer_->WriteListBegin();
    bool newest = true;
    // Versions go out from newest to oldest, the order in which ReadRecords links them again.
    // Without sfSaveDeltas the loop ends after the newest.
    for (TzorRecord* version = record; version; version = Has(sfSaveDeltas) ? version->PrevRecordVersion : nullptr) {
      table->SetOverrideActiveRecord(version);
      writer_->WriteInteger(version->UpdateStatus);
      for (TField* field : saved) {
        // The event fires for the newest version alone; older versions are written without it.
        if (newest && table->OnSaveField) table->OnSaveField(table, field->FieldNo(), field);
        WriteValue(table, version, field);
      }
      newest = false;
    }
    writer_->WriteListEnd();
    table->SetSaveCount(table->SaveCount() + 1);
  }
  writer_->WriteListEnd();
}

void TzorCustomBinaryStreamFormat::AfterSave(TzorCustomMemTable* table) {
  std::exception_ptr failure;
  try {
    // A failed flush is held back until the writer is gone and the base step has restored the
    // table, then thrown on, so the caller still learns that the stream is incomplete.
    if (writer_) writer_->FlushBuffer();
  } catch (...) {
    failure = std::current_exception();
  }
  // Destroyed before the base step, since the writer refers to the work stream.
  writer_.reset();
  table->SetOverrideActiveRecord(nullptr);
  TzorCustomStreamFormat::AfterSave(table);
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------------------------
// Loading

void TzorCustomBinaryStreamFormat::BeforeLoad(TzorCustomMemTable* table) {
  TzorCustomStreamFormat::BeforeLoad(table);
  streamSize_ = workStream_->Size();
  loadProgressCounter_ = 0;
  reader_ = std::make_unique<TReader>(*workStream_, bufferSize_);
  reader_->ReadSignature();
  indexDefsLoaded_ = false;
  // The earliest layout has no version number: if a list starts right after the signature, the
  // file counts as version 100. The version steers the later reads, so it must be known before any
  // of them.
  fileVersion_ = reader_->NextValue() == vaList ? 100 : reader_->ReadInteger();
}

// Fills the plan with the fields and index definitions that will be in force after loading, and
// with apply set also changes the table. Load calls it first without apply and then, through
// LoadDef, with it.
void TzorCustomBinaryStreamFormat::ReadDefinitions(TzorCustomMemTable* table, bool apply, Plan& plan) {
  const bool applyDefs = apply && Has(sfLoadDef);
  plan.fields.clear();
  plan.indexDefs.clear();
  bool seen = false, indexesSeen = false;
  // A table whose fields were replaced is opened again, also when reading fails.
  try {
    ReadDefinitionLists(table, apply, plan, seen, indexesSeen);
  } catch (...) {
    if (applyDefs && seen && !table->Active()) {
      try {
        table->Open();
      } catch (...) {
        // A second failure while reopening is only logged, so that the caller gets the original
        // reading error.
        LogCurrentException("Reading a table's definitions: opening it again");
      }
    }
    throw;
  }
  if (applyDefs && seen && !table->Active()) table->Open();
  // With sfLoadDef off the stored index definitions were read but not taken over, so AfterLoad has
  // no indexes to create.
  if (!Has(sfLoadDef)) indexDefsLoaded_ = false;

  // What the table holds once the image is applied.
  plan.replacesRows = seen && Has(sfLoadDef);
  // The stored definitions are not used, so the values are read by the table's own fields; their
  // number and types must then match the stream.
  if (!plan.replacesRows) {
    plan.fields.clear();
    for (TField* f : table->Fields())
      plan.fields.push_back({f->FieldName(), f->DisplayLabel(), f->DataType(), f->FieldKind(), f->Size()});
  }
  if (!(indexesSeen && Has(sfLoadDef))) plan.indexDefs = table->IndexDefs().Items();
  plan.types.clear();
  for (const FieldInfo& f : plan.fields) plan.types.push_back(f.type);
}

void TzorCustomBinaryStreamFormat::ReadDefinitionLists(TzorCustomMemTable* table, bool apply, Plan& plan, bool& seen,
                                                       bool& indexesSeen) {
  const bool applyDefs = apply && Has(sfLoadDef);
  reader_->ReadListBegin();
  while (!reader_->EndOfList()) {
    // The table is torn down only once a first definition is found, so an empty list leaves its
    // fields and rows alone.
    if (!seen && applyDefs) {
      table->Close();
      table->FieldDefs().Clear();
      table->DeleteTable();
    }
    seen = true;
    if (plan.fields.size() >= static_cast<std::size_t>(kMaxFields))
      throw Exception("Too many fielddefs. Please raise ZOR_MAX_FIELDS value.");
    const std::string name = ReadText(*reader_);
    const std::string typeName = ReadText(*reader_);
    // The reads from here on must follow the order of SaveDef exactly, also for values that are
    // not used, because the stream has no field tags.
    const std::int32_t size = reader_->ReadInteger();
    if (size < 0 || size > 65535) InvalidValue();
    const std::string label = ReadText(*reader_);
    const std::string mask = ReadText(*reader_);
    const std::int32_t width = reader_->ReadInteger();
    const bool required = reader_->ReadBoolean();
    const bool readOnly = reader_->ReadBoolean();
    const TFieldKind kind = KindNumber(fileVersion_ >= kVersionFieldKind ? ReadText(*reader_) : "Data");
    if (fileVersion_ >= kVersionReserved) reader_->ReadString();
    const int type = TypeNumber(typeName);
    // Refuses -1 for an unknown name as well as "Unknown" and "Cursor", the two ends of the name
    // table, which no stored field may have.
    if (type < ftString || type > ftTypedBinary) throw EMemTableError("Unknown field type (" + typeName + ")");
    for (const FieldInfo& f : plan.fields)
      if (SameText(f.name, name)) throw EDatabaseError("Duplicate field name '" + name + "'");
    plan.fields.push_back({name, label, static_cast<TFieldType>(type), kind, size});
    if (applyDefs) {
      table->FieldDefs().Add(name, static_cast<TFieldType>(type), size, required);
      auto* field = new TField(table, name, static_cast<TFieldType>(type), size, kind);
      field->SetRequired(required);
      field->SetDisplayLabel(label);
      field->SetEditMask(mask);
      field->SetReadOnly(readOnly);
      field->SetDisplayWidth(width);
    }
  }
  reader_->ReadListEnd();

  // Older files go straight on to the records; reading another list here would consume the record
  // list.
  if (fileVersion_ < kVersionIndexDefs) return;
  reader_->ReadListBegin();
  while (!reader_->EndOfList()) {
    if (!indexesSeen && applyDefs) {
      table->DestroyIndexes();
      table->IndexDefs().Clear();
    }
    indexesSeen = true;
    // Set only in the applying pass, so a load that fails in the dry pass does not make AfterLoad
    // create indexes.
    if (apply) indexDefsLoaded_ = true;
    TIndexDef def;
    def.Name = ReadText(*reader_);
    def.Fields = ReadText(*reader_);
    reader_->ReadString();
    if (reader_->ReadBoolean()) def.Options |= ixDescending;
    if (reader_->ReadBoolean()) def.Options |= ixCaseInsensitive;
    reader_->ReadBoolean();
    if (reader_->ReadBoolean()) def.Options |= ixUnique;
    plan.indexDefs.push_back(def);
    if (applyDefs) table->IndexDefs().Add(def.Name, def.Fields, def.Options);
  }
  reader_->ReadListEnd();
}

// The indexes are made from the definitions once the records are in: everything that could
// stop them is checked before the table changes.
void TzorCustomBinaryStreamFormat::PlanIndexes(TzorCustomMemTable* table, Plan& plan) {
  // Resolves each index's field names to positions in plan.fields. ReadRecords and CheckUniqueKeys
  // use these positions for both values and types, so the plan's field order must not change
  // afterwards.
  plan.unique.clear();
  for (const TIndexDef& def : plan.indexDefs) {
    if (def.Fields.empty()) throw EMemTableError("Missing Name or FieldNames in IndexDef!");
    UniqueKeys keys;
    bool computed = false;
    for (const TzorFieldListPart& part : ParseFieldListText(def.Fields)) {
      int position = -1;
      for (std::size_t i = 0; i < plan.fields.size() && position < 0; ++i)
        if (SameText(plan.fields[i].name, part.name)) position = static_cast<int>(i);
      if (position < 0) throw EDatabaseError(table->Name() + ": Field '" + part.name + "' not found");
      const FieldInfo& field = plan.fields[static_cast<std::size_t>(position)];
      if (!IsIndexableType(field.type))
        throw EDatabaseError("Can't index on field " + (field.label.empty() ? field.name : field.label));
      computed = computed || (field.kind != fkData && field.kind != fkInternalCalc);
      keys.positions.push_back(position);
      // Options of the single field part are joined with those of the whole index. The unique bit
      // is dropped because the keys are only compared here, and CheckUniqueKeys judges duplicates
      // itself.
      keys.options.push_back(part.options | static_cast<int>(IndexOptions2CompareOptions(def.Options) & ~mtcoUnique));
    }
    // Keys of calculated fields are known only once the rows are in; those are not checked.
    if ((def.Options & ixUnique) && !computed && !keys.positions.empty()) plan.unique.push_back(std::move(keys));
  }
}

// Looks for duplicates by sorting the keys of a unique index and comparing neighbours. The keys
// gathered by the dry pass are already in keys.rows.
void TzorCustomBinaryStreamFormat::CheckUniqueKeys(TzorCustomMemTable* table, Plan& plan) {
  TzorCommon& store = table->Common();
  for (UniqueKeys& keys : plan.unique) {
    // Rows that stay in the table share the index with the loaded ones, so their keys are added.
    // When the definitions replace the table, its old rows go and do not count.
    if (!plan.replacesRows)
      for (TzorRecord* row : store.RecordList()) {
        if (!row) continue;
        std::vector<KeyValue> key;
        for (int position : keys.positions) {
          TField* field = table->Fields()[position];
          KeyValue value;
          value.null = !store.FieldHasValue(row, field);
          if (!value.null) {
            const TzorFieldValue v = store.FieldValue(row, field);
            if (v.fixed) std::memcpy(value.fixed, v.fixed, static_cast<std::size_t>(FixedValueSize(field->DataType())));
            value.text.assign(v.text);
          }
          key.push_back(std::move(value));
        }
        keys.rows.push_back(std::move(key));
      }
    auto compare = [&](const std::vector<KeyValue>& a, const std::vector<KeyValue>& b) {
      for (std::size_t i = 0; i < keys.positions.size(); ++i) {
        int result = 0;
        if (a[i].null || b[i].null) {
          // Null sorts before a value, and two nulls are equal, so two rows with a null key count
          // as duplicates.
          result = a[i].null == b[i].null ? 0 : (a[i].null ? -1 : 1);
        } else {
          bool full = true;
          result = CompareFields({a[i].fixed, a[i].text}, {b[i].fixed, b[i].text},
                                 plan.fields[static_cast<std::size_t>(keys.positions[i])].type, store, keys.options[i], full);
        }
        // The first differing field decides; later fields matter only when the earlier ones are
        // equal.
        if (result != 0) return result;
      }
      return 0;
    };
    std::sort(keys.rows.begin(), keys.rows.end(), [&](const auto& a, const auto& b) { return compare(a, b) < 0; });
    // Equal keys are adjacent after the sort: 3, 1, 3 becomes 1, 3, 3 and the last pair raises the
    // error.
    for (std::size_t i = 1; i < keys.rows.size(); ++i)
      if (compare(keys.rows[i - 1], keys.rows[i]) == 0) throw EMemTableError("Duplicate index value. Operation aborted.");
  }
}

// One routine serves both passes, so that they read the stream identically. Without apply it
// parses and checks values and collects unique keys; with apply it also builds records and appends
// them. Returns the number of records begun.
std::int64_t TzorCustomBinaryStreamFormat::ReadRecords(TzorCustomMemTable* table, bool apply, Plan& plan) {
  const int limit = table->LoadLimit();
  // With an OnLoadRecord handler, refused records do not count towards the limit, so the dry pass
  // cannot tell where loading will stop and reads to the end.
  const bool dryStopsAtLimit = !table->OnLoadRecord;
  std::string text;
  TzorCommon& store = table->Common();
  std::vector<TField*> fields;
  TzorRecord* scratch = nullptr;
  TDataSetState oldState = table->State();
  if (apply) {
    for (TField* f : table->Fields()) fields.push_back(f);
    // Values are stored by position, so a different number of fields would put them in the wrong
    // columns.
    if (fields.size() != plan.types.size()) InvalidValue();
    oldState = table->SetTempState(TDataSetState::dsInsert);
    table->ResetAutoInc();
    // The dry pass has counted the records, so room is reserved once. The cap of 1 << 30 keeps the
    // 64-bit count within the cast to int.
    if (store.TotalRecordSize() != 0) store.SetCapacity(store.RecordCount() + static_cast<int>(std::min<std::int64_t>(plan.records, 1 << 30)));
    table->SetLoadCount(0);
    table->SetLoadedCompletely(true);
    scratch = store._InternalAllocRecord(0);
  }
  // Undoes the temporary state on each way out, the early return at the limit and exceptions
  // included. The active record is reset before scratch is freed, so it never points to freed
  // memory.
  struct Cleanup {
    TzorCustomMemTable* table;
    TzorCommon& store;
    TzorRecord* scratch;
    TDataSetState state;
    bool apply;
    ~Cleanup() {
      if (!apply) return;
      table->SetOverrideActiveRecord(nullptr);
      store._InternalFreeRecord(scratch, true, false);
      table->RestoreState(state);
    }
  } cleanup{table, store, scratch, oldState, apply};
  std::optional<TzorCommon::BulkRecords> bulk;
  if (apply) bulk.emplace(store);
  // Positions whose values the dry pass keeps for the unique checks.
  std::vector<bool> kept(plan.types.size(), false);
  if (!apply)
    for (const UniqueKeys& keys : plan.unique)
      for (int position : keys.positions) kept[static_cast<std::size_t>(position)] = true;
  std::vector<KeyValue> newestValues(apply ? 0 : plan.types.size());

  const bool lists = fileVersion_ >= kVersionRecordLists;
  const bool nullFlags = fileVersion_ >= kVersionNullFlags;
  // Counts refused records too, unlike the table's LoadCount, which grows only when a record is
  // appended.
  std::int64_t read = 0;
  reader_->ReadListBegin();
  while (!reader_->EndOfList()) {
    if (apply) {
      loadProgressCounter_ = (loadProgressCounter_ + 1) % 100;
      if (loadProgressCounter_ == 0 && streamSize_ > 0)
        table->Progress(static_cast<int>(reader_->Position() * 100 / streamSize_), mtpcLoad);
      // Returns in the middle of the list, leaving the rest of the stream unread; records are the
      // last part read.
      if (limit > 0 && table->LoadCount() >= limit) {
        table->SetLoadedCompletely(false);
        return read;
      }
    } else if (limit > 0 && dryStopsAtLimit && read >= limit) {
      return read;
    }
    ++read;
    TzorRecord* newest = nullptr;
    TzorRecord* last = nullptr;
    bool firstVersion = true;
    // Owns the versions built so far through a reference to newest. If reading fails or the record
    // is refused, the destructor frees them.
    struct Chain {
      TzorCommon& store;
      TzorRecord*& head;
      ~Chain() {
        if (head) store._InternalFreeRecord(head, true, true);
      }
    } chain{store, newest};
    if (lists) reader_->ReadListBegin();
    for (;;) {
      if (apply) {
        // Scratch is reused for each version, so the previous values are released first; otherwise
        // a field that is null this time would keep the old one.
        store._InternalFreeRecordVarLengths(scratch);
        store._InternalClearRecord(scratch);
        table->SetOverrideActiveRecord(scratch);
      }
      if (lists) {
        const std::int32_t status = reader_->ReadInteger();
        if (status < usUnmodified || status > usDeleted) InvalidValue();
        if (apply) scratch->UpdateStatus = static_cast<std::uint8_t>(status);
      }
      for (std::size_t i = 0; i < plan.types.size(); ++i) {
        // Files before version 249 have no flag, so a value always follows; ReadNative then turns
        // a stored date of 0 into null.
        const bool null = nullFlags && reader_->ReadBoolean();
        NativeValue value;
        value.null = null;
        if (!null) value = ReadNative(*reader_, plan.types[i], fileVersion_, text);
        if (apply) {
          if (!value.null) {
            TField* field = fields[i];
            if (value.text) {
              table->StoreLoadedText(field, text);
            } else {
              table->StoreLoadedValue(field, value.bytes);
              if (field->DataType() == ftAutoInc) {
                std::int32_t v;
                std::memcpy(&v, value.bytes, 4);
                // Keeps the highest number loaded: 7, 3 and 9 raise the maximum to 7 and then to
                // 9, so new rows continue beyond the loaded ones.
                if (v > store.AutoIncMax()) store.SetAutoIncMax(v);
              }
            }
          }
          if (firstVersion && table->OnLoadField) table->OnLoadField(table, fields[i]->FieldNo(), fields[i]);
        } else if (firstVersion && kept[i]) {
          KeyValue& key = newestValues[i];
          key.null = value.null;
          std::memcpy(key.fixed, value.bytes, sizeof key.fixed);
          // As the field keeps it: a text cut to the field's size.
          key.text = value.text ? std::string(FirstCharacters(text, plan.fields[i].size)) : std::string();
        }
      }
      if (apply) {
        // Scratch is about to be cleared for the next version, so the finished values are copied
        // into a record of their own.
        TzorRecord* copy = store._InternalCopyRecord(scratch, true);
        copy->Flag |= 1;
        // The first version in the stream is the newest and becomes the head; each later one hangs
        // behind it as the previous version.
        if (!newest) newest = copy;
        else last->PrevRecordVersion = copy;
        last = copy;
      }
      firstVersion = false;
      // Old files hold exactly one version per record, so the loop ends after one round.
      if (!lists || reader_->EndOfList()) break;
    }
    if (lists) reader_->ReadListEnd();
    if (!apply) {
      // Only the newest version's values enter the unique check, since older versions are history
      // and may repeat a key.
      for (UniqueKeys& keys : plan.unique) {
        std::vector<KeyValue> key;
        for (int position : keys.positions) key.push_back(newestValues[static_cast<std::size_t>(position)]);
        keys.rows.push_back(std::move(key));
      }
      continue;
    }
    table->SetOverrideActiveRecord(newest);
    bool accept = true;
    if (table->OnLoadRecord) table->OnLoadRecord(table, accept);
    if (!accept) continue;
    TzorRecord* row = newest;
    // Cleared before the append, so that Chain no longer frees the record, which now goes to the
    // store.
    newest = nullptr;
    store.AppendLoadedRecord(row);
    table->SetLoadCount(table->LoadCount() + 1);
  }
  reader_->ReadListEnd();
  return read;
}

void TzorCustomBinaryStreamFormat::LoadDef(TzorCustomMemTable* table) { ReadDefinitions(table, true, plan_); }

void TzorCustomBinaryStreamFormat::LoadData(TzorCustomMemTable* table) { ReadRecords(table, true, plan_); }

void TzorCustomBinaryStreamFormat::Load(TzorCustomMemTable* table) {
  if (OnBeforeLoad) OnBeforeLoad(this);
  // First the whole image is read without changing anything.
  const std::int64_t start = reader_->Position();
  Plan dry;
  ReadDefinitions(table, false, dry);
  if (dry.types.empty()) throw EMemTableError("Couldnt determine field count for load.");
  // The order matters: the plan of the indexes tells ReadRecords which values to keep, and the
  // check needs the keys that ReadRecords collects. An exception up to here leaves the table's
  // definitions and rows as they were.
  PlanIndexes(table, dry);
  const std::int64_t records = ReadRecords(table, false, dry);
  CheckUniqueKeys(table, dry);
  reader_->SetPosition(start);

  LoadDef(table);
  // Set after LoadDef, which refills plan_; ReadRecords uses the count to reserve room.
  plan_.records = records;
  DetermineLoadFields(table, dlfAfterLoadDef);
  if (LoadFieldsCount() <= 0) throw EMemTableError("Couldnt determine field count for load.");
  if (!table->Active()) table->Open();
  LoadData(table);
  if (OnAfterLoad) OnAfterLoad(this);
}

void TzorCustomBinaryStreamFormat::AfterLoad(TzorCustomMemTable* table) {
  reader_.reset();
  std::exception_ptr failure;
  try {
    // The indexes are built from the loaded records, so this waits until they are all in. A
    // failure is kept until the base step has restored the table's state.
    if (indexDefsLoaded_) table->CreateIndexes();
  } catch (...) {
    failure = std::current_exception();
  }
  table->SetOverrideActiveRecord(nullptr);
  TzorCustomStreamFormat::AfterLoad(table);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ravelo
