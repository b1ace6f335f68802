#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tables/Filer.h"
#include "tables/ZorStreamFormat.h"

namespace ravelo {

// The table file format ("Screens.dat", "Extra.dat"): signature "TPF0", format version 251, the
// field definitions, the index definitions and the records, as tagged values.
//
// Reading never trusts the image: the whole image is read once without touching the table
// (types, lengths, sizes, statuses, at most 256 fields), and only an image that reads cleanly
// is applied, so a load that fails leaves the table as it was.
class TzorCustomBinaryStreamFormat : public TzorCustomStreamFormat {
 public:
  // The version this writer writes.
  static constexpr int kFormatVersion = 251;

  explicit TzorCustomBinaryStreamFormat(TComponent* owner = nullptr);
  ~TzorCustomBinaryStreamFormat() override;

  std::string GetVersion() const override { return "3.00"; }
  int BufferSize() const { return bufferSize_; }
  // Values below 16384 store 16384.
  void SetBufferSize(int size) { bufferSize_ = size < 16384 ? 16384 : size; }
  int FileVersion() const { return fileVersion_; }
  bool IndexDefsLoaded() const { return indexDefsLoaded_; }

  void BeforeSave(TzorCustomMemTable* table) override;
  void SaveDef(TzorCustomMemTable* table) override;
  void SaveData(TzorCustomMemTable* table) override;
  void AfterSave(TzorCustomMemTable* table) override;
  void BeforeLoad(TzorCustomMemTable* table) override;
  void LoadDef(TzorCustomMemTable* table) override;
  void LoadData(TzorCustomMemTable* table) override;
  void Load(TzorCustomMemTable* table) override;
  void AfterLoad(TzorCustomMemTable* table) override;

 private:
  struct FieldInfo {
    std::string name, label;
    TFieldType type;
    TFieldKind kind;
    int size;
  };
  // A key value kept for a unique-index check.
  struct KeyValue {
    bool null = true;
    unsigned char fixed[8] = {};
    std::string text;
  };
  struct UniqueKeys {
    std::vector<int> positions;  // into the fields
    std::vector<int> options;
    std::vector<std::vector<KeyValue>> rows;
  };
  // What the table holds once an image is applied, found by reading the image without applying it.
  struct Plan {
    std::vector<FieldInfo> fields;
    std::vector<TFieldType> types;  // the types the records' values are read as
    std::vector<TIndexDef> indexDefs;
    bool replacesRows = false;
    std::vector<UniqueKeys> unique;
    std::int64_t records = 0;
  };
  // Reads the definition lists; with apply (and sfLoadDef) they replace the table's.
  void ReadDefinitions(TzorCustomMemTable* table, bool apply, Plan& plan);
  void ReadDefinitionLists(TzorCustomMemTable* table, bool apply, Plan& plan, bool& seen, bool& indexesSeen);
  void PlanIndexes(TzorCustomMemTable* table, Plan& plan);
  void CheckUniqueKeys(TzorCustomMemTable* table, Plan& plan);
  // Reads the record list; with apply the records go into the table. Returns how many were read.
  std::int64_t ReadRecords(TzorCustomMemTable* table, bool apply, Plan& plan);
  void WriteValue(TzorCustomMemTable* table, TzorRecord* record, TField* field);

  std::unique_ptr<TWriter> writer_;
  std::unique_ptr<TReader> reader_;
  int bufferSize_ = 16384;
  int fileVersion_ = 0;
  bool indexDefsLoaded_ = false;
  std::int64_t streamSize_ = 0;
  int loadProgressCounter_ = 0;
  Plan plan_;
};

// The published form of the format.
class TzorBinaryStreamFormat : public TzorCustomBinaryStreamFormat {
 public:
  using TzorCustomBinaryStreamFormat::TzorCustomBinaryStreamFormat;
};

// The names the file gives the field types (position = type number) and kinds.
const char* FieldTypeName(TFieldType type);
const char* FieldKindName(TFieldKind kind);

}  // namespace ravelo
