/*
 * Builds variants of the special kinds, converts them to plain types and compares them. The kind
 * selects which member holds the value: int_ for booleans and integers, float_ for floats and
 * dates, text_ for strings and byte arrays, items_ for arrays. The scalar conversions turn an
 * unassigned variant into an empty value, but raise an error for Null and both array kinds.
 */
#include "tables/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/Support/Supportstring.h"

namespace ravelo {

TVariant TVariant::Null() {
  TVariant v;
  v.kind_ = Kind::Null;
  return v;
}

TVariant TVariant::FromDateTime(TDateTime value) {
  TVariant v(value);
  v.kind_ = Kind::DateTime;
  return v;
}

TVariant TVariant::FromBytes(std::string bytes) {
  TVariant v;
  v.kind_ = Kind::ByteArray;
  v.text_ = std::move(bytes);
  return v;
}

// The items are one flat list. dimCount is stored as given, without a check against them, and
// takes part in comparison.
TVariant TVariant::Array(std::vector<TVariant> items, int dimCount) {
  TVariant v;
  v.kind_ = Kind::Array;
  v.items_ = std::move(items);
  v.dims_ = dimCount;
  return v;
}

TVariant TVariant::Item(int i) const {
  if (i < 0 || i >= Count()) throw EVariantError("Variant or safe array index out of bounds");
  // Going through unsigned char keeps bytes in 0 to 255; a byte FF gives 255 rather than -1.
  if (kind_ == Kind::ByteArray) return TVariant(static_cast<int>(static_cast<unsigned char>(text_[i])));
  return items_[static_cast<std::size_t>(i)];
}

const char* TVariant::KindName() const {
  switch (kind_) {
    case Kind::Unassigned: return "Empty";
    case Kind::Null: return "Null";
    case Kind::Boolean: return "Boolean";
    case Kind::Integer: return "Int64";
    case Kind::Float: return "Double";
    case Kind::DateTime: return "Date";
    case Kind::String: return "String";
    case Kind::ByteArray: return "Array Byte";
    case Kind::Array: return "Array Variant";
  }
  return "Unknown";
}

// Always throws, which is why the conversion branches that end in it return nothing.
void TVariant::CannotConvert(const char* to) const {
  throw EVariantError(std::string("Could not convert variant of type (") + KindName() + ") into type (" + to + ")");
}

std::string TVariant::AsString() const {
  switch (kind_) {
    case Kind::Unassigned: return "";
    case Kind::Boolean: return int_ ? "True" : "False";
    case Kind::Integer: return std::to_string(int_);
    case Kind::Float:
    case Kind::DateTime: {
      char buf[40];
      // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3. A date comes out
      // as its number, not as date text.
      std::snprintf(buf, sizeof buf, "%.15g", float_);
      return buf;
    }
    case Kind::String: return text_;
    default: CannotConvert("String");
  }
}

std::int64_t TVariant::AsInt64() const {
  switch (kind_) {
    case Kind::Unassigned: return 0;
    case Kind::Boolean:
    case Kind::Integer: return int_;
    case Kind::Float:
    case Kind::DateTime:
      // Written as a negated test so that NaN fails too. The bound sits just under 2^63, about
      // 9.22e18, where llrint would leave the 64-bit range.
      if (!(std::fabs(float_) < 9.2e18)) CannotConvert("Int64");
      // Rounds by the current mode, by default to nearest with ties to even: 2.5 gives 2 and 3.5
      // gives 4.
      return std::llrint(float_);
    case Kind::String: {
      const std::string t = Trim(text_);
      std::int64_t value = 0;
      const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
      // The whole trimmed text must be one integer in range, so "12x" and "1.5" are refused.
      if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return value;
      CannotConvert("Int64");
    }
    default: CannotConvert("Int64");
  }
}

double TVariant::AsFloat() const {
  switch (kind_) {
    case Kind::Unassigned: return 0;
    case Kind::Boolean:
    case Kind::Integer: return static_cast<double>(int_);
    case Kind::Float:
    case Kind::DateTime: return float_;
    case Kind::String: {
      double value = 0;
      if (TryStrToFloat(text_, value)) return value;
      CannotConvert("Double");
    }
    default: CannotConvert("Double");
  }
}

bool TVariant::AsBoolean() const {
  switch (kind_) {
    case Kind::Unassigned: return false;
    case Kind::Boolean:
    case Kind::Integer: return int_ != 0;
    case Kind::Float:
    case Kind::DateTime: return float_ != 0;
    case Kind::String:
      if (SameText(Trim(text_), "True")) return true;
      if (SameText(Trim(text_), "False")) return false;
      // Other texts must be whole numbers: "0" is false and "7" true, while "yes" raises the error
      // naming Int64.
      return AsInt64() != 0;
    default: CannotConvert("Boolean");
  }
}

bool TVariant::operator==(const TVariant& other) const {
  // No conversion takes place, so Integer 1 differs from Float 1.0. Two Nulls are equal, and a NaN
  // is unequal even to itself.
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Unassigned:
    case Kind::Null: return true;
    case Kind::Boolean:
    case Kind::Integer: return int_ == other.int_;
    case Kind::Float:
    case Kind::DateTime: return float_ == other.float_;
    case Kind::String:
    case Kind::ByteArray: return text_ == other.text_;
    case Kind::Array: return dims_ == other.dims_ && items_ == other.items_;
  }
  return false;
}

}  // namespace ravelo
