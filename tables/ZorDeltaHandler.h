#pragma once

#include <string>
#include <string_view>

#include "tables/Component.h"
#include "tables/Variant.h"

namespace ravelo {

class TzorCustomMemTable;
class TField;
struct TzorRecord;

// Walks the rows of a versioned table and reports, per row, whether it was inserted, modified,
// deleted or left unchanged since the last check point, with access to the row's current and
// oldest values. Subclasses turn the reports into changes elsewhere.
class TzorCustomDeltaHandler : public TComponent {
 public:
  explicit TzorCustomDeltaHandler(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TzorCustomDeltaHandler() override;

  TzorCustomMemTable* Table() const { return table_; }
  // Set by the table's DeltaHandler property.
  void SetTable(TzorCustomMemTable* table) { table_ = table; }

  virtual void Resolve();

  int FieldCount() const;
  TField* Fields(int i) const;
  std::string FieldNames(int i) const;
  TVariant Values(int i);
  TVariant OrigValues(int i);
  TVariant ValuesByName(std::string_view name);
  TVariant OrigValuesByName(std::string_view name);
  int RecordNo() const;
  int UniqueRecordID() const;

 protected:
  virtual void InsertRecord() {}
  virtual void DeleteRecord() {}
  virtual void ModifyRecord() {}
  virtual void UnmodifiedRecord() {}

 private:
  void CheckTable() const;
  TVariant ValueOf(TField* field, TzorRecord* record);

  TzorCustomMemTable* table_ = nullptr;
  TzorRecord* current_ = nullptr;
  TzorRecord* old_ = nullptr;
};

}  // namespace ravelo
