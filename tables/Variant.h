#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/Exception.h"

namespace ravelo {

// Raised when a variant cannot be read as the type asked for.
class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

// A loosely typed value as the data-set interface passes key values, field values and whole
// tables around: unassigned, null, a scalar, a text, a byte array or an array of variants.
class TVariant {
 public:
  enum class Kind { Unassigned, Null, Boolean, Integer, Float, DateTime, String, ByteArray, Array };

  TVariant() = default;
  TVariant(bool value) : kind_(Kind::Boolean), int_(value ? 1 : 0) {}
  TVariant(int value) : kind_(Kind::Integer), int_(value) {}
  TVariant(std::int64_t value) : kind_(Kind::Integer), int_(value) {}
  TVariant(double value) : kind_(Kind::Float), float_(value) {}
  TVariant(const char* text) : kind_(Kind::String), text_(text) {}
  TVariant(std::string text) : kind_(Kind::String), text_(std::move(text)) {}

  static TVariant Null();
  static TVariant FromDateTime(TDateTime value);
  static TVariant FromBytes(std::string bytes);
  // dimCount is only carried along, so that callers can refuse arrays of more than one dimension.
  static TVariant Array(std::vector<TVariant> items, int dimCount = 1);

  Kind kind() const { return kind_; }
  bool IsEmpty() const { return kind_ == Kind::Unassigned; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
  bool IsArray() const { return kind_ == Kind::Array || kind_ == Kind::ByteArray; }
  int DimCount() const { return IsArray() ? dims_ : 0; }
  int Count() const { return static_cast<int>(kind_ == Kind::Array ? items_.size() : text_.size()); }
  // Array element i; for a byte array, the byte as an integer.
  TVariant Item(int i) const;
  const std::vector<TVariant>& Items() const { return items_; }
  const std::string& Bytes() const { return text_; }

  std::string AsString() const;
  std::int64_t AsInt64() const;
  int AsInteger() const { return static_cast<int>(AsInt64()); }
  double AsFloat() const;
  TDateTime AsDateTime() const { return AsFloat(); }
  bool AsBoolean() const;

  bool operator==(const TVariant& other) const;

 private:
  [[noreturn]] void CannotConvert(const char* to) const;
  const char* KindName() const;

  Kind kind_ = Kind::Unassigned;
  std::int64_t int_ = 0;
  double float_ = 0;
  std::string text_;
  std::vector<TVariant> items_;
  int dims_ = 1;
};

}  // namespace ravelo
