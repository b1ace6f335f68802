#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tables/Fields.h"
#include "tables/ZorCommon.h"

namespace ravelo {

// Per-field compare options, the bits of a field's option integer in a field list and of an
// index's options.
using TzorMemTableCompareOptions = unsigned;
constexpr TzorMemTableCompareOptions mtcoDescending = 1;
constexpr TzorMemTableCompareOptions mtcoCaseInsensitive = 2;
constexpr TzorMemTableCompareOptions mtcoPartialKey = 4;
constexpr TzorMemTableCompareOptions mtcoIgnoreNullKey = 8;
constexpr TzorMemTableCompareOptions mtcoIgnoreLocale = 16;
constexpr TzorMemTableCompareOptions mtcoUnique = 32;
constexpr TzorMemTableCompareOptions mtcoNonMaintained = 64;

TzorMemTableCompareOptions IndexOptions2CompareOptions(TIndexOptions options);
TIndexOptions CompareOptions2IndexOptions(TzorMemTableCompareOptions options);

// The types an index or a key may be built on.
bool IsIndexableType(TFieldType type);

// The fields an ordering or a search compares, each with its option bits. The list does not
// own its fields.
class TzorFieldList {
 public:
  virtual ~TzorFieldList() = default;
  int Add(TField* field, int options);
  TField* Get(int i) const { return fields_.at(static_cast<std::size_t>(i)); }
  int GetVal(int i) const { return options_.at(static_cast<std::size_t>(i)); }
  void Put(int i, TField* field) { fields_.at(static_cast<std::size_t>(i)) = field; }
  void PutVal(int i, int options) { options_.at(static_cast<std::size_t>(i)) = options; }
  int GetCount() const { return static_cast<int>(fields_.size()); }
  virtual void Clear();
  int IndexOf(const TField* field) const;
  void AssignTo(TzorFieldList& destination) const;

 private:
  std::vector<TField*> fields_;
  std::vector<int> options_;
};

// One part of a field-list text: a field name and the option letters behind a ":" (C case
// insensitive, D descending, N ignore null key, P partial key, L ignore locale).
struct TzorFieldListPart {
  std::string name;
  int options = 0;
};
// The parts of a text of ";"-separated parts; blank parts are left out.
std::vector<TzorFieldListPart> ParseFieldListText(std::string_view text);

// Compares two values of one field type: negative when key sorts before row. fullCompare turns
// false when a partial text key matched only the start of the row's text.
int CompareFields(const TzorFieldValue& key, const TzorFieldValue& row, TFieldType type, TzorCommon& store,
                  int options, bool& fullCompare);

}  // namespace ravelo
