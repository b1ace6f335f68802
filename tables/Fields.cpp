/*
 * Turns a field's raw stored bytes into typed values and back, and keeps the lists of fields,
 * field definitions and index definitions. Typed reads go through NativeVariant, which gets the
 * bytes from the data set with GetData or GetBytes and wraps them in a variant that the As methods
 * then convert. Typed writes run the other way: each setter converts to the field's storage form,
 * often by handing over to another setter, and ends in SetData or SetBytes. While Validate runs,
 * reads are answered from the value under validation instead of the row. A field adds itself to
 * its data set's list when built and leaves it when destroyed.
 */
#include "tables/Fields.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <QDateTime>
#include <QLocale>

#include "tables/DataSet.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportstring.h"

namespace ravelo {

namespace {

constexpr double kMsPerDay = 86400000.0;

// Fifteen significant digits hide binary rounding noise: 0.1 gives "0.1", not
// "0.10000000000000001". Large values switch to exponent form, so 1e15 gives "1e+15".
std::string FloatText(double value) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

// Inverse of DateTimeToDayNumber for whole days; both must use the same kDateDelta or stored dates
// would shift.
TDateTime DayNumberToDateTime(std::int32_t day) { return static_cast<double>(day) - kDateDelta; }

}  // namespace

// Tries the formats in order and takes the first that matches the trimmed text: date with time,
// then date alone, then time alone, with the system's regional format ahead of the ISO forms. On
// failure value is left untouched, and blank text counts as failure.
bool TryTextToDateTime(std::string_view text, TFieldType type, TDateTime& value) {
  const QString t = QString::fromUtf8(text.data(), static_cast<int>(text.size())).trimmed();
  if (t.isEmpty()) return false;
  const QLocale locale = QLocale::system();
  QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
  // Qt reads a "yy" year as 19xx, so a short format such as "dd.MM.yy" is widened to "dd.MM.yyyy".
  // The check comes first because replacing inside an existing "yyyy" would double it to eight
  // letters.
  if (!dateFormat.contains(QLatin1String("yyyy"))) dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  const QStringList dateTimeFormats = {dateFormat + QStringLiteral(" HH:mm:ss"), dateFormat + QStringLiteral(" H:mm:ss"),
                                       dateFormat + QStringLiteral(" HH:mm"), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"),
                                       QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                                       QStringLiteral("yyyy-MM-dd HH:mm")};
  const QStringList dateFormats = {dateFormat, QStringLiteral("yyyy-MM-dd")};
  const QStringList timeFormats = {QStringLiteral("HH:mm:ss.zzz"), QStringLiteral("HH:mm:ss"), QStringLiteral("H:mm:ss"),
                                   QStringLiteral("HH:mm")};
  auto fromDate = [](const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); };
  auto fromTime = [](const QTime& tm) { return EncodeTime(tm.hour(), tm.minute(), tm.second(), tm.msec()); };
  // A time field skips these formats, so text holding a date is refused for it.
  if (type != ftTime) {
    for (const QString& f : dateTimeFormats) {
      const QDateTime dt = QDateTime::fromString(t, f);
      if (dt.isValid()) {
        value = fromDate(dt.date()) + fromTime(dt.time());
        return true;
      }
    }
    for (const QString& f : dateFormats) {
      const QDate d = QDate::fromString(t, f);
      if (d.isValid()) {
        value = fromDate(d);
        return true;
      }
    }
  }
  // Date types get here too, so "12:00" is accepted for them as a bare time with no day part
  // added.
  for (const QString& f : timeFormats) {
    const QTime tm = QTime::fromString(t, f);
    if (tm.isValid()) {
      value = fromTime(tm);
      return true;
    }
  }
  return false;
}

// Bytes that a value of the type takes in a GetData or SetData buffer. Booleans take two bytes,
// not one. Zero means the type has no fixed size here; the largest result, 8, is what
// NativeVariant's buffer is sized for.
int FixedValueSize(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftBCD: return 8;
    default: return 0;
  }
}

// Drops the time of day by truncating toward zero, then shifts to the stored day count.
std::int32_t DateTimeToDayNumber(TDateTime value) {
  return static_cast<std::int32_t>(std::trunc(value)) + kDateDelta;
}

// The fraction is taken without its sign, as the time of day in a negative date value also counts
// upward: -1.25 gives 0.25, or 21600000 ms (06:00). The remainder handles rounding at the end of
// the day: a time within half a millisecond of midnight rounds to 86400000 and wraps to 0.
std::int32_t DateTimeToMilliseconds(TDateTime value) {
  const double fraction = std::fabs(value - std::trunc(value));
  return static_cast<std::int32_t>(std::llround(fraction * kMsPerDay)) % static_cast<std::int32_t>(kMsPerDay);
}

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(TDataSet* dataSet, const std::string& fieldName, TFieldType type, int size, TFieldKind kind,
               TComponent* owner)
    : TComponent(owner ? owner : dataSet), dataSet_(dataSet), fieldName_(fieldName), dataType_(type), size_(size), kind_(kind) {
  // The field registers itself, so creating one with a data set is enough to make it findable
  // there. Its position in the list is its Index.
  if (dataSet_) dataSet_->Fields().Add(this);
}

// Leaves the list so that the data set keeps no pointer to a destroyed field.
TField::~TField() {
  if (dataSet_) dataSet_->Fields().Remove(this);
}

int TField::Index() const { return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1; }

std::string TField::ClassName() const {
  // Indexed by the TFieldType value, so the order must follow the enumeration. A type added
  // without a name here would leave a null pointer, which cannot be turned into a string.
  static const char* const kNames[kFieldTypeCount] = {
      "TField", "TStringField", "TSmallintField", "TIntegerField", "TWordField", "TBooleanField",
      "TFloatField", "TCurrencyField", "TBCDField", "TDateField", "TTimeField", "TDateTimeField",
      "TBytesField", "TVarBytesField", "TAutoIncField", "TBlobField", "TMemoField", "TGraphicField",
      "TBlobField", "TBlobField", "TBlobField", "TBlobField", "TField"};
  return kNames[dataType_];
}

// A width set explicitly wins. Otherwise strings use their declared size, byte fields two
// characters per byte, and the other types a fixed width.
int TField::DisplayWidth() const {
  if (displayWidth_ > 0) return displayWidth_;
  switch (dataType_) {
    case ftString: return size_;
    case ftSmallint: return 6;
    case ftInteger:
    case ftAutoInc: return 11;
    case ftWord: return 5;
    case ftBoolean: return 5;
    case ftFloat:
    case ftCurrency:
    case ftBCD: return 10;
    case ftDate:
    case ftTime: return 10;
    case ftDateTime: return 18;
    case ftBytes:
    case ftVarBytes: return size_ * 2;
    default: return 10;
  }
}

// Returns false for null. A null buffer asks only whether there is a value; otherwise the buffer
// must have room for FixedValueSize bytes. During validation the pending value is answered, and a
// null pending pointer means the field is being set to null.
bool TField::GetData(void* buffer) const {
  if (inValidate_) {
    if (validating_ && buffer) std::memcpy(buffer, validating_, static_cast<std::size_t>(FixedValueSize(dataType_)));
    return validating_ != nullptr;
  }
  return dataSet_ && dataSet_->GetFieldData(const_cast<TField*>(this), buffer);
}

// The output is cleared first, so it holds nothing left over from the caller when the result is
// false.
bool TField::GetBytes(std::string& bytes) const {
  bytes.clear();
  if (inValidate_) {
    if (validatingBytes_) bytes.assign(*validatingBytes_);
    return validatingBytes_ != nullptr;
  }
  if (!dataSet_) return false;
  if (IsBlob()) {
    // Asks for null before opening a stream, so a null blob returns false instead of passing for
    // an empty one.
    if (!dataSet_->GetFieldData(const_cast<TField*>(this), nullptr)) return false;
    auto stream = dataSet_->CreateBlobStream(const_cast<TField*>(this), TBlobStreamMode::bmRead);
    bytes.resize(static_cast<std::size_t>(stream->Size()));
    stream->SetPosition(0);
    stream->ReadBuffer(bytes.data(), stream->Size());
    return true;
  }
  return dataSet_->GetFieldBytes(const_cast<TField*>(this), bytes);
}

// A null buffer sets the field to null, which is how Clear works for fields that are not blobs.
void TField::SetData(const void* buffer) {
  if (!dataSet_) throw EDatabaseError("Field '" + DisplayName() + "' has no dataset");
  dataSet_->SetFieldData(this, buffer);
}

void TField::SetBytes(std::string_view bytes) {
  if (!dataSet_) throw EDatabaseError("Field '" + DisplayName() + "' has no dataset");
  if (IsBlob()) {
    auto stream = dataSet_->CreateBlobStream(this, TBlobStreamMode::bmWrite);
    stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return;
  }
  // Values that are too long are cut without an error. Strings are limited through
  // FirstCharacters, other types by bytes: 12 bytes for a field of size 8 keep the first 8. A
  // negative size counts as zero.
  if (dataType_ == ftString) bytes = FirstCharacters(bytes, size_);
  else if (bytes.size() > static_cast<std::size_t>(std::max(size_, 0))) bytes = bytes.substr(0, static_cast<std::size_t>(std::max(size_, 0)));
  dataSet_->SetFieldBytes(this, bytes);
}

// Runs OnValidate with the pending value visible through the field's own getters, so a handler can
// read the field as usual and sees the new value. A handler rejects the value by throwing, and the
// exception passes on to the caller. The pointers are used only during this call.
void TField::Validate(const void* buffer, const std::string_view* bytes) {
  if (!OnValidate) return;
  // A destructor does the reset so that it also happens when OnValidate throws. Otherwise the
  // field would go on answering reads from a pointer that is no longer valid.
  struct Reset {
    TField* f;
    ~Reset() {
      f->inValidate_ = false;
      f->validating_ = nullptr;
      f->validatingBytes_ = nullptr;
    }
  } reset{this};
  inValidate_ = true;
  validating_ = buffer;
  validatingBytes_ = bytes;
  OnValidate(this);
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

bool TField::IsNull() const {
  // Text values travel through GetBytes, and during validation only that path knows about pending
  // bytes, so text fields must be asked there.
  if (IsTextType(dataType_)) {
    std::string bytes;
    return !GetBytes(bytes);
  }
  return !GetData(nullptr);
}

void TField::Clear() {
  if (IsBlob()) {
    if (!dataSet_) return;
    // The stream is opened for writing and closed at once with nothing written, which is what
    // empties the blob.
    auto stream = dataSet_->CreateBlobStream(this, TBlobStreamMode::bmWrite);
    return;
  }
  SetData(nullptr);
}

// The single place where stored bytes are decoded; the As methods build on it and turn its Null
// into "", 0 or false. Each storage form here must match what the setters write.
TVariant TField::NativeVariant() const {
  if (IsTextType(dataType_) || IsBlob()) {
    std::string bytes;
    if (!GetBytes(bytes)) return TVariant::Null();
    return TVariant(std::move(bytes));
  }
  unsigned char buf[8] = {};
  if (!GetData(buf)) return TVariant::Null();
  switch (dataType_) {
    case ftSmallint: {
      std::int16_t v;
      std::memcpy(&v, buf, 2);
      return TVariant(static_cast<int>(v));
    }
    // Read as unsigned, so a stored 65535 stays 65535; the smallint case would make it -1.
    case ftWord: {
      std::uint16_t v;
      std::memcpy(&v, buf, 2);
      return TVariant(static_cast<int>(v));
    }
    case ftBoolean: {
      std::uint16_t v;
      std::memcpy(&v, buf, 2);
      return TVariant(v != 0);
    }
    case ftInteger:
    case ftAutoInc: {
      std::int32_t v;
      std::memcpy(&v, buf, 4);
      return TVariant(static_cast<int>(v));
    }
    case ftFloat:
    case ftCurrency: {
      double v;
      std::memcpy(&v, buf, 8);
      return TVariant(v);
    }
    // Stored as a 64-bit integer in ten-thousandths: 125000 is 12.5. SetAsFloat applies the same
    // factor when writing.
    case ftBCD: {
      std::int64_t v;
      std::memcpy(&v, buf, 8);
      return TVariant(static_cast<double>(v) / 10000.0);
    }
    case ftDate: {
      std::int32_t v;
      std::memcpy(&v, buf, 4);
      return TVariant::FromDateTime(DayNumberToDateTime(v));
    }
    // Stored as milliseconds since midnight and returned as a fraction of a day: 43200000 gives
    // 0.5, noon.
    case ftTime: {
      std::int32_t v;
      std::memcpy(&v, buf, 4);
      return TVariant::FromDateTime(v / kMsPerDay);
    }
    case ftDateTime: {
      double v;
      std::memcpy(&v, buf, 8);
      return TVariant::FromDateTime(v);
    }
    default: return TVariant::Null();
  }
}

// Always throws, so callers need no return or fallback after it.
void TField::ConversionError(const char* what, std::string_view text) const {
  throw EDatabaseError("'" + std::string(text) + "' is not a valid " + what);
}

TVariant TField::AsVariant() const { return NativeVariant(); }

std::string TField::AsString() const {
  const TVariant v = NativeVariant();
  if (v.IsNull()) return "";
  switch (dataType_) {
    case ftBoolean: {
      // The display texts are one string split at ";": "Yes;No" shows true as "Yes" and false as
      // "No".
      const std::string values = displayValues_;
      const std::string trueText = TextBeforeEx(values, ";", true);
      const std::string falseText = TextAfter(values, ";");
      return v.AsBoolean() ? trueText : falseText;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: return FloatText(v.AsFloat());
    case ftDate: return RegionalDateText(v.AsDateTime());
    case ftTime: return RegionalTimeText(v.AsDateTime());
    case ftDateTime: {
      const TDateTime value = v.AsDateTime();
      std::string text = RegionalDateText(value);
      // A value exactly at midnight has no fraction and shows as a date alone.
      if (value != std::trunc(value)) text += " " + RegionalTimeText(value);
      return text;
    }
    default: return v.AsString();
  }
}

// Parses text for the types that are not stored as text. Blank text sets the field to null, and
// text that cannot be parsed throws before anything is stored, so the old value stays.
void TField::SetFromText(std::string_view text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) {
    Clear();
    return;
  }
  switch (dataType_) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: {
      int value = 0;
      if (!TryStrToInt(trimmed, value)) ConversionError("integer value", text);
      SetAsInteger(value);
      return;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
      double value = 0;
      if (!TryStrToFloat(trimmed, value)) ConversionError("floating point value", text);
      SetAsFloat(value);
      return;
    }
    // Takes the field's own display texts as well as True, T, False and F, so what AsString shows
    // can be entered again.
    case ftBoolean: {
      const std::string trueText = TextBeforeEx(displayValues_, ";", true);
      const std::string falseText = TextAfter(displayValues_, ";");
      if (SameText(trimmed, trueText) || SameText(trimmed, "True") || SameText(trimmed, "T")) SetAsBoolean(true);
      else if (SameText(trimmed, falseText) || SameText(trimmed, "False") || SameText(trimmed, "F")) SetAsBoolean(false);
      else ConversionError("boolean value", text);
      return;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      TDateTime value = 0;
      if (!TryTextToDateTime(trimmed, dataType_, value)) ConversionError("date and time", text);
      SetAsDateTime(value);
      return;
    }
    default: return;
  }
}

// Text and blob fields take the text as given, without trimming or parsing.
void TField::SetAsString(std::string_view text) {
  if (IsTextType(dataType_) || IsBlob()) SetBytes(text);
  else SetFromText(text);
}

// Null reads as 0, so use IsNull to tell the two apart. Text is parsed and throws when it is not
// an integer.
int TField::AsInteger() const {
  const TVariant v = NativeVariant();
  if (v.IsNull()) return 0;
  if (IsTextType(dataType_) || IsBlob()) {
    int value = 0;
    if (!TryStrToInt(v.AsString(), value)) ConversionError("integer value", v.AsString());
    return value;
  }
  return static_cast<int>(v.AsInt64());
}

void TField::SetAsInteger(int value) {
  switch (dataType_) {
    case ftSmallint:
    case ftWord: {
      // The range is checked before narrowing to 16 bits, which would otherwise wrap without
      // notice: 70000 would be stored as 4464.
      const int low = dataType_ == ftSmallint ? -32768 : 0;
      const int high = dataType_ == ftSmallint ? 32767 : 65535;
      if (value < low || value > high)
        throw EDatabaseError(std::to_string(value) + " is not a valid value for field '" + DisplayName() +
                             "'. The allowed range is " + std::to_string(low) + " to " + std::to_string(high));
      const std::uint16_t v = static_cast<std::uint16_t>(value);
      SetData(&v);
      return;
    }
    case ftBoolean: SetAsBoolean(value != 0); return;
    case ftInteger:
    case ftAutoInc: {
      const std::int32_t v = value;
      SetData(&v);
      return;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime: SetAsFloat(value); return;
    default: SetAsString(std::to_string(value)); return;
  }
}

double TField::AsFloat() const {
  const TVariant v = NativeVariant();
  if (v.IsNull()) return 0;
  if (IsTextType(dataType_) || IsBlob()) {
    double value = 0;
    if (!TryStrToFloat(v.AsString(), value)) ConversionError("floating point value", v.AsString());
    return value;
  }
  return v.AsFloat();
}

void TField::SetAsFloat(double value) {
  switch (dataType_) {
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
      // Written as a negated "less than" so that NaN, which fails every such comparison, is
      // refused too. Accepted values are rounded to nearest with halves away from zero: 2.5 gives
      // 3 and -2.5 gives -3.
      if (!(std::fabs(value) < 2147483648.0)) ConversionError("integer value", FloatText(value));
      SetAsInteger(static_cast<int>(std::llround(value)));
      return;
    case ftBoolean: SetAsBoolean(value != 0); return;
    case ftFloat:
    case ftCurrency:
    case ftDateTime: SetData(&value); return;
    case ftBCD: {
      // Scaled by 10000, the limit becomes 9.2e18, just below the 64-bit maximum of about 9.22e18.
      // Digits past the fourth decimal are rounded off: 12.34567 is stored as 123457 and reads
      // back as 12.3457.
      if (!(std::fabs(value) < 9.2e14)) ConversionError("BCD value", FloatText(value));
      const std::int64_t v = std::llrint(value * 10000.0);
      SetData(&v);
      return;
    }
    case ftDate:
    case ftTime: SetAsDateTime(value); return;
    default: SetAsString(FloatText(value)); return;
  }
}

void TField::SetAsCurrency(double value) { SetAsFloat(value); }

TDateTime TField::AsDateTime() const {
  const TVariant v = NativeVariant();
  if (v.IsNull()) return 0;
  if (IsTextType(dataType_) || IsBlob()) {
    TDateTime value = 0;
    // Parsed as a date with time, the widest choice, so text with only a date or only a time is
    // accepted as well.
    if (!TryTextToDateTime(v.AsString(), ftDateTime, value)) ConversionError("date and time", v.AsString());
    return value;
  }
  return v.AsDateTime();
}

// Date fields keep only the day and time fields only the time of day: 1.75 in a time field is
// stored as 64800000 ms, 18:00. The remaining types go to SetAsFloat, which calls back here just
// for date and time fields, so the two cannot loop.
void TField::SetAsDateTime(TDateTime value) {
  switch (dataType_) {
    case ftDate: {
      const std::int32_t day = DateTimeToDayNumber(value);
      SetData(&day);
      return;
    }
    case ftTime: {
      const std::int32_t ms = DateTimeToMilliseconds(value);
      SetData(&ms);
      return;
    }
    case ftDateTime:
    case ftFloat:
    case ftCurrency: SetData(&value); return;
    case ftString:
    case ftMemo:
    case ftFmtMemo: {
      // Same layout as AsString gives for a date-time field, with the time left out at midnight.
      std::string text = RegionalDateText(value);
      if (value != std::trunc(value)) text += " " + RegionalTimeText(value);
      SetAsString(text);
      return;
    }
    default: SetAsFloat(value); return;
  }
}

bool TField::AsBoolean() const {
  const TVariant v = NativeVariant();
  if (v.IsNull()) return false;
  if (IsTextType(dataType_) || IsBlob()) {
    const std::string text = Trim(v.AsString());
    // Field text is matched against fixed words, not the display texts. Blank text is false, and
    // anything unrecognised throws.
    if (SameText(text, "True") || SameText(text, "T") || SameText(text, "Y")) return true;
    if (SameText(text, "False") || SameText(text, "F") || SameText(text, "N") || text.empty()) return false;
    ConversionError("boolean value", text);
  }
  return v.AsBoolean();
}

void TField::SetAsBoolean(bool value) {
  switch (dataType_) {
    case ftBoolean: {
      const std::uint16_t v = value ? 1 : 0;
      SetData(&v);
      return;
    }
    case ftString:
    case ftMemo:
    // Writes words that AsBoolean recognises when it reads the text back.
    case ftFmtMemo: SetAsString(value ? "True" : "False"); return;
    default: SetAsInteger(value ? 1 : 0); return;
  }
}

// Picks the setter by the variant's kind, and that setter then converts to the field's type.
// Unassigned and Null both clear the field.
void TField::SetAsVariant(const TVariant& value) {
  switch (value.kind()) {
    case TVariant::Kind::Unassigned:
    case TVariant::Kind::Null: Clear(); return;
    case TVariant::Kind::Boolean: SetAsBoolean(value.AsBoolean()); return;
    case TVariant::Kind::Integer:
      // Integers beyond 32 bits take the floating point route: 3000000000 fits a float or BCD
      // field, while an integer field refuses it with a conversion error instead of cutting it.
      if (value.AsInt64() < -2147483648LL || value.AsInt64() > 2147483647LL) SetAsFloat(static_cast<double>(value.AsInt64()));
      else SetAsInteger(static_cast<int>(value.AsInt64()));
      return;
    case TVariant::Kind::Float: SetAsFloat(value.AsFloat()); return;
    case TVariant::Kind::DateTime: SetAsDateTime(value.AsDateTime()); return;
    case TVariant::Kind::String: SetAsString(value.AsString()); return;
    case TVariant::Kind::ByteArray: SetBytes(value.Bytes()); return;
    case TVariant::Kind::Array: throw EVariantError("Could not convert variant of type (Array Variant) into type (" + ClassName() + ")");
  }
}

// ---------------------------------------------------------------------------------------------
// Lists

int TFields::IndexOf(const TField* field) const {
  for (std::size_t i = 0; i < list_.size(); ++i)
    if (list_[i] == field) return static_cast<int>(i);
  return -1;
}

// With duplicate names the first field added wins. Returns null when none matches, where
// TDataSet::FieldByName raises an error.
TField* TFields::FindField(std::string_view name) const {
  for (TField* f : list_)
    if (SameText(f->FieldName(), name)) return f;
  return nullptr;
}

void TFields::Add(TField* field) { list_.push_back(field); }

// A field not in the list is ignored. Removing one moves the later fields down, which changes
// their Index.
void TFields::Remove(TField* field) {
  const int i = IndexOf(field);
  if (i >= 0) list_.erase(list_.begin() + i);
}

void TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
  items_.push_back({std::move(name), type, size, required});
  updated_ = true;
}

int TFieldDefs::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

void TIndexDefs::Add(std::string name, std::string fields, TIndexOptions options) {
  items_.push_back({std::move(name), std::move(fields), options});
}

int TIndexDefs::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// The result points into the list itself and is not a copy, so do not keep it across changes to
// the list. Null means no such index.
const TIndexDef* TIndexDefs::Find(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

}  // namespace ravelo
