/*
 * Declares the in-memory table, its blob stream and the codes and bit sets they use. Most store
 * settings are forwarded to common_, which is the table's own store or that of the table it is
 * attached to, while indexes, cursor position, filters and formats are kept per table. Opening,
 * moving and editing come in through the data set hooks, which work on the current index and the
 * store's records. Saving and loading hand the table to a stream format between a before and an
 * after step. Attaching closes the table, and several other calls depend on it being open or
 * closed.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/DataSet.h"
#include "tables/Streams.h"
#include "tables/ZorCommon.h"
#include "tables/ZorFieldList.h"
#include "tables/ZorIndex.h"

namespace ravelo {

// Only pointers to these two types are used here, so a declaration is enough. A source file that
// calls their members includes their headers itself.
class TzorCustomStreamFormat;
class TzorCustomDeltaHandler;

// The values are shift counts for ProgressCode, so the order decides which bit a code has.
enum TzorProgressCode {
  mtpcLoad, mtpcSave, mtpcEmpty, mtpcPack, mtpcCheckPoint, mtpcSearch, mtpcCopy, mtpcUpdate, mtpcSort
};
using TzorProgressCodes = unsigned;
// Turns a code into its bit: mtpcLoad, value 0, gives 1 and mtpcCopy, value 6, gives 64.
constexpr TzorProgressCodes ProgressCode(TzorProgressCode code) { return 1u << code; }

// These values do not line up with the progress codes, so one cannot be cast to the other:
// mtstSearch is 6 but mtpcSearch is 5.
enum TzorState {
  mtstBrowse, mtstLoad, mtstSave, mtstEmpty, mtstPack, mtstCheckPoint, mtstSearch, mtstUpdate, mtstSort
};
// Passed to OnSave and OnLoad. The names share the mtst prefix with TzorState and, both enums
// being unscoped, must stay distinct from its names.
enum TzorMemTableStorageType { mtstDataSet, mtstStream, mtstBinaryStream, mtstFile, mtstBinaryFile };

// Options of CreateTableAs and LoadFromDataSet, as bits.
using TzorMemTableCopyTableOptions = unsigned;
// Separate bits, to be joined with |: mtcpoStructure | mtcpoAppend is 33. A new option needs the
// next unused power of two.
constexpr unsigned mtcpoStructure = 1, mtcpoOnlyActiveFields = 2, mtcpoProperties = 4, mtcpoLookup = 8,
                   mtcpoCalculated = 16, mtcpoAppend = 32, mtcpoFieldIndex = 64;
using TzorMemTableUpdateFlags = unsigned;
// Both bits may be set together, which gives 3.
constexpr unsigned mtufEdit = 1, mtufAppend = 2;

// A set of update statuses, as bits (1 << TUpdateStatus).
using TUpdateStatusSet = unsigned;
// The status number is the shift count, so a status with value 2 gives 4. Sets are joined with |.
constexpr TUpdateStatusSet StatusBit(TUpdateStatus status) { return 1u << status; }

// The in-memory table: a data set whose rows live in a record store (its own, or that of the
// table it is attached to), whose cursor walks one of its indexes, and which is saved and
// loaded through stream formats.
class TzorCustomMemTable : public TDataSet {
 public:
  using ProgressEvent = std::function<void(TzorCustomMemTable*, int percent, TzorProgressCode code)>;
  using RecordEvent = std::function<void(TzorCustomMemTable*, bool& accept)>;
  using FieldEvent = std::function<void(TzorCustomMemTable*, int fieldNo, TField* field)>;
  using BlobStreamEvent = std::function<void(TzorCustomMemTable*, TStream& from, TStream& to)>;
  using SetupFieldEvent = std::function<void(TzorCustomMemTable*, TField*, std::uint8_t& flags)>;
  using FieldNotifyEvent = std::function<void(TzorCustomMemTable*, TField*)>;
  using FieldBufferEvent = std::function<void(TzorCustomMemTable*, TField*, std::string_view in, std::string& out)>;
  using StorageEvent = std::function<void(TzorCustomMemTable*, TzorMemTableStorageType, TStream*)>;
  using CompareFieldsEvent = std::function<void(TzorCustomMemTable*, const TzorFieldValue& key, const TzorFieldValue& row,
                                                TFieldType type, int options, bool& fullCompare, int& result)>;
  using FilterIndexEvent = std::function<void(TzorCustomMemTable*, TzorIndex*, bool& accept)>;

  // The owner may be null; UpdateFieldVariables then does nothing, as it has nowhere to put the
  // fields.
  explicit TzorCustomMemTable(TComponent* owner = nullptr);
  ~TzorCustomMemTable() override;

  // Store and its settings.
  TzorCommon& Common() const { return *common_; }
  // Kept in the table and not in the store, so tables that share a store can have different
  // numbers.
  int TableID() const { return tableID_; }
  void SetTableID(int id) { tableID_ = id; }
  // The lock is the store's, so it is shared by the tables attached to that store. A call to Lock
  // needs its matching Unlock, on error paths too.
  virtual void Lock() { common_->Lock(); }
  virtual void Unlock() { common_->Unlock(); }
  // This and the settings below that go through common_ belong to the store. Changing one on an
  // attached table changes it for the table that owns the store, and detaching leaves them behind
  // with that store.
  TzorPerformance Performance() const { return common_->Performance(); }
  // Takes effect when the table is next opened (the rows are laid out then).
  void SetPerformance(TzorPerformance value) { common_->SetPerformance(value); }
  // StartTransaction on an open table accepts only mtvmAllSinceCheckPoint, with versioning enabled
  // as well.
  TzorVersioningMode VersioningMode() const { return common_->VersioningMode(); }
  void SetVersioningMode(TzorVersioningMode value) { common_->SetVersioningMode(value); }
  bool EnableVersioning() const { return common_->EnableVersioning(); }
  void SetEnableVersioning(bool value) { common_->SetEnableVersioning(value); }
  // Gives the same answer as EnableVersioning.
  bool IsVersioning() const { return common_->EnableVersioning(); }
  int AttachMaxCount() const { return common_->AttachMaxCount(); }
  void SetAttachMaxCount(int value) { common_->SetAttachMaxCount(value); }
  int AttachCount() const { return common_->AttachCount(); }
  int AutoIncMinValue() const { return common_->AutoIncMin(); }
  void SetAutoIncMinValue(int value) { common_->SetAutoIncMin(value); }
  // The highest number taken so far, not the next one: a new record is offered this value plus
  // one. After ResetAutoInc it is one below the minimum.
  int AutoIncValue() const { return common_->AutoIncMax(); }
  int Capacity() { return common_->GetCapacity(); }
  void SetCapacity(int value) { common_->SetCapacity(value); }
  bool IsDataModified() const { return common_->IsDataModified(); }
  void SetIsDataModified(bool value) { common_->SetIsDataModified(value); }
  int TransactionLevel() { return common_->GetTransactionLevel(); }
  int DeletedRecordsCount() const { return common_->GetDeletedRecordsCount(); }
  int LocaleID() const { return common_->LocaleID(); }
  void SetLocaleID(int value) { common_->SetLocaleID(value); }
  int LanguageID() const { return common_->LanguageID(); }
  void SetLanguageID(int value) { common_->SetLanguageID(value); }
  int SubLanguageID() const { return common_->SubLanguageID(); }
  void SetSubLanguageID(int value) { common_->SetSubLanguageID(value); }
  int SortID() const { return common_->SortID(); }
  void SetSortID(int value) { common_->SetSortID(value); }
  bool Standalone() const { return common_->Standalone(); }
  // Throws when the value would change while the table is open or attached to another one.
  void SetStandalone(bool value);
  std::string Version() const { return "3.01"; }
  // Accepts a value and drops it, so Version stays the same whatever is assigned.
  void SetVersion(const std::string&) {}

  // Attaching to another table's store.
  TzorCustomMemTable* AttachedTo() const { return attachedTo_; }
  // Closes the table when the target changes; null detaches. Attachments go one level deep: a
  // table that is itself attached is refused, and so is the table itself. The field definitions
  // are copied from the target.
  void SetAttachedTo(TzorCustomMemTable* table);
  bool AttachedAutoRefresh() const { return attachedAutoRefresh_; }
  void SetAttachedAutoRefresh(bool value) { attachedAutoRefresh_ = value; }

  // Table properties.
  bool ReadOnly() const { return readOnly_; }
  // Feeds GetCanModify, which looks at this flag alone and not at IgnoreReadOnly.
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool EnableIndexes() const { return enableIndexes_; }
  void SetEnableIndexes(bool value) { enableIndexes_ = value; }
  bool AutoReposition() const { return autoReposition_; }
  void SetAutoReposition(bool value) { autoReposition_ = value; }
  bool RecalcOnIndex() const { return recalcOnIndex_; }
  // BuildFieldList also turns this on when it meets a calculated field, and does not turn it off
  // again for a list without one.
  void SetRecalcOnIndex(bool value) { recalcOnIndex_ = value; }
  bool RecalcOnFetch() const { return recalcOnFetch_; }
  void SetRecalcOnFetch(bool value) { recalcOnFetch_ = value; }
  TzorProgressCodes ProgressFlags() const { return progressFlags_; }
  // Replaces the whole mask. To add one step, join its ProgressCode with the present
  // ProgressFlags.
  void SetProgressFlags(TzorProgressCodes flags) { progressFlags_ = flags; }
  int LoadLimit() const { return loadLimit_; }
  void SetLoadLimit(int value) { loadLimit_ = value; }
  int SaveLimit() const { return saveLimit_; }
  void SetSaveLimit(int value) { saveLimit_ = value; }
  bool LoadedCompletely() const { return loadedCompletely_; }
  bool SavedCompletely() const { return savedCompletely_; }
  void SetLoadedCompletely(bool value) { loadedCompletely_ = value; }
  void SetSavedCompletely(bool value) { savedCompletely_ = value; }
  int LoadCount() const { return loadCount_; }
  void SetLoadCount(int value) { loadCount_ = value; }
  int SaveCount() const { return saveCount_; }
  void SetSaveCount(int value) { saveCount_ = value; }
  TzorState TableState() const { return tableState_; }
  void SetTableState(TzorState state) { tableState_ = state; }
  TUpdateStatusSet StatusFilter() const { return statusFilter_; }
  // Takes bits made with StatusBit. An open table is refreshed when the set changes, so the
  // visible rows follow at once.
  void SetStatusFilter(TUpdateStatusSet statuses);
  // Virtual, so a derived table can take over the reporting as well as the choice of which steps
  // are reported.
  virtual void Progress(int percent, TzorProgressCode code);

  // Formats.
  TzorCustomStreamFormat* DefaultFormat() const { return defaultFormat_; }
  // The table does not own its formats. The setters go through SetFormatRef, so a format that is
  // destroyed first is cleared from the table, from more than one of these settings if it was used
  // for several.
  void SetDefaultFormat(TzorCustomStreamFormat* format) { SetFormatRef(defaultFormat_, format); }
  TzorCustomStreamFormat* CommaTextFormat() const { return commaTextFormat_; }
  void SetCommaTextFormat(TzorCustomStreamFormat* format) { SetFormatRef(commaTextFormat_, format); }
  TzorCustomStreamFormat* PersistentFormat() const { return persistentFormat_; }
  void SetPersistentFormat(TzorCustomStreamFormat* format) { SetFormatRef(persistentFormat_, format); }
  TzorCustomStreamFormat* FormFormat() const { return formFormat_; }
  void SetFormFormat(TzorCustomStreamFormat* format) { SetFormatRef(formFormat_, format); }
  TzorCustomStreamFormat* AllDataFormat() const { return allDataFormat_; }
  void SetAllDataFormat(TzorCustomStreamFormat* format) { SetFormatRef(allDataFormat_, format); }

  // Versions, tags, transactions.
  int GetVersionCount();
  TUpdateStatus GetVersionStatus(int n);
  TVariant GetVersionFieldData(TField* field, int n);
  int RecordTag();
  void SetRecordTag(int value);
  // The level is counted in the store, so tables sharing a store share it. Commit and Rollback do
  // nothing on a closed table or at level zero, and each lowers the level by one.
  virtual void StartTransaction();
  virtual void Commit();
  virtual void Rollback();

  // Whole table as a variant byte array (through AllDataFormat).
  TVariant GetAllData();
  // Empties the table and then loads the bytes through AllDataFormat, which must be able to read
  // what GetAllData wrote.
  void SetAllData(const TVariant& value);
  // The table as text through CommaTextFormat.
  std::string CommaText();
  // Replaces the rows with those read from the text. Like CommaText, it throws when no
  // CommaTextFormat is set.
  void SetCommaText(const std::string& text);

  // Delta handler.
  TzorCustomDeltaHandler* DeltaHandler() const { return deltaHandler_; }
  // The handler is not owned. It keeps a pointer back to the table, which is cleared when the
  // handler is replaced or the table is destroyed.
  void SetDeltaHandler(TzorCustomDeltaHandler* handler);

  // Indexes.
  TzorIndexes& Indexes() { return *indexes_; }
  // The index the cursor walks. It starts as the row order index, so there is one before any index
  // is defined.
  TzorIndex* CurIndex() const { return curIndex_; }
  // Null while no sort index exists.
  TzorIndex* SortIndex() const { return sortIndex_; }
  TIndexDefs& IndexDefs() { return indexDefs_; }
  void SetIndexDefs(const TIndexDefs& definitions);
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const std::string& names);
  const std::string& IndexName() const { return indexName_; }
  void SetIndexName(const std::string& name);
  void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options);
  void AddFilteredIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                        const std::string& filter, TFilterOptions filterOptions);
  void DeleteIndex(const std::string& name);
  void SwitchToIndex(TzorIndex* index);
  void CreateIndexes();
  void DestroyIndexes();
  void UpdateIndexes();
  TzorIndex* GetIndexByName(std::string_view name) const { return indexes_->Get(name); }
  int IndexFieldCount() const;
  TField* GetIndexField(int i) const;
  void SetIndexField(int i, TField* field);
  // Returned by reference, and GetIsIndexField looks fields up in this same list, so a change made
  // by the caller changes which fields count as index fields.
  TzorFieldList& CurIndexFieldList() { return curIndexFieldList_; }

  // Field lists.
  void BuildFieldList(TDataSet* dataSet, TzorFieldList& list, std::string_view names);
  void SetFieldListOptions(TzorFieldList& list, int option, std::string_view names);
  // Compares names exactly, letter case included, and returns null when the field is not there.
  // SetFieldListOptions matches through SameText instead.
  static TField* FindFieldInList(const TzorFieldList& list, std::string_view name);
  // Fields are compared by address, so non-empty lists built from two data sets differ even when
  // the names agree.
  static bool IsFieldListsEqual(const TzorFieldList& a, const TzorFieldList& b);

  // Field variables.
  bool AutoUpdateFieldVariables() const { return autoUpdateFieldVariables_; }
  // Turning this on for an open table names and hands over the fields at once; turning it off
  // leaves those already handed over as they are.
  void SetAutoUpdateFieldVariables(bool value);
  void UpdateFieldVariables();

  // Key search, ranges, master-detail.
  void SetKey();
  void EditKey();
  bool GotoKey();
  bool FindKey(const std::vector<TVariant>& values);
  bool FindNearest(const std::vector<TVariant>& values);
  void SetRangeStart();
  void SetRangeEnd();
  void EditRangeStart();
  void EditRangeEnd();
  void ApplyRange();
  void CancelRange();
  void SetRange(const std::vector<TVariant>& startValues, const std::vector<TVariant>& endValues);
  bool RangeActive() const { return rangeActive_; }
  // The text is held by the master link, while the detail names are kept in the table. The two
  // lists are matched by position, so the order of the names matters in both.
  const std::string& MasterFields() const { return masterLink_.FieldNames(); }
  void SetMasterFields(const std::string& names);
  const std::string& DetailFields() const { return detailFields_; }
  void SetDetailFields(const std::string& names);
  TDataSource* MasterSource() const { return masterLink_.DataSource(); }
  void SetMasterSource(TDataSource* source);
  bool MasterLinkUsed() const { return masterLinkUsed_; }
  void SetMasterLinkUsed(bool value) { masterLinkUsed_ = value; }

  // Filters, Locate, Lookup.
  bool IsFiltered();
  bool FilterRecord(TzorRecord* record, bool forceUseFilter);
  bool FilterRange(TzorRecord* record);
  bool FilterMasterDetail(TzorRecord* record);
  int LocateRecord(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options);
  bool Locate(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) override;
  TVariant Lookup(std::string_view keyFields, const TVariant& keyValues, std::string_view resultFields) override;

  // Structure and whole-table operations.
  void CreateTable();
  void DeleteTable();
  TField* CreateFieldAs(TField* field);
  void CreateTableAs(TDataSet* source, TzorMemTableCopyTableOptions options);
  void CopyFieldProperties(TField* source, TField* destination);
  void CopyFieldsProperties(TDataSet* source, TDataSet* destination);
  void Reset();
  void EmptyTable();
  void InternalEmptyTable();
  void PackTable();
  void CheckPoint();
  void CheckPointRecord(int slot);
  void ClearModified();
  virtual int CopyRecords(TDataSet* source, TDataSet* destination, int count);
  void AssignRecord(TDataSet* source, TDataSet* destination);
  int UpdateRecords(TDataSet* source, TDataSet* destination, std::string_view keyFields, int count,
                    TzorMemTableUpdateFlags flags);
  virtual void UpdateToDataSet(TDataSet* destination, std::string_view keyFields, TzorMemTableUpdateFlags flags);
  virtual void LoadFromDataSet(TDataSet* source, TzorMemTableCopyTableOptions options);
  virtual void SaveToDataSet(TDataSet* destination);
  void SortOn(const std::string& fieldNames, TzorMemTableCompareOptions options);
  void Sort(TzorMemTableCompareOptions options);
  // Sorts with the stored options, so SetSortOptions has to come first to have any effect on it.
  void SortDefault() { Sort(sortOptions_); }
  const std::string& SortFields() const { return sortFields_; }
  // Only stores the names; this setter does not reorder an open table.
  void SetSortFields(std::string fields) { sortFields_ = std::move(fields); }
  TzorMemTableCompareOptions SortOptions() const { return sortOptions_; }
  void SetSortOptions(TzorMemTableCompareOptions options) { sortOptions_ = options; }

  // Persistence.
  bool Persistent() const { return persistent_; }
  // Only sets the flag. The destructor turns it off after a failed close, so that its second
  // attempt can go through.
  void SetPersistent(bool value) { persistent_ = value; }
  const std::string& PersistentFile() const { return persistentFile_; }
  // Stores the name and touches no file.
  void SetPersistentFile(std::string file) { persistentFile_ = std::move(file); }
  bool PersistentBackup() const { return persistentBackup_; }
  void SetPersistentBackup(bool value) { persistentBackup_ = value; }
  const std::string& PersistentBackupExt() const { return persistentBackupExt_; }
  void SetPersistentBackupExt(std::string ext) { persistentBackupExt_ = std::move(ext); }
  void SavePersistent();
  void LoadPersistent();
  bool Exists() const;
  bool StoreDataOnForm() const { return storeDataOnForm_; }
  void SetStoreDataOnForm(bool value) { storeDataOnForm_ = value; }
  // The form data: read keeps a copy that is loaded through FormFormat when the table opens;
  // write saves the open table through FormFormat.
  void ReadData(TStream& stream);
  void WriteData(TStream& stream);

  // Streams and files.
  void SaveToFileViaFormat(const std::string& fileName, TzorCustomStreamFormat* format);
  // The short forms for files and streams pass on DefaultFormat as it is, which is null until one
  // is set.
  void SaveToFile(const std::string& fileName) { SaveToFileViaFormat(fileName, defaultFormat_); }
  void SaveToStreamViaFormat(TStream& stream, TzorCustomStreamFormat* format);
  void SaveToStream(TStream& stream) { SaveToStreamViaFormat(stream, defaultFormat_); }
  void LoadFromFileViaFormat(const std::string& fileName, TzorCustomStreamFormat* format);
  void LoadFromFile(const std::string& fileName) { LoadFromFileViaFormat(fileName, defaultFormat_); }
  void LoadFromStreamViaFormat(TStream& stream, TzorCustomStreamFormat* format);
  void LoadFromStream(TStream& stream) { LoadFromStreamViaFormat(stream, defaultFormat_); }
  // The virtual steps under stream saving and loading. GetAllData and SetAllData call them
  // directly, so an override also changes how the whole-table variant is made and read.
  virtual void InternalSaveToStreamViaFormat(TStream& stream, TzorCustomStreamFormat* format);
  virtual void InternalLoadFromStreamViaFormat(TStream& stream, TzorCustomStreamFormat* format);
  // The file whose last load failed (empty when none). A save to that file, by
  // SaveToFileViaFormat or SavePersistent, is refused, so a catalog that could not be read is
  // never written over; ForgetFailedLoad lifts the refusal.
  const std::string& FailedLoadFile() const { return failedLoadFile_; }
  // One file name is held at a time. Once it is cleared, FailedLoadFile is empty again.
  void ForgetFailedLoad() { failedLoadFile_.clear(); }
  // Counts the last load of fileName as failed, whether or not the file is there.
  void RefuseSavesTo(const std::string& fileName) { failedLoadFile_ = fileName; }

  // Cursor.
  bool MoveRecord(int from, int to);
  // Moves the current record from its present number to the given one.
  bool MoveCurRecord(int to) { return MoveRecord(RecNo(), to); }
  // A position in the cursor's order; -1 means before the first record.
  int CurrentPos() const { return currentPos_; }
  bool BookmarkValid(const TBookmark& bookmark) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;

  // Values written straight into a record.
  void PopulateField(TzorRecord* record, TField* field, const TVariant& value);
  void PopulateRecord(TzorRecord* record, std::string_view fieldNames, const TVariant& values);
  void PopulateVarLength(TzorRecord* record, TField* field, const void* buffer, std::uint32_t size);
  bool GetModifiedFlags(int i);
  void ResetAutoInc();
  // Tells whether an auto-increment field was found, and remembers it in autoIncField_ if so.
  bool CheckAutoInc();
  TField* AutoIncField() const { return autoIncField_; }

  // Used by the stream formats and the delta handler.
  TzorRecord* OverrideActiveRecord() const { return overrideActiveRecord_; }
  // The record is borrowed. A caller should keep the earlier value and put it back, on failure
  // too, as GetVersionFieldData does; otherwise field reads stay on this record.
  void SetOverrideActiveRecord(TzorRecord* record) { overrideActiveRecord_ = record; }
  bool IgnoreReadOnly() const { return ignoreReadOnly_; }
  void SetIgnoreReadOnly(bool value) { ignoreReadOnly_ = value; }
  bool IgnoreAutoIncPopulation() const { return ignoreAutoIncPopulation_; }
  // While this is on, new records are not offered a number. Posting still raises the highest
  // value, so numbers given explicitly keep the counter ahead.
  void SetIgnoreAutoIncPopulation(bool value) { ignoreAutoIncPopulation_ = value; }
  // The record field access uses now.
  TzorRecord* GetActiveRecord();
  // Writes one loaded value into the record being loaded; see the binary format.
  void StoreLoadedValue(TField* field, const void* buffer);
  void StoreLoadedText(TField* field, std::string_view bytes);
  TzorRecord* RecordAt(int position) const;

  // Field access (TDataSet).
  bool GetFieldData(TField* field, void* buffer) override;
  bool GetFieldBytes(TField* field, std::string& bytes) override;
  void SetFieldData(TField* field, const void* buffer) override;
  void SetFieldBytes(TField* field, std::string_view bytes) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  void CloseBlob(TField* field);

  // Events.
  ProgressEvent OnProgress;
  // A handler that is not set is an empty std::function, and calling one throws, so test it first
  // as Progress does.
  RecordEvent OnLoadRecord, OnSaveRecord;
  FieldEvent OnLoadField, OnSaveField;
  BlobStreamEvent OnCompressBlobStream, OnDecompressBlobStream;
  SetupFieldEvent OnSetupField;
  FieldNotifyEvent OnSetupFieldProperties;
  FieldBufferEvent OnCompressField, OnDecompressField;
  StorageEvent OnSave, OnLoad;
  CompareFieldsEvent OnCompareFields;
  FilterIndexEvent OnFilterIndex;

 protected:
  // TDataSet hooks.
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return cursorOpen_; }
  // The hook only forwards to the virtual _InternalFirst, so a derived table changes the movement
  // by overriding that one. InternalLast does the same.
  void InternalFirst() override { _InternalFirst(); }
  void InternalLast() override { _InternalLast(); }
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalCancel() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  TBookmark GetBookmarkData(TRecordBuffer buffer) override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  void InternalHandleException() override;
  int GetRecordCount() override;
  int GetRecNo() override;
  void DoSetRecNo(int value) override;
  // Record numbers count as sequential only while no filter is switched on.
  bool IsSequenced() override { return !Filtered(); }
  bool GetCanModify() const override { return !readOnly_; }
  bool FindRecord(bool restart, bool goForward) override;
  // IndexOf gives a negative number for a field outside the list, so position 0 counts as an index
  // field.
  bool GetIsIndexField(TField* field) override { return curIndexFieldList_.IndexOf(field) >= 0; }
  void SetFiltered(bool value) override;
  void SetFilterText(std::string text) override;
  void DoAfterOpen() override;
  void DoBeforeClose() override;
  // The hooks for insert, new record and post divide the auto-increment work: the number is
  // offered when the record is new and counted only when it is posted.
  void DoBeforeInsert() override;
  void DoBeforePost() override;
  void DoAfterPost() override;
  void DoAfterDelete() override;
  void DoOnNewRecord() override;
  void Notification(TComponent* component, TOperation operation) override;

  // Goes before the first record, not onto it. This is also where a new table starts.
  virtual void _InternalFirst() { currentPos_ = -1; }
  virtual void _InternalLast();
  virtual bool _InternalNext(bool forceFilter);
  virtual bool _InternalPrior(bool forceFilter);
  // Reached through callbacks set on the master link in the constructor. The calls are virtual, so
  // an override in a derived table is used.
  virtual void MasterChanged();
  virtual void MasterDisabled();

 private:
  // These types use the private members directly, so renaming or changing one of those can affect
  // them.
  friend class TzorIndex;
  friend class TzorIndexes;
  friend class TzorBlobStream;
  friend class TzorCustomStreamFormat;
  // Named besides its base class because friendship is not inherited.
  friend class TzorCustomBinaryStreamFormat;

  // Needs indexes_ to exist and makes the new index current. It is called once for a new
  // collection: in the constructor and after a detach.
  void CreateRowOrderIndex();
  // The slot of a field that has a value in the record field access uses now (sets record).
  const std::uint8_t* ValueSlot(TField* field, TzorRecord*& record);
  // Adds an index definition and brings the indexes up to date; takes it out again on failure.
  void AddIndexDefinition(const std::string& name, const std::string& fields, TIndexOptions options,
                          const std::function<void()>& makeIndex);
  // Throws when fileName is the file whose last load failed: it is never saved over.
  void CheckNotFailedLoad(const std::string& fileName) const;
  // Runs a format's before step and body, then its after step also when they fail.
  using FormatStep = void (TzorCustomStreamFormat::*)(TzorCustomMemTable*);
  // The steps are member pointers, and calling a virtual method through one still reaches the
  // format's own override.
  void RunFormatSteps(TStream& stream, TzorCustomStreamFormat* format, FormatStep before, FormatStep body,
                      FormatStep after);
  // Selects an index by the text of IndexName or IndexFieldNames (stored while closed).
  void SelectIndexBy(std::string& stored, std::string& other, const std::string& text,
                     TzorIndex* (TzorIndexes::*lookup)(std::string_view) const);
  // A compressed field's value through the table's hook (or the store's pass-through).
  std::string TransformFieldValue(TField* field, std::string bytes, bool compress);
  // Makes the default sort index on the names (none when blank) and switches to it.
  void SortIndexOn(const std::string& fieldNames, TzorMemTableCompareOptions options, bool forgetCurrent);
  // Enters set-key state on range buffer 1 (start) or 2 (end).
  void BeginRangeKey(int buffer, bool clear);
  // Stores a field value in the active record after the writing checks; then tells the base class.
  void StoreFieldValue(TField* field, const void* buffer, const std::string_view* bytes);
  // Takes the pointer by reference so that one function can serve the five format members.
  void SetFormatRef(TzorCustomStreamFormat*& ref, TzorCustomStreamFormat* format);
  void CreateFieldDefs();
  void InternalInitFieldDefs();
  void BindEngineFields();
  // DrawAutoInc fills in a number and PostAutoInc records the highest one used; neither does
  // anything when there is no auto-increment field.
  void DrawAutoInc();
  void PostAutoInc();
  void PrepareKeyRecord(int buffer, bool clear);
  void FillKey(const std::vector<TVariant>& values, bool checkIndexFieldNames);
  TzorFieldList& MasterDetailList();
  void FreeKeyBuffers();
  void WriteValue(TzorRecord* record, TField* field, const void* buffer, const std::string_view* bytes,
                  bool validate);
  void CheckFieldWritable(TField* field);
  std::string FieldBlockBytes(TzorRecord* record, TField* field, const std::uint8_t* slot, bool& hasValue);

  // Null while the table is attached to another; common_ then points to that table's store.
  // Otherwise the two point to the same store.
  std::unique_ptr<TzorCommon> ownStore_;
  // Not an owner. It is set from the constructor to the end of the destructor, so methods use it
  // without a null test.
  TzorCommon* common_ = nullptr;
  int tableID_ = 0;
  // Each table has its own collection even on a shared store, so attached tables can walk the same
  // rows in different orders.
  std::unique_ptr<TzorIndexes> indexes_;
  // This and sortIndex_ point into indexes_. When an index is deleted or the collection is
  // replaced, they must be moved or cleared.
  TzorIndex* curIndex_ = nullptr;
  TzorIndex* sortIndex_ = nullptr;
  TIndexDefs indexDefs_;
  TzorFieldList curIndexFieldList_, masterFieldList_, detailFieldList_;
  std::string indexFieldNames_, indexName_, detailFields_, sortFields_, sortFieldNames_;
  TzorMemTableCompareOptions sortOptions_ = 0;

  int currentPos_ = -1;
  int repositionPos_ = -1;
  // The record number at the moment an insert began.
  int insertPos_ = -1;
  // Null when field access works on its usual record; otherwise the record it is told to use
  // instead.
  TzorRecord* overrideActiveRecord_ = nullptr;
  TzorRecord* filterRecord_ = nullptr;
  TzorState tableState_ = mtstBrowse;
  // Raw pointers that FreeKeyBuffers releases. The destructor calls it before leaving the store.
  TzorRecord* keyBuffers_[4] = {};
  TzorRecord* keyRecord_ = nullptr;
  bool rangeActive_ = false;
  // Its callbacks hold a pointer to this table.
  TMasterDataLink masterLink_;
  bool masterLinkUsed_ = true;

  // The five formats are borrowed pointers, cleared by Notification. A sixth one would have to be
  // added to the list there.
  TzorCustomStreamFormat* defaultFormat_ = nullptr;
  TzorCustomStreamFormat* commaTextFormat_ = nullptr;
  TzorCustomStreamFormat* persistentFormat_ = nullptr;
  TzorCustomStreamFormat* formFormat_ = nullptr;
  TzorCustomStreamFormat* allDataFormat_ = nullptr;
  std::unique_ptr<TMemoryStream> formDataStream_;
  int loadLimit_ = -1, loadCount_ = -1, saveLimit_ = -1, saveCount_ = -1;
  bool loadedCompletely_ = false, savedCompletely_ = false;
  bool ignoreReadOnly_ = false, ignoreAutoIncPopulation_ = false;
  // Borrowed from the field list, so it must be found again when the fields are replaced.
  TField* autoIncField_ = nullptr;
  TUpdateStatusSet statusFilter_ = 0;
  bool autoUpdateFieldVariables_ = false;
  TzorCustomDeltaHandler* deltaHandler_ = nullptr;
  // Null means the table owns its store. The destructor goes by this when deciding whether to free
  // it.
  TzorCustomMemTable* attachedTo_ = nullptr;
  bool attachedAutoRefresh_ = true;
  bool readOnly_ = false, enableIndexes_ = true, autoReposition_ = false;
  bool recalcOnIndex_ = false, recalcOnFetch_ = true;
  // Loading, saving and copying are reported by default, which makes 1 + 2 + 64 = 67; the other
  // steps have to be switched on.
  TzorProgressCodes progressFlags_ = ProgressCode(mtpcLoad) | ProgressCode(mtpcSave) | ProgressCode(mtpcCopy);
  bool persistent_ = false, persistentBackup_ = false, persistentSaved_ = false, storeDataOnForm_ = false;
  std::string persistentFile_, persistentBackupExt_;
  bool cursorOpen_ = false;
  bool beforeCloseDone_ = false;
  bool inAfterOpen_ = false;
  std::string failedLoadFile_;
};

// The published form of the table.
class TzorMemTable : public TzorCustomMemTable {
 public:
  using TzorCustomMemTable::TzorCustomMemTable;
};

// The bytes of one blob field of the current row while the stream lives.
class TzorBlobStream : public TMemoryStream {
 public:
  // The stream keeps the field as a plain pointer, so it must not outlive it.
  TzorBlobStream(TField* field, TBlobStreamMode mode);
  // CreateBlobStream hands the stream over as a unique_ptr, so its caller decides when this runs.
  ~TzorBlobStream() override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  void Truncate();
  void ReadBlobData();
  void WriteBlobData();

 private:
  TBlobStreamMode mode_;
  TField* field_;
  TzorCustomMemTable* table_;
  // The record and the place in it are borrowed and null at first; the stream's smart-pointer
  // owner does not free them.
  TzorRecord* workRecord_ = nullptr;
  std::uint8_t* workSlot_ = nullptr;
  bool written_ = false;
};

}  // namespace ravelo
