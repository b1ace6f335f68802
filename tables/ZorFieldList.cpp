/*
 * Compares records field by field. A field list names the fields and carries option bits for each;
 * _InternalCompareRecords walks it, takes both values from the store and lets CompareFields or the
 * table's OnCompareFields handler decide on each pair. The other functions maintain such lists,
 * parse their text form and translate between index options and compare options.
 */
#include "tables/ZorFieldList.h"

#include <algorithm>
#include <cstring>

#include "tables/Zormemtable.h"
#include "foundation/Support/Supportstring.h"

namespace ravelo {

namespace {

// A value starts one byte behind its slot and may be unaligned, so it is copied out rather than
// read through a cast pointer.
template <typename T>
T Read(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Comparing instead of subtracting keeps operands that lie far apart from overflowing.
template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Ordinal comparison, the byte difference at the first difference (or the length difference).
int OrdinalCompare(std::string_view a, std::string_view b, bool caseInsensitive) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The unsigned cast makes bytes above 127 sort after ASCII; the case folding below covers A to
    // Z alone.
    int ca = static_cast<unsigned char>(a[i]);
    int cb = static_cast<unsigned char>(b[i]);
    if (caseInsensitive) {
      if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
      if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    }
    if (ca != cb) return ca - cb;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

}  // namespace

namespace {
// The index options that have a compare option of their own.
constexpr struct {
  // One table serves both directions, and bits without a pair here are dropped by the translation.
  TIndexOptions index;
  TzorMemTableCompareOptions compare;
} kOptionPairs[] = {{ixUnique, mtcoUnique}, {ixDescending, mtcoDescending}, {ixCaseInsensitive, mtcoCaseInsensitive}};
}  // namespace

TzorMemTableCompareOptions IndexOptions2CompareOptions(TIndexOptions options) {
  TzorMemTableCompareOptions result = 0;
  for (const auto& pair : kOptionPairs)
    if (options & pair.index) result |= pair.compare;
  return result;
}

TIndexOptions CompareOptions2IndexOptions(TzorMemTableCompareOptions options) {
  TIndexOptions result = 0;
  for (const auto& pair : kOptionPairs)
    if (options & pair.compare) result |= pair.index;
  return result;
}

// The text "Name:CD; ;City" gives Name with options 3 (2 for C plus 1 for D) and City with 0.
// Unknown letters are ignored.
std::vector<TzorFieldListPart> ParseFieldListText(std::string_view text) {
  std::vector<TzorFieldListPart> parts;
  for (const std::string& rawPart : SplitText(text, ';').Texts()) {
    const std::string part = Trim(rawPart);
    if (part.empty()) continue;
    const std::size_t colon = part.find(':');
    // Without a colon, find returns npos and substr takes the whole part as the name.
    TzorFieldListPart entry{Trim(part.substr(0, colon)), 0};
    if (colon != std::string::npos)
      for (char c : part.substr(colon + 1)) switch (c) {
          case 'C': case 'c': entry.options |= mtcoCaseInsensitive; break;
          case 'D': case 'd': entry.options |= mtcoDescending; break;
          case 'N': case 'n': entry.options |= mtcoIgnoreNullKey; break;
          case 'P': case 'p': entry.options |= mtcoPartialKey; break;
          case 'L': case 'l': entry.options |= mtcoIgnoreLocale; break;
          default: break;
        }
    parts.push_back(std::move(entry));
  }
  return parts;
}

bool IsIndexableType(TFieldType type) {
  // CompareFields has a case for each of these types. A type added here without one there would
  // compare as equal for all its values.
  switch (type) {
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftAutoInc: return true;
    default: return false;
  }
}

int TzorFieldList::Add(TField* field, int options) {
  fields_.push_back(field);
  options_.push_back(options);
  return GetCount() - 1;
}

void TzorFieldList::Clear() {
  fields_.clear();
  options_.clear();
}

int TzorFieldList::IndexOf(const TField* field) const {
  const auto it = std::find(fields_.begin(), fields_.end(), field);
  return it == fields_.end() ? -1 : static_cast<int>(it - fields_.begin());
}

void TzorFieldList::AssignTo(TzorFieldList& destination) const {
  destination.Clear();
  for (std::size_t i = 0; i < fields_.size(); ++i) destination.Add(fields_[i], options_[i]);
}

int CompareFields(const TzorFieldValue& key, const TzorFieldValue& row, TFieldType type, TzorCommon& store, int options,
                  bool& fullCompare) {
  int result = 0;
  switch (type) {
    case ftString: {
      std::string_view rowText = row.text;
      if (options & mtcoPartialKey) {
        // Key "Ab" against row "Abel" compares "Ab" with "Ab": the result is 0 and fullCompare
        // becomes false. Nothing else in this function writes fullCompare, so the caller must set
        // it to true beforehand.
        fullCompare = key.text.size() == rowText.size();
        rowText = rowText.substr(0, std::min(key.text.size(), rowText.size()));
      }
      if (options & mtcoIgnoreLocale) result = OrdinalCompare(key.text, rowText, options & mtcoCaseInsensitive);
      else result = store.CompareText(key.text, rowText, options & mtcoCaseInsensitive);
      break;
    }
    case ftSmallint: result = Sign(Read<std::int16_t>(key.fixed), Read<std::int16_t>(row.fixed)); break;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: result = Sign(Read<std::int32_t>(key.fixed), Read<std::int32_t>(row.fixed)); break;
    case ftWord: result = Sign(Read<std::uint16_t>(key.fixed), Read<std::uint16_t>(row.fixed)); break;
    // Any non-zero value is true, so two different non-zero values are equal.
    case ftBoolean: result = Sign(Read<std::uint16_t>(key.fixed) != 0, Read<std::uint16_t>(row.fixed) != 0); break;
    case ftFloat:
    case ftCurrency:
    case ftDateTime: result = Sign(Read<double>(key.fixed), Read<double>(row.fixed)); break;
    case ftBCD: result = Sign(Read<std::int64_t>(key.fixed), Read<std::int64_t>(row.fixed)); break;
    default: result = 0; break;
  }
  return (options & mtcoDescending) ? -result : result;
}

int TzorCommon::_InternalCompareRecords(TzorFieldList& fields, int maxFields, TzorRecord* key, TzorRecord* row,
                                        bool ignoreNulls, bool partial, TzorCompareHow how) {
  if (!key || !row) return 0;
  int n = fields.GetCount();
  // A maxFields of zero or less compares the whole list.
  if (maxFields > 0 && maxFields < n) n = maxFields;
  bool fullCompare = true;
  int result = 0;
  TzorCustomMemTable* table = owner_;
  for (int i = 0; i < n; ++i) {
    TField* field = fields.Get(i);
    int options = fields.GetVal(i);
    // Only chBreakNE follows the sort direction of a field; the other modes test the plain order
    // of the values.
    if (how != chBreakNE) options &= ~static_cast<int>(mtcoDescending);
    if (partial) options |= mtcoPartialKey;
    const std::uint8_t* keySlot = GetFieldPointer(key, field);
    const std::uint8_t* rowSlot = GetFieldPointer(row, field);
    const bool keyHas = keySlot && keySlot[0];
    const bool rowHas = rowSlot && rowSlot[0];
    // A skipped null key field acts as a wildcard. A key made up of nothing but such fields gives
    // 0 for every row.
    if (!keyHas && (ignoreNulls || (options & mtcoIgnoreNullKey))) continue;
    if (keyHas && rowHas) {
      TzorFieldValue keyValue = FieldValue(key, field);
      TzorFieldValue rowValue = FieldValue(row, field);
      // Declared outside the branch because the text views point into these strings until the
      // comparison is done.
      std::string keyPlain, rowPlain;
      const int no = field->FieldNo();
      if (no >= 1 && no <= fieldCount_ && (fieldFlags_[no] & kFieldCompressed) && slotKinds_[no] == TzorSlotKind::Block &&
          table->OnDecompressField) {
        table->OnDecompressField(table, field, keyValue.text, keyPlain);
        table->OnDecompressField(table, field, rowValue.text, rowPlain);
        keyValue.text = keyPlain;
        rowValue.text = rowPlain;
      }
      // A handler replaces CompareFields altogether, so it has to apply the option bits itself,
      // including descending.
      if (table->OnCompareFields) {
        result = 0;
        table->OnCompareFields(table, keyValue, rowValue, field->DataType(), options, fullCompare, result);
      } else {
        result = CompareFields(keyValue, rowValue, field->DataType(), *this, options, fullCompare);
      }
    } else if (keyHas) {
      // A null sorts before a value. The result is not negated for descending fields, so nulls
      // come first there too.
      result = 1;
    } else if (rowHas) {
      result = -1;
    } else {
      result = 0;
    }
    switch (how) {
      case chBreakNE:
        // A text that matched only as a prefix ends the comparison with 0, and the fields behind
        // it no longer count.
        if (result != 0 || !fullCompare) return result;
        break;
      case chBreakLT:
        if (result < 0) return result;
        break;
      case chBreakGT:
        if (result > 0) return result;
        break;
      case chBreakLTE:
        if (result <= 0) return result;
        break;
      case chBreakGTE:
        if (result >= 0) return result;
        break;
    }
  }
  // No field met the break condition, so the result of the last compared field is returned.
  return result;
}

}  // namespace ravelo
