#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tables/Fields.h"
#include "tables/ZorRecordBlocks.h"

namespace ravelo {

class TzorCustomMemTable;
class TzorFieldList;
class TzorCollation;

// The table engine's errors (a data-set error with fixed English texts).
class EMemTableError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// "Out of range (%d)".
class ERangeError : public Exception {
 public:
  using Exception::Exception;
};

enum TUpdateStatus : std::uint8_t { usUnmodified, usModified, usInserted, usDeleted };
enum TzorPerformance { mtpfFast, mtpfBalanced, mtpfSmall };
enum TzorVersioningMode { mtvm1SinceCheckPoint, mtvmAllSinceCheckPoint };
enum TzorIndexUpdateHow { mtiuhInsert, mtiuhEdit, mtiuhDelete };
enum TzorCompareHow { chBreakNE, chBreakLT, chBreakGT, chBreakLTE, chBreakGTE };

// At most this many fields per table.
constexpr int kMaxFields = 256;

// One stored row, one of its old versions, or a row buffer of a cursor: this header, followed
// in the same allocation by the data area and, for rows made from a finished row, by the row's
// text area.
//
// The data area holds per data field, in field-definition order, a slot: one state byte
// (0 = null, non-zero = a value, the engine writes 2) and then
//   - fixed-size values (FixedValueSize bytes);
//   - for String, Bytes and VarBytes values, the offset and length (uint32 each) of the bytes
//     in the row's text area, so that a row takes only the room its texts need;
//   - for blobs (and, outside mtpfFast, String/Bytes/VarBytes fields longer than 12), the
//     pointer to a block of its own: uint32 size, then the bytes. A row buffer fetched from a
//     stored row has no blocks (state byte set, pointer null): its values are those of the
//     stored row with the same RecordID and UniqueRecordID.
// Behind the data slots comes the calculated area (slots of calculated and lookup fields).
struct TzorRecord {
  std::int32_t RecordNo;
  std::int32_t RecordID;
  std::int32_t UniqueRecordID;
  std::int32_t TransactionLevel;
  std::int32_t Tag;
  std::uint8_t Flag;          // bit 0: the record belongs to the store and owns its versions
  std::uint8_t UpdateStatus;  // TUpdateStatus
  std::uint8_t BookmarkFlag;  // row buffers: TBookmarkFlag
  std::uint8_t TextInline;    // 1: Text lies inside this allocation
  std::uint8_t InBlock;       // 1: the allocation lies in a block of TzorRecordBlocks
  TzorRecord* PrevRecordVersion;
  std::uint8_t* Text;
  std::uint32_t TextSize;
  std::uint32_t TextCapacity;

  std::uint8_t* Data() { return reinterpret_cast<std::uint8_t*>(this + 1); }
  const std::uint8_t* Data() const { return reinterpret_cast<const std::uint8_t*>(this + 1); }
};

enum class TzorSlotKind : std::uint8_t { Fixed, Text, Block };

// A field value as the comparisons see it: the fixed value's bytes or the text bytes.
struct TzorFieldValue {
  const std::uint8_t* fixed = nullptr;
  std::string_view text;
};

// Per field number: flag bits.
constexpr std::uint8_t kFieldVarLength = 1;
constexpr std::uint8_t kFieldCompressed = 2;
constexpr std::uint8_t kFieldModified = 4;

// Var-length blocks: uint32 size, then the bytes.
std::uint8_t* AllocVarLength(std::uint32_t size);
std::uint8_t* VarLengthFromBuffer(const void* buffer, std::uint32_t size);
std::uint8_t* DuplicateVarLength(const std::uint8_t* block);
std::uint8_t* VarLengthData(std::uint8_t* block);
std::uint32_t VarLengthSize(const std::uint8_t* block);
void FreeVarLength(std::uint8_t* block);

// The record store of one table and the tables attached to it: the rows, their layout, record
// identities, old versions, transactions, and the lock that guards all of it.
class TzorCommon {
 public:
  explicit TzorCommon(TzorCustomMemTable* owner);
  ~TzorCommon();
  TzorCommon(const TzorCommon&) = delete;
  TzorCommon& operator=(const TzorCommon&) = delete;

  void Lock();
  void Unlock();
  // Holds the store's lock for a scope.
  class Guard {
   public:
    explicit Guard(TzorCommon& store) : store_(store) { store_.Lock(); }
    ~Guard() { store_.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    TzorCommon& store_;
  };

  // For a scope, the records the store makes come out of large blocks (a load of many rows).
  class BulkRecords {
   public:
    explicit BulkRecords(TzorCommon& store) : store_(store) { store_.blocks_ = std::make_unique<TzorRecordBlocks>(); }
    ~BulkRecords() { store_.blocks_.reset(); }
    BulkRecords(const BulkRecords&) = delete;
    BulkRecords& operator=(const BulkRecords&) = delete;

   private:
    TzorCommon& store_;
  };

  TzorCustomMemTable* OwnerTable() const { return owner_; }

  // Layout.
  void LayoutRecord();
  int GetFieldSize(TFieldType type, int size) const;
  bool GetFieldIsVarLength(TFieldType type, int size) const;
  std::uint8_t* GetFieldPointer(TzorRecord* record, const TField* field) const;
  TzorSlotKind SlotKindOf(const TField* field) const;
  // Bytes of a data field's slot behind its state byte.
  int FieldCount() const { return fieldCount_; }
  int FieldOffset(int fieldNo) const { return fieldOffsets_[fieldNo]; }
  std::uint8_t FieldFlags(int fieldNo) const { return fieldFlags_[fieldNo]; }
  TzorSlotKind FieldSlotKind(int fieldNo) const { return slotKinds_[fieldNo]; }
  int FixedRecordSize() const { return fixedRecordSize_; }
  int DataRecordSize() const { return dataRecordSize_; }
  int TotalRecordSize() const { return totalRecordSize_; }
  int StartCalculated() const { return startCalculated_; }
  int CalcRecordSize() const { return calcRecordSize_; }
  int StartVarLength() const { return startVarLength_; }
  int VarLengthCount() const { return varLengthCount_; }

  // Records.
  TzorRecord* _InternalAllocRecord(std::uint32_t textCapacity = 0);
  void _InternalClearRecord(TzorRecord* record);
  void _InternalFreeRecordVarLengths(TzorRecord* record);
  void _InternalFreeRecord(TzorRecord* record, bool freeVarLengths, bool freeVersions);
  void _InternalMoveRecord(const TzorRecord* source, TzorRecord* destination);
  void _InternalCopyVarLength(const TzorRecord* source, TzorRecord* destination, int fieldNo);
  void _InternalCopyVarLengths(const TzorRecord* source, TzorRecord* destination);
  TzorRecord* _InternalCopyRecord(const TzorRecord* record, bool withVarLengths);
  void _InternalTransferRecord(TzorRecord* source, TzorRecord* destination);
  void AppendRecord(TzorRecord* record);
  void _InternalAppendRecord(TzorRecord* record);
  void DeleteRecord(TzorRecord* record);
  void _InternalDeleteRecord(TzorRecord* record);
  void PackRecords();
  void _InternalPackRecords();
  void _InternalEmpty();
  int RecordCount();
  int DeletedRecordCount();
  int GetDeletedRecordsCount() const { return static_cast<int>(freeSlots_.size()); }
  // The stored row in a slot (null for an empty slot or a number outside the list).
  TzorRecord* Slot(int recordID) const;
  const std::vector<TzorRecord*>& RecordList() const { return recordList_; }
  // The stored row that a row buffer shows: same RecordID and UniqueRecordID, or null.
  TzorRecord* StoredRowOf(const TzorRecord* buffer) const;
  int NextRecordID() const { return nextRecordID_; }
  int NextUniqueRecordID() const { return nextUniqueRecordID_; }
  // Places a loaded record at the end of the list without reusing freed slots.
  void AppendLoadedRecord(TzorRecord* record);
  std::int32_t DataID() const { return dataID_; }
  std::int32_t GetUniqueDataID() const;
  void SetCapacity(int capacity);
  int GetCapacity();
  int DeletedCount() const { return deletedCount_; }
  void SetDeletedCount(int value) { deletedCount_ = value; }

  // Values inside a record (the caller holds the lock).
  bool FieldHasValue(TzorRecord* record, const TField* field) const;
  // The value of a field; for a block field of a row buffer without its block, the stored
  // row's block. Raises "Invalid record " when there is none to take it from.
  TzorFieldValue FieldValue(TzorRecord* record, const TField* field) const;
  std::string_view TextOf(const TzorRecord* record, const std::uint8_t* slot) const;
  void SetText(TzorRecord* record, std::uint8_t* slot, std::string_view bytes);
  void SetNull(TzorRecord* record, std::uint8_t* slot, TzorSlotKind kind);
  // The block of a block slot, following a row buffer to its stored row; null when none.
  std::uint8_t* BlockOf(const TzorRecord* record, const std::uint8_t* slot, bool& invalidRecord) const;
  void SetBlock(std::uint8_t* slot, std::uint8_t* block);

  // Field flags.
  void ClearModifiedFlags();
  bool GetModifiedFlag(int i);
  void SetModifiedFlag(int i, bool value);
  void CompressFieldBuffer(const TField* field, std::string& buffer) const {}
  void DecompressFieldBuffer(const TField* field, std::string& buffer) const {}

  // Settings.
  int AutoIncMin() const { return autoIncMin_; }
  int AutoIncMax() const { return autoIncMax_; }
  void SetAutoIncMin(int value);
  void SetAutoIncMax(int value);
  TzorPerformance Performance() const { return performance_; }
  void SetPerformance(TzorPerformance value);
  TzorVersioningMode VersioningMode() const { return versioningMode_; }
  void SetVersioningMode(TzorVersioningMode value);
  bool EnableVersioning() const { return enableVersioning_; }
  void SetEnableVersioning(bool value);
  bool IsDataModified() const { return isDataModified_; }
  void SetIsDataModified(bool value);
  int GetTransactionLevel();
  void IncTransactionLevel();
  void DecTransactionLevel();
  void Commit();
  void RollBack();

  int LocaleID() const { return localeID_; }
  int LanguageID() const { return languageID_; }
  int SubLanguageID() const { return subLanguageID_; }
  int SortID() const { return sortID_; }
  void SetLocaleID(int value);
  void SetLanguageID(int value);
  void SetSubLanguageID(int value);
  void SetSortID(int value);
  // Locale-aware comparison of two texts with the store's locale: -1, 0 or 1. Raises
  // "Invalid locale. <id>" for a locale id the system does not know.
  int CompareText(std::string_view a, std::string_view b, bool caseInsensitive);

  bool Standalone() const { return standalone_; }
  void SetStandalone(bool value);

  // Attached tables.
  int AttachMaxCount() const { return static_cast<int>(attached_.size()); }
  void SetAttachMaxCount(int value);
  int AttachCount() const;
  TzorCustomMemTable* AttachedTable(int slot) const { return attached_[static_cast<std::size_t>(slot)]; }
  void AttachTable(TzorCustomMemTable* table);
  void DeAttachTable(TzorCustomMemTable* table);
  bool IsAnyTableActive();
  void CloseTables(TzorCustomMemTable* caller);
  void RefreshTables(TzorCustomMemTable* caller);
  void ResyncTables();
  void EmptyTables();
  void RebuildIndexes();
  void MarkIndexesDirty();
  void ClearIndexes();
  void UpdateIndexes();
  void ReflectToIndexes(TzorCustomMemTable* caller, TzorIndexUpdateHow how, TzorRecord* oldRecord,
                        TzorRecord* newRecord, int position);

  // Row comparison over a field list; negative when key sorts before row.
  int _InternalCompareRecords(TzorFieldList& fields, int maxFields, TzorRecord* key, TzorRecord* row,
                              bool ignoreNulls, bool partial, TzorCompareHow how);

 private:
  // Calls f for every open attached table, under the lock.
  template <typename F>
  void ForOpenTables(F&& f);
  void CopyTexts(const TzorRecord* source, TzorRecord* destination);
  std::uint32_t LiveTextSize(const TzorRecord* record) const;
  void RehomeText(TzorRecord* record, std::uint32_t capacity);
  void FreeText(TzorRecord* record);

  std::recursive_mutex mutex_;
  bool standalone_ = false;
  TzorCustomMemTable* owner_;
  std::vector<TzorRecord*> recordList_;
  std::vector<int> freeSlots_;
  std::vector<TzorCustomMemTable*> attached_;

  int fieldCount_ = 0;
  int fieldOffsets_[kMaxFields + 1] = {};
  std::uint8_t fieldFlags_[kMaxFields + 1] = {};
  TzorSlotKind slotKinds_[kMaxFields + 1] = {};
  TFieldType fieldTypes_[kMaxFields + 1] = {};
  std::vector<int> textSlots_;   // offsets of text slots (data and calculated)
  std::vector<int> blockSlots_;  // field numbers of block slots
  int fixedRecordSize_ = 0, dataRecordSize_ = 0, totalRecordSize_ = 0;
  std::unique_ptr<TzorRecordBlocks> blocks_;
  int startCalculated_ = 0, calcRecordSize_ = 0, startVarLength_ = 0, varLengthCount_ = 0;

  std::int32_t dataID_ = 0;
  int localeID_ = 1024, languageID_ = 0, subLanguageID_ = 1, sortID_ = 0;
  std::unique_ptr<TzorCollation> collation_;
  bool isDataModified_ = false;
  int autoIncMin_ = 0, autoIncMax_ = 0;
  int deletedCount_ = 0, nextUniqueRecordID_ = 0, nextRecordID_ = 0;
  TzorPerformance performance_ = mtpfFast;
  TzorVersioningMode versioningMode_ = mtvm1SinceCheckPoint;
  bool enableVersioning_ = false;
  int transactionLevel_ = 0;
};

}  // namespace ravelo
