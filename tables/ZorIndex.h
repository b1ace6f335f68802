#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tables/ZorCommon.h"
#include "tables/ZorFieldList.h"

namespace ravelo {

class TzorCustomMemTable;

enum TzorIndexType { mtitNonSorted, mtitSorted };

// The names of the two indexes a table makes for itself.
inline constexpr const char* kRowOrderIndexName = "__MT__ROWORDER";
inline constexpr const char* kDefaultSortIndexName = "__MT__DEFSORT";

// One ordering of a table's stored rows: pointers to the store's rows, in key order for a field
// list or in store order for the row-order index. The index does not own the rows.
class TzorIndex {
 public:
  TzorIndex(std::string name, TzorCustomMemTable* table, std::string fieldNames, TzorMemTableCompareOptions options,
            TzorIndexType type, bool internal);
  ~TzorIndex();
  TzorIndex(const TzorIndex&) = delete;
  TzorIndex& operator=(const TzorIndex&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& IndexFields() const { return indexFields_; }
  TzorCustomMemTable* DataSet() const { return table_; }
  TzorFieldList& IndexFieldList() { return fieldList_; }
  std::vector<TzorRecord*>& References() { return references_; }
  int Count() const { return static_cast<int>(references_.size()); }
  TzorMemTableCompareOptions IndexOptions() const { return options_; }
  TzorIndexType IndexType() const { return type_; }
  bool IsOrdered() const { return isOrdered_; }
  void SetIsOrdered(bool value) { isOrdered_ = value; }
  bool IsRowOrder() const { return isRowOrder_; }
  void SetIsRowOrder(bool value) { isRowOrder_ = value; }
  bool IsInternal() const { return isInternal_; }
  bool IsFiltered() const { return isFiltered_; }
  void SetIsFiltered(bool value) { isFiltered_ = value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);

  void Clear();
  // Whether the row belongs to the index (filtered indexes and the table's OnFilterIndex).
  bool Filter(TzorRecord* row);
  // The store's comparison over all fields of the list; with sortCompare, ties are broken by
  // the rows' RecordNo and RecordID.
  int CompareRecords(TzorFieldList& list, TzorRecord* key, TzorRecord* row, bool sortCompare, bool partial);
  void LoadAll();
  void FastQuickSort(int first, int last);
  void QuickSort(int first, int last);
  void ReSort();
  void Rebuild();

  // Searches a key; returns the last comparison's result. list null: the index's own fields.
  int Search(TzorFieldList* list, TzorRecord* key, bool nearest, bool respectFilter, int& position, bool& found);
  int BinarySearch(TzorFieldList& list, int low, int high, TzorRecord* key, bool firstMatch, bool nearest,
                   bool respectFilter, int& position, bool& found);
  int SequentialSearch(TzorFieldList& list, int first, int last, TzorRecord* key, bool nearest, bool respectFilter,
                       int& position, bool& found);
  void SearchRecord(TzorRecord* row, int& position, bool respectFilter);
  void SearchRecordID(int recordID, int& position);
  bool BinarySearchRecordID(int recordID, int& position);
  void SequentialSearchRecordID(int recordID, int& position);
  int FindRecordNumber(TzorRecord* row) const;

 private:
  bool Greater(TzorRecord* a, TzorRecord* b);
  bool Less(TzorRecord* a, TzorRecord* b);
  void InsertionSort(int first, int last);
  void QuickSortPass(int first, int last);

  std::string name_;
  std::string indexFields_;
  TzorCustomMemTable* table_;
  TzorFieldList fieldList_;
  std::vector<TzorRecord*> references_;
  TzorMemTableCompareOptions options_;
  TzorIndexType type_;
  bool isOrdered_ = false;
  bool isRowOrder_ = false;
  bool isInternal_;
  bool isFiltered_ = false;
  bool enabled_ = true;
};

// A table's set of indexes: the row-order index, the indexes of its definitions, filtered
// indexes and the default sort index. It owns them.
class TzorIndexes {
 public:
  explicit TzorIndexes(TzorCustomMemTable* table) : table_(table) {}
  ~TzorIndexes();

  int Count() const { return static_cast<int>(list_.size()); }
  TzorIndex* GetIndex(int i) const;
  TzorIndex* Get(std::string_view name) const;
  TzorIndex* GetByFieldNames(std::string_view names) const;
  TzorIndex* RowOrderIndex() const { return rowOrder_; }
  void SetRowOrderIndex(TzorIndex* index) { rowOrder_ = index; }
  void AddIndex(std::unique_ptr<TzorIndex> index);
  TzorIndex* Add(const TIndexDef& definition);
  // Takes the index out of the set (the row-order index stays).
  std::unique_ptr<TzorIndex> DeleteIndex(TzorIndex* index);
  void Delete(std::string_view name);
  void Clear();
  void Empty(std::string_view name);
  void EmptyAll();
  void ReBuild(std::string_view name);
  void ReBuildAll();
  void MarkAllDirty();
  int Search(TzorFieldList& list, TzorRecord* key, bool nearest, bool respectFilter, int& position, bool& found);
  void CheckRecordUniqueness(TzorRecord* newValues, TzorRecord* storedRow);
  void ReflectToIndexes(TzorIndexUpdateHow how, TzorRecord* oldRow, TzorRecord* newRow, int position);

 private:
  TzorCustomMemTable* table_;
  std::vector<std::unique_ptr<TzorIndex>> list_;
  TzorIndex* rowOrder_ = nullptr;
};

}  // namespace ravelo
