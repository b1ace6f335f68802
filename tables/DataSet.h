#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/Component.h"
#include "tables/Fields.h"
#include "tables/Streams.h"
#include "tables/Variant.h"

namespace ravelo {

struct TzorRecord;
using TRecordBuffer = TzorRecord*;

class TDataSource;

enum class TDataSetState {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue,
  dsCurValue, dsOpening
};
enum class TGetMode { gmCurrent, gmNext, gmPrior };
enum class TGetResult { grOK, grBOF, grEOF, grError };
enum class TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };
enum class TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deUpdateState, deCheckBrowseMode
};
// A bookmark's bytes; empty means none.
using TBookmark = std::vector<std::uint8_t>;

using TLocateOptions = unsigned;
constexpr TLocateOptions loCaseInsensitive = 1;
constexpr TLocateOptions loPartialKey = 2;
using TFilterOptions = unsigned;
constexpr TFilterOptions foCaseInsensitive = 1;
constexpr TFilterOptions foNoPartialCompare = 2;

using TDataSetNotifyEvent = std::function<void(TDataSet*)>;
using TFilterRecordEvent = std::function<void(TDataSet*, bool& accept)>;

// The cursor interface every table works through: open and close, a current row, moving,
// editing and posting, bookmarks, search and field access. Subclasses store the rows; this
// class keeps the state, the active row buffer and the events. Nothing in the program watches
// a data set, so it keeps a single row buffer, and DisableControls only holds back the
// notifications of linked data sources (master-detail).
class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* owner = nullptr);
  ~TDataSet() override;

  TDataSetState State() const { return state_; }
  bool Active() const { return state_ != TDataSetState::dsInactive && state_ != TDataSetState::dsOpening; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  const TFieldDefs& FieldDefs() const { return fieldDefs_; }
  TField* FindField(std::string_view name) const { return fields_.FindField(name); }
  // Raises "<data set name>: Field '<name>' not found" when there is none.
  TField* FieldByName(std::string_view name) const;
  // The fields named in a ";"-separated list, in its order.
  std::vector<TField*> GetFieldList(std::string_view names) const;

  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return !hasRecord_ && state_ != TDataSetState::dsInsert; }
  int RecNo() { return GetRecNo(); }
  void SetRecNo(int value) { DoSetRecNo(value); }
  int RecordCount() { return GetRecordCount(); }

  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Posts or cancels a pending edit, leaves set-key state.
  void CheckBrowseMode();
  bool Modified() const { return modified_; }
  bool CanModify() const { return GetCanModify(); }
  void Refresh();
  void Resync();
  // Brings the subclass's cursor to the active row when it may have moved away.
  void UpdateCursorPos();
  // Marks the subclass's cursor as moved away from the active row.
  void CursorPosChanged() { cursorSynced_ = false; }

  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark& bookmark) { return false; }
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) { return 0; }

  virtual bool Locate(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options);
  virtual TVariant Lookup(std::string_view keyFields, const TVariant& keyValues, std::string_view resultFields);
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool Found() const { return found_; }

  bool Filtered() const { return filtered_; }
  void SetFilteredProperty(bool value) { SetFiltered(value); }
  const std::string& Filter() const { return filterText_; }
  void SetFilter(std::string text) { SetFilterText(std::move(text)); }
  TFilterOptions FilterOptions() const { return filterOptions_; }
  void SetFilterOptions(TFilterOptions options) { filterOptions_ = options; }

  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  bool AutoCalcFields() const { return autoCalcFields_; }
  void SetAutoCalcFields(bool value) { autoCalcFields_ = value; }
  // Size of the calculated area of a record: every calculated and lookup field's slot.
  int CalcFieldsSize() const { return calcFieldsSize_; }

  // Field access, called by the fields; see TField.
  virtual bool GetFieldData(TField* field, void* buffer) = 0;
  virtual bool GetFieldBytes(TField* field, std::string& bytes) = 0;
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  virtual void SetFieldBytes(TField* field, std::string_view bytes) = 0;
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) = 0;
  // Tells the data set that a field's value changed (marks the row modified, runs OnChange).
  void DataEvent(TDataEvent event, TField* field = nullptr);

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
      BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
      AfterDelete, BeforeScroll, AfterScroll, OnCalcFields, OnNewRecord;
  TFilterRecordEvent OnFilterRecord;

 protected:
  friend class TDataSource;
  friend class TField;

  // Storage hooks of the subclass.
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  virtual void InternalPost() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalEdit() {}
  virtual void InternalCancel() {}
  virtual void InternalInsert() {}
  virtual void InternalRefresh() {}
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  virtual TBookmark GetBookmarkData(TRecordBuffer buffer) = 0;
  virtual void ClearCalcFields(TRecordBuffer buffer) {}
  virtual void InternalHandleException() {}
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  virtual void DoSetRecNo(int value) {}
  virtual bool IsSequenced() { return true; }
  virtual bool GetCanModify() const { return true; }
  virtual bool FindRecord(bool restart, bool goForward) { return false; }
  virtual bool GetIsIndexField(TField* field) { return false; }
  virtual void SetFiltered(bool value);
  virtual void SetFilterText(std::string text);

  virtual void DoBeforeOpen() { Fire(BeforeOpen); }
  virtual void DoAfterOpen() { Fire(AfterOpen); }
  virtual void DoBeforeClose() { Fire(BeforeClose); }
  virtual void DoAfterClose() { Fire(AfterClose); }
  virtual void DoBeforeInsert() { Fire(BeforeInsert); }
  virtual void DoAfterInsert() { Fire(AfterInsert); }
  virtual void DoBeforeEdit() { Fire(BeforeEdit); }
  virtual void DoAfterEdit() { Fire(AfterEdit); }
  virtual void DoBeforePost() { Fire(BeforePost); }
  virtual void DoAfterPost() { Fire(AfterPost); }
  virtual void DoBeforeCancel() { Fire(BeforeCancel); }
  virtual void DoAfterCancel() { Fire(AfterCancel); }
  virtual void DoBeforeDelete() { Fire(BeforeDelete); }
  virtual void DoAfterDelete() { Fire(AfterDelete); }
  virtual void DoBeforeScroll() { Fire(BeforeScroll); }
  virtual void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoOnNewRecord() { Fire(OnNewRecord); }

  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(this);
  }
  void CheckActive() const;
  void CheckInactive() const;
  void SetState(TDataSetState state);
  TDataSetState SetTempState(TDataSetState state);
  void RestoreState(TDataSetState state) { state_ = state; }
  TRecordBuffer ActiveBuffer() const { return activeBuf_; }
  bool HasActiveRecord() const { return hasRecord_; }
  TRecordBuffer CalcBuffer() const { return calcBuf_; }
  // Forgets the active row (the next Resync fetches it again).
  void ClearBuffers();
  void SetFound(bool value) { found_ = value; }
  void SetModified(bool value) { modified_ = value; }
  // Computes the calculated and lookup fields of a row buffer.
  void GetCalcFields(TRecordBuffer buffer);
  // Field objects made from FieldDefs when none existed at open; destroyed at close.
  bool DefaultFields() const { return defaultFields_; }
  void CreateFields();
  void DestroyFields();
  void SetFieldsFromDefs(bool value) { defaultFields_ = value; }
  // Deletes every field object of the data set.
  void DeleteFieldObjects();
  bool IsFieldListEmpty() const { return fields_.Count() == 0; }
  // Sets calculated-field offsets and data-field numbers.
  void BindFields(bool binding);

 private:
  void OpenCursor();
  void CloseCursor();
  void BeginInsertAppend(bool append);
  void LeaveSetKey();
  void FetchFirstOrLast(bool first);
  void CheckRequiredFields();
  void NotifyDataSources(TDataEvent event, TField* field);

  TDataSetState state_ = TDataSetState::dsInactive;
  TFields fields_{this};
  TFieldDefs fieldDefs_;
  TRecordBuffer activeBuf_ = nullptr;
  TRecordBuffer spareBuf_ = nullptr;
  TRecordBuffer stashBuf_ = nullptr;
  TRecordBuffer calcBuf_ = nullptr;
  bool hasRecord_ = false, stashHasRecord_ = false, stashBof_ = false, stashEof_ = false;
  bool bof_ = true, eof_ = true;
  bool modified_ = false, found_ = false;
  bool cursorSynced_ = true;
  bool defaultFields_ = false;
  bool filtered_ = false;
  std::string filterText_;
  TFilterOptions filterOptions_ = 0;
  int disableCount_ = 0;
  bool pendingEvent_ = false;
  bool autoCalcFields_ = true;
  int calcFieldsSize_ = 0;
  std::vector<TDataSource*> dataSources_;
};

// The values of the fields as one variant: the value itself for one field, else an array.
TVariant FieldValues(const std::vector<TField*>& fields);

class TDataLink;

// Connects data links (a detail table's master link) to a data set.
class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TDataSource() override;
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  TDataSetState State() const { return dataSet_ ? dataSet_->State() : TDataSetState::dsInactive; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

 private:
  friend class TDataSet;
  friend class TDataLink;
  void Notify(TDataEvent event, TField* field);
  void DataSetGone() { dataSet_ = nullptr; }

  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  std::vector<TDataLink*> links_;
};

// A listener on a data source.
class TDataLink {
 public:
  virtual ~TDataLink();
  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
  bool Active() const { return DataSet() && DataSet()->Active(); }

 protected:
  friend class TDataSource;
  virtual void Event(TDataEvent event, TField* field) {}
  void SourceGone() { source_ = nullptr; }

 private:
  TDataSource* source_ = nullptr;
};

// The link of a detail data set to its master: fires OnMasterChange when the master row
// changes and OnMasterDisable when the master closes.
class TMasterDataLink : public TDataLink {
 public:
  const std::string& FieldNames() const { return fieldNames_; }
  void SetFieldNames(std::string names);
  // The master's fields named by FieldNames (empty while the master is closed).
  const std::vector<TField*>& Fields() const { return fields_; }

  std::function<void()> OnMasterChange;
  std::function<void()> OnMasterDisable;

 protected:
  void Event(TDataEvent event, TField* field) override;

 private:
  void Rebuild();

  std::string fieldNames_;
  std::vector<TField*> fields_;
  bool wasActive_ = false;
};

}  // namespace ravelo
