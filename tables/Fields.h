#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/Component.h"
#include "tables/Variant.h"
#include "foundation/DateTime.h"
#include "foundation/Exception.h"

namespace ravelo {

class TDataSet;

// The data-set interface's errors.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// Field types, numbered as the table file stores them.
enum TFieldType : int {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
  ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
  ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor
};
constexpr int kFieldTypeCount = ftCursor + 1;

enum TFieldKind : int { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

inline bool IsBlobType(TFieldType type) { return type >= ftBlob && type <= ftTypedBinary; }
// String, Bytes and VarBytes: values held as byte strings.
inline bool IsTextType(TFieldType type) { return type == ftString || type == ftBytes || type == ftVarBytes; }
// Bytes a fixed-size value takes in a record and in GetFieldData (0 for text and blob types):
// SmallInt, Word, Boolean int16; Integer, AutoInc, Date (day number), Time (milliseconds) int32;
// Float, Currency, DateTime double; BCD int64 in units of 1/10000.
int FixedValueSize(TFieldType type);

// Day numbers of Date fields count from 1 January of year 1 (day 1); TDateTime 0 is day 693594.
constexpr std::int32_t kDateDelta = 693594;
std::int32_t DateTimeToDayNumber(TDateTime value);
std::int32_t DateTimeToMilliseconds(TDateTime value);

// Reads the user's short date (optionally with a time), an ISO date or a time, as a field of
// the given type takes text; false when nothing fits.
bool TryTextToDateTime(std::string_view text, TFieldType type, TDateTime& value);

enum class TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// One column of a data set. A field reads and writes the value of the record its data set
// says is active for the data set's state.
class TField : public TComponent {
 public:
  // A field of dataSet (added to its field list), owned by owner, or by the data set when
  // owner is null.
  TField(TDataSet* dataSet, const std::string& fieldName, TFieldType type, int size = 0,
         TFieldKind kind = fkData, TComponent* owner = nullptr);
  ~TField() override;

  TDataSet* DataSet() const { return dataSet_; }
  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(std::string name) { fieldName_ = std::move(name); }
  TFieldType DataType() const { return dataType_; }
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }
  TFieldKind FieldKind() const { return kind_; }
  void SetFieldKind(TFieldKind kind) { kind_ = kind; }
  // 1-based number among the data fields; 0 or less for calculated and lookup fields.
  int FieldNo() const { return fieldNo_; }
  void SetFieldNo(int no) { fieldNo_ = no; }
  // Position in the data set's field list.
  int Index() const;
  // Offset of a calculated or lookup field in the record's calculated area.
  int Offset() const { return offset_; }
  void SetOffset(int offset) { offset_ = offset; }
  // The field's class as the form library names it ("TStringField", "TIntegerField" ...).
  std::string ClassName() const;
  bool IsBlob() const { return IsBlobType(dataType_); }
  bool Lookup() const { return kind_ == fkLookup; }
  bool Calculated() const { return kind_ == fkCalculated || kind_ == fkLookup; }

  // Display properties, kept and copied but not interpreted by the engine.
  const std::string& DisplayLabel() const { return displayLabel_; }  // empty: none of its own
  void SetDisplayLabel(std::string label) { displayLabel_ = std::move(label); }
  const std::string& DisplayName() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
  const std::string& EditMask() const { return editMask_; }
  void SetEditMask(std::string mask) { editMask_ = std::move(mask); }
  // The own width when positive, else the default width of the type.
  int DisplayWidth() const;
  void SetDisplayWidth(int width) { displayWidth_ = width; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  bool Transliterate() const { return transliterate_; }
  void SetTransliterate(bool value) { transliterate_ = value; }
  const std::string& DefaultExpression() const { return defaultExpression_; }
  void SetDefaultExpression(std::string text) { defaultExpression_ = std::move(text); }
  int Alignment() const { return alignment_; }
  void SetAlignment(int value) { alignment_ = value; }
  const std::string& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(std::string text) { displayFormat_ = std::move(text); }
  const std::string& EditFormat() const { return editFormat_; }
  void SetEditFormat(std::string text) { editFormat_ = std::move(text); }
  double MaxValue() const { return maxValue_; }
  void SetMaxValue(double value) { maxValue_ = value; }
  double MinValue() const { return minValue_; }
  void SetMinValue(double value) { minValue_ = value; }
  int Precision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }
  bool Currency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }
  const std::string& DisplayValues() const { return displayValues_; }
  void SetDisplayValues(std::string text) { displayValues_ = std::move(text); }
  int BlobType() const { return blobType_; }
  void SetBlobType(int value) { blobType_ = value; }

  // Lookup fields: the value of LookupResultField in the row of LookupDataSet whose
  // LookupKeyFields equal this data set's KeyFields.
  TDataSet* LookupDataSet() const { return lookupDataSet_; }
  void SetLookupDataSet(TDataSet* dataSet) { lookupDataSet_ = dataSet; }
  const std::string& KeyFields() const { return keyFields_; }
  void SetKeyFields(std::string names) { keyFields_ = std::move(names); }
  const std::string& LookupKeyFields() const { return lookupKeyFields_; }
  void SetLookupKeyFields(std::string names) { lookupKeyFields_ = std::move(names); }
  const std::string& LookupResultField() const { return lookupResultField_; }
  void SetLookupResultField(std::string name) { lookupResultField_ = std::move(name); }

  // Values. A null field reads as "", 0, false; writing needs an editing state.
  bool IsNull() const;
  void Clear();
  std::string AsString() const;
  void SetAsString(std::string_view text);
  int AsInteger() const;
  void SetAsInteger(int value);
  double AsFloat() const;
  void SetAsFloat(double value);
  double AsCurrency() const { return AsFloat(); }
  void SetAsCurrency(double value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);
  TVariant AsVariant() const;
  void SetAsVariant(const TVariant& value);

  // Raw access: the fixed-size value (FixedValueSize bytes) or the byte string of text and
  // blob fields. GetData answers whether the field has a value.
  bool GetData(void* buffer) const;
  bool GetBytes(std::string& bytes) const;
  void SetData(const void* buffer);
  void SetBytes(std::string_view bytes);

  // Called by the data set before a new value is stored; OnValidate sees the new value.
  void Validate(const void* buffer, const std::string_view* bytes);
  // Called by the data set after the value changed.
  void Change();

  std::function<void(TField*)> OnValidate;
  std::function<void(TField*)> OnChange;

 private:
  friend class TDataSet;
  TVariant NativeVariant() const;
  [[noreturn]] void ConversionError(const char* what, std::string_view text) const;
  void SetFromText(std::string_view text);

  TDataSet* dataSet_ = nullptr;
  std::string fieldName_;
  TFieldType dataType_;
  int size_;
  TFieldKind kind_;
  int fieldNo_ = 0;
  int offset_ = 0;
  std::string displayLabel_, editMask_, defaultExpression_, displayFormat_, editFormat_;
  std::string displayValues_ = "True;False";
  int displayWidth_ = 0;
  bool required_ = false, readOnly_ = false, visible_ = true, transliterate_ = true, currency_ = false;
  int alignment_ = 0, precision_ = 15, blobType_ = 0;
  double maxValue_ = 0, minValue_ = 0;
  TDataSet* lookupDataSet_ = nullptr;
  std::string keyFields_, lookupKeyFields_, lookupResultField_;
  // While OnValidate runs, reads return the value being stored.
  bool inValidate_ = false;
  const void* validating_ = nullptr;
  const std::string_view* validatingBytes_ = nullptr;
};

// The fields of a data set, in order. The list does not own them: the data set deletes them.
class TFields {
 public:
  explicit TFields(TDataSet* dataSet) : dataSet_(dataSet) {}
  int Count() const { return static_cast<int>(list_.size()); }
  TField* operator[](int i) const { return list_.at(static_cast<std::size_t>(i)); }
  int IndexOf(const TField* field) const;
  // Compared without regard to case; null when none.
  TField* FindField(std::string_view name) const;
  void Add(TField* field);
  void Remove(TField* field);
  void Clear() { list_.clear(); }
  std::vector<TField*>::const_iterator begin() const { return list_.begin(); }
  std::vector<TField*>::const_iterator end() const { return list_.end(); }

 private:
  TDataSet* dataSet_;
  std::vector<TField*> list_;
};

// A column definition: name, type, size and the required flag.
struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool Required = false;
};

class TFieldDefs {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TFieldDef& operator[](int i) const { return items_.at(static_cast<std::size_t>(i)); }
  void Add(std::string name, TFieldType type, int size = 0, bool required = false);
  void Clear() { items_.clear(); }
  // Position of the definition of that name (without case), -1 when none.
  int IndexOf(std::string_view name) const;
  bool Updated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }
  const std::vector<TFieldDef>& Items() const { return items_; }
  void Assign(const TFieldDefs& other) { items_ = other.items_; }

 private:
  std::vector<TFieldDef> items_;
  bool updated_ = false;
};

// Index options of the data-set interface, as bits.
enum TIndexOption : unsigned {
  ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8, ixExpression = 16
};
using TIndexOptions = unsigned;

struct TIndexDef {
  std::string Name;
  std::string Fields;
  TIndexOptions Options = 0;
};

class TIndexDefs {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TIndexDef& operator[](int i) const { return items_.at(static_cast<std::size_t>(i)); }
  void Add(std::string name, std::string fields, TIndexOptions options);
  void Clear() { items_.clear(); }
  int IndexOf(std::string_view name) const;  // without case
  const TIndexDef* Find(std::string_view name) const;
  bool Updated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }
  const std::vector<TIndexDef>& Items() const { return items_; }
  void Assign(const TIndexDefs& other) { items_ = other.items_; }

 private:
  std::vector<TIndexDef> items_;
  bool updated_ = false;
};

}  // namespace ravelo
