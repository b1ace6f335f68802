/*
 * Implements the state machine and record movement of a data set, leaving storage access to the
 * Internal… methods and GetRecord. The shown row sits in the active buffer; the spare buffer takes
 * the next fetch and the stash keeps the old row during an insert. Moves and edits pass through
 * CheckBrowseMode first, which settles a pending edit, and posts, cancels and deletes end in
 * Resync, which reads the row again. Changes travel through DataEvent to the data sources, from
 * there to their links, and a master link turns them into callbacks for a detail.
 */
#include "tables/DataSet.h"

#include <algorithm>

#include "foundation/Support/Supportstring.h"

namespace ravelo {

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  // Subclasses close themselves; here only what the base owns is left to free.
  for (TDataSource* source : dataSources_) source->DataSetGone();
  DeleteFieldObjects();
}

void TDataSet::DeleteFieldObjects() {
  while (fields_.Count() > 0) delete fields_[fields_.Count() - 1];
  defaultFields_ = false;
}

// One field gives its plain value, while any other number gives an array in list order, so an
// empty list yields an empty array. GetCalcFields passes the result as the key of a lookup.
TVariant FieldValues(const std::vector<TField*>& fields) {
  if (fields.size() == 1) return fields[0]->AsVariant();
  std::vector<TVariant> values;
  for (TField* f : fields) values.push_back(f->AsVariant());
  return TVariant::Array(std::move(values));
}

TField* TDataSet::FieldByName(std::string_view name) const {
  TField* field = fields_.FindField(name);
  if (!field) throw EDatabaseError(Name() + ": Field '" + std::string(name) + "' not found");
  return field;
}

// Blank parts are skipped, so "A; ;B" gives the two fields A and B. An unknown name throws from
// FieldByName, and no partial list is returned.
std::vector<TField*> TDataSet::GetFieldList(std::string_view names) const {
  std::vector<TField*> list;
  for (const std::string& part : SplitText(names, ';').Texts()) {
    const std::string name = Trim(part);
    if (!name.empty()) list.push_back(FieldByName(name));
  }
  return list;
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
}

void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  modified_ = false;
  DataEvent(TDataEvent::deUpdateState);
}

// Unlike SetState, this sends no event and leaves modified_ alone. The caller has to put the
// returned state back, as GetCalcFields does through its Restore object.
TDataSetState TDataSet::SetTempState(TDataSetState state) {
  const TDataSetState old = state_;
  state_ = state;
  return old;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TDataSet::SetActive(bool value) {
  if (value == Active()) return;
  if (value) {
    DoBeforeOpen();
    try {
      OpenCursor();
    } catch (...) {
      // OpenCursor may have failed halfway, so CloseCursor frees only buffers that are set and
      // closes the cursor only if it is open. The exception then goes on to the caller with the
      // state inactive.
      CloseCursor();
      state_ = TDataSetState::dsInactive;
      throw;
    }
    state_ = TDataSetState::dsBrowse;
    FetchFirstOrLast(true);
    DoAfterOpen();
    // The sources hear of the opening only here, when the first row is already loaded and the
    // after-open hook has run.
    DataEvent(TDataEvent::deUpdateState);
  } else {
    DoBeforeClose();
    state_ = TDataSetState::dsInactive;
    CloseCursor();
    DoAfterClose();
    DataEvent(TDataEvent::deUpdateState);
  }
}

void TDataSet::OpenCursor() {
  state_ = TDataSetState::dsOpening;
  InternalOpen();
  activeBuf_ = AllocRecordBuffer();
  spareBuf_ = AllocRecordBuffer();
  stashBuf_ = AllocRecordBuffer();
  hasRecord_ = false;
  // Both flags together mean an empty set; FetchFirstOrLast corrects them once it finds a row.
  bof_ = eof_ = true;
  cursorSynced_ = true;
}

void TDataSet::CloseCursor() {
  if (activeBuf_) FreeRecordBuffer(activeBuf_);
  if (spareBuf_) FreeRecordBuffer(spareBuf_);
  if (stashBuf_) FreeRecordBuffer(stashBuf_);
  hasRecord_ = false;
  bof_ = eof_ = true;
  modified_ = false;
  if (IsCursorOpen()) InternalClose();
}

void TDataSet::CreateFields() {
  for (const TFieldDef& def : fieldDefs_.Items()) {
    TField* field = new TField(this, def.Name, def.DataType, def.Size, fkData);
    field->SetRequired(def.Required);
  }
  defaultFields_ = true;
}

void TDataSet::DestroyFields() { DeleteFieldObjects(); }

// Offsets of fields that are neither data nor internally calculated run on from one another. A
// 4-byte value followed by a text field gets offset 0 and the text offset 5, and calcFieldsSize_
// ends at 5 + 9 = 14. With binding false only that size is reset.
void TDataSet::BindFields(bool binding) {
  calcFieldsSize_ = 0;
  int fieldNo = 0;
  for (TField* f : fields_) {
    if (!binding) continue;
    if (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) {
      const int defIndex = fieldDefs_.IndexOf(f->FieldName());
      f->SetFieldNo(defIndex >= 0 ? defIndex + 1 : ++fieldNo);
    } else {
      f->SetFieldNo(-1);
      f->SetOffset(calcFieldsSize_);
      // A null byte and the value; text values are kept in the record's text area.
      const int valueSize = IsTextType(f->DataType()) ? 8 : FixedValueSize(f->DataType());
      calcFieldsSize_ += 1 + valueSize;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Moving

void TDataSet::ClearBuffers() {
  hasRecord_ = false;
  cursorSynced_ = false;
}

// cursorSynced_ tells whether the underlying cursor stands on the row in the active buffer. Steps
// that work relative to the shown row call this first, and the cursor is moved only when the two
// have drifted apart.
void TDataSet::UpdateCursorPos() {
  if (hasRecord_ && !cursorSynced_) InternalSetToRecord(activeBuf_);
  cursorSynced_ = true;
}

// The first row is fetched as the one after InternalFirst and the last as the one before
// InternalLast, so those calls must leave the cursor outside the rows. With a single row, First
// sets only bof_; eof_ follows when a later move forward fails.
void TDataSet::FetchFirstOrLast(bool first) {
  ClearBuffers();
  if (first) InternalFirst();
  else InternalLast();
  if (GetRecord(activeBuf_, first ? TGetMode::gmNext : TGetMode::gmPrior, true) == TGetResult::grOK) {
    hasRecord_ = true;
    bof_ = first;
    eof_ = !first;
  } else {
    hasRecord_ = false;
    bof_ = eof_ = true;
  }
  cursorSynced_ = true;
}

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  FetchFirstOrLast(true);
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  FetchFirstOrLast(false);
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  // The flags are tested after CheckBrowseMode because a post or cancel in there resyncs and can
  // change them.
  if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  DoBeforeScroll();
  const bool forward = distance > 0;
  while (distance != 0) {
    UpdateCursorPos();
    // Fetching into the spare buffer keeps the shown row intact when there is no further one. With
    // two rows ahead, MoveBy(5) swaps twice, fails on the third fetch, sets eof_ and returns 2.
    if (GetRecord(spareBuf_, forward ? TGetMode::gmNext : TGetMode::gmPrior, true) == TGetResult::grOK) {
      std::swap(activeBuf_, spareBuf_);
      hasRecord_ = true;
      cursorSynced_ = true;
      if (forward) bof_ = false;
      else eof_ = false;
      moved += forward ? 1 : -1;
      distance += forward ? -1 : 1;
    } else {
      // The failed fetch may have carried the cursor past the rows, so the next UpdateCursorPos
      // must set it back to the shown one.
      cursorSynced_ = false;
      if (forward) eof_ = true;
      else bof_ = true;
      break;
    }
  }
  DataEvent(TDataEvent::deDataSetScroll);
  DoAfterScroll();
  return moved;
}

void TDataSet::Next() {
  if (!eof_) MoveBy(1);
  else CheckBrowseMode();
}

void TDataSet::Prior() {
  if (!bof_) MoveBy(-1);
  else CheckBrowseMode();
}

// Tries the current row, then the next, then the previous one, so after deleting the last row the
// one before it is shown. Only when all three fail is the set taken as empty. On success both end
// flags are cleared, even if the row is the first or last.
void TDataSet::Resync() {
  TGetResult result = GetRecord(activeBuf_, TGetMode::gmCurrent, false);
  if (result != TGetResult::grOK) result = GetRecord(activeBuf_, TGetMode::gmNext, false);
  if (result != TGetResult::grOK) result = GetRecord(activeBuf_, TGetMode::gmPrior, false);
  hasRecord_ = result == TGetResult::grOK;
  bof_ = eof_ = !hasRecord_;
  cursorSynced_ = true;
  DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  UpdateCursorPos();
  InternalRefresh();
  Resync();
}

// ---------------------------------------------------------------------------------------------
// Editing

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Sent before modified_ is read, since a link may still write a value in response, and that
  // decides between Post and Cancel.
  DataEvent(TDataEvent::deCheckBrowseMode);
  switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
      if (modified_) Post();
      else Cancel();
      break;
    case TDataSetState::dsSetKey: Post(); break;
    default: break;
  }
}

void TDataSet::BeginInsertAppend(bool append) {
  CheckBrowseMode();
  if (!GetCanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  DoBeforeInsert();
  DoBeforeScroll();
  // An insert needs the cursor on the shown row; an append moves it to the end below instead.
  if (!append) UpdateCursorPos();
  // The row shown before stays aside, so that a cancel can come back to it.
  std::swap(activeBuf_, stashBuf_);
  stashHasRecord_ = hasRecord_;
  stashBof_ = bof_;
  stashEof_ = eof_;
  InternalInitRecord(activeBuf_);
  if (append) {
    InternalLast();
    SetBookmarkFlag(activeBuf_, TBookmarkFlag::bfEOF);
  } else {
    SetBookmarkFlag(activeBuf_, TBookmarkFlag::bfInserted);
  }
  InternalInsert();
  state_ = TDataSetState::dsInsert;
  bof_ = eof_ = false;
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing new-record hook abandons the insert, and Cancel brings the stashed row back.
    Cancel();
    throw;
  }
  // Values set by the new-record hook do not count as changes, so leaving an otherwise untouched
  // new row cancels it rather than posting it.
  modified_ = false;
  DataEvent(TDataEvent::deUpdateState);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::Insert() { BeginInsertAppend(false); }

void TDataSet::Edit() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  CheckBrowseMode();
  // With no row to edit, editing starts a new one.
  if (!hasRecord_) {
    Insert();
    return;
  }
  if (!GetCanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  DoBeforeEdit();
  UpdateCursorPos();
  InternalEdit();
  GetCalcFields(activeBuf_);
  state_ = TDataSetState::dsEdit;
  modified_ = false;
  DataEvent(TDataEvent::deUpdateState);
  DoAfterEdit();
}

void TDataSet::CheckRequiredFields() {
  for (TField* f : fields_)
    if (f->Required() && !f->ReadOnly() && (f->FieldKind() == fkData) && f->IsNull())
      throw EDatabaseError("Field '" + f->DisplayName() + "' must have a value");
}

void TDataSet::Post() {
  CheckActive();
  switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert: {
      DataEvent(TDataEvent::deCheckBrowseMode);
      // The hook runs before the required check, so it can still fill in missing values. An
      // exception from the hook, the check or InternalPost leaves the state as it was, and the
      // edit stays open.
      DoBeforePost();
      CheckRequiredFields();
      if (state_ == TDataSetState::dsEdit) UpdateCursorPos();
      InternalPost();
      state_ = TDataSetState::dsBrowse;
      modified_ = false;
      Resync();
      DataEvent(TDataEvent::deUpdateState);
      DoAfterPost();
      break;
    }
    case TDataSetState::dsSetKey: LeaveSetKey(); break;
    default: break;
  }
}

void TDataSet::LeaveSetKey() {
  state_ = TDataSetState::dsBrowse;
  DataEvent(TDataEvent::deUpdateState);
}

void TDataSet::Cancel() {
  switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert: {
      DoBeforeCancel();
      const bool inserting = state_ == TDataSetState::dsInsert;
      InternalCancel();
      state_ = TDataSetState::dsBrowse;
      modified_ = false;
      if (inserting) {
        std::swap(activeBuf_, stashBuf_);
        hasRecord_ = stashHasRecord_;
        bof_ = stashBof_;
        eof_ = stashEof_;
        // Forces UpdateCursorPos to move the cursor back to the stashed row, because Resync reads
        // from wherever the cursor stands.
        cursorSynced_ = false;
        UpdateCursorPos();
      }
      Resync();
      if (inserting) {
        // Resync clears both flags when it finds a row, so the ones from before the insert are
        // merged back in.
        bof_ = bof_ || stashBof_;
        eof_ = eof_ || stashEof_;
      }
      DataEvent(TDataEvent::deUpdateState);
      DoAfterCancel();
      break;
    }
    case TDataSetState::dsSetKey: LeaveSetKey(); break;
    default: break;
  }
}

void TDataSet::Delete() {
  CheckActive();
  // The new row has not been stored yet, so dropping it is all there is to delete.
  if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsSetKey) {
    Cancel();
    return;
  }
  if (!hasRecord_) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  DataEvent(TDataEvent::deCheckBrowseMode);
  DoBeforeDelete();
  DoBeforeScroll();
  // Pending changes are dropped without the cancel hooks, as the row itself is about to go.
  if (state_ == TDataSetState::dsEdit) InternalCancel();
  UpdateCursorPos();
  InternalDelete();
  state_ = TDataSetState::dsBrowse;
  modified_ = false;
  Resync();
  DoAfterDelete();
  DoAfterScroll();
}

// ---------------------------------------------------------------------------------------------
// Bookmarks and search

TBookmark TDataSet::GetBookmark() {
  // A row being inserted has no place to return to, so it gives an empty bookmark, as a closed or
  // empty set does.
  if (!Active() || !hasRecord_ || state_ == TDataSetState::dsInsert) return {};
  if (GetBookmarkFlag(activeBuf_) != TBookmarkFlag::bfCurrent) return {};
  return GetBookmarkData(activeBuf_);
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark);
  Resync();
  DoAfterScroll();
}

bool TDataSet::Locate(std::string_view, const TVariant&, TLocateOptions) { return false; }

// The base version finds nothing, so a lookup field served by it becomes null.
TVariant TDataSet::Lookup(std::string_view, const TVariant&, std::string_view) { return TVariant::Null(); }

void TDataSet::SetFiltered(bool value) { filtered_ = value; }

void TDataSet::SetFilterText(std::string text) { filterText_ = std::move(text); }

// ---------------------------------------------------------------------------------------------
// Calculated fields

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  bool any = false;
  for (TField* f : fields_)
    if (f->Calculated()) any = true;
  if (!any && !OnCalcFields) return;
  const TDataSetState old = SetTempState(TDataSetState::dsCalcFields);
  TRecordBuffer oldCalc = calcBuf_;
  calcBuf_ = buffer;
  struct Restore {
    TDataSet* d;
    TDataSetState s;
    TRecordBuffer c;
    // Done in a destructor so that state and buffer come back even when a lookup or the handler
    // throws.
    ~Restore() {
      d->RestoreState(s);
      d->calcBuf_ = c;
    }
  } restore{this, old, oldCalc};
  // Cleared first, so a field that gets no new value does not keep an old one.
  ClearCalcFields(buffer);
  for (TField* f : fields_) {
    if (!f->Lookup() || !f->LookupDataSet() || !f->LookupDataSet()->Active()) continue;
    const TVariant keys = FieldValues(GetFieldList(f->KeyFields()));
    f->SetAsVariant(f->LookupDataSet()->Lookup(f->LookupKeyFields(), keys, f->LookupResultField()));
  }
  // Runs after the lookups, so the handler can use their results.
  if (OnCalcFields) OnCalcFields(this);
}

// ---------------------------------------------------------------------------------------------
// Notifications

void TDataSet::DataEvent(TDataEvent event, TField* field) {
  if (event == TDataEvent::deFieldChange && field) {
    if ((state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) &&
        (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)) {
      modified_ = true;
      if (autoCalcFields_ && !field->Calculated()) GetCalcFields(activeBuf_);
    }
    field->Change();
  }
  NotifyDataSources(event, field);
}

void TDataSet::NotifyDataSources(TDataEvent event, TField* field) {
  if (dataSources_.empty()) return;
  if (disableCount_ > 0) {
    // Events dropped while disabled are only remembered as a flag. Field changes and browse-mode
    // checks do not set it, so they cause no refresh later.
    if (event != TDataEvent::deFieldChange && event != TDataEvent::deCheckBrowseMode) pendingEvent_ = true;
    return;
  }
  // Iterates over a copy, since a handler may attach or detach sources and so change the list.
  const std::vector<TDataSource*> sources = dataSources_;
  for (TDataSource* source : sources) source->Notify(event, field);
}

void TDataSet::DisableControls() { ++disableCount_; }

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  // Calls nest, so two DisableControls need two EnableControls. However many events were held
  // back, a single one goes out at the end.
  if (--disableCount_ == 0 && pendingEvent_) {
    pendingEvent_ = false;
    NotifyDataSources(Active() ? TDataEvent::deDataSetChange : TDataEvent::deUpdateState, nullptr);
  }
}

TDataSource::~TDataSource() {
  // Detaching comes first, so the links still get their update event from this source before they
  // are told it is gone.
  SetDataSet(nullptr);
  for (TDataLink* link : links_) link->SourceGone();
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  if (dataSet_) {
    auto& list = dataSet_->dataSources_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->dataSources_.push_back(this);
  // Sent after the switch, so the links already see the new data set, or none.
  Notify(TDataEvent::deUpdateState, nullptr);
}

void TDataSource::Notify(TDataEvent event, TField* field) {
  if (!enabled_) return;
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) link->Event(event, field);
}

TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* source) {
  if (source_ == source) return;
  if (source_) {
    auto& list = source_->links_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  source_ = source;
  if (source_) source_->links_.push_back(this);
  Event(TDataEvent::deUpdateState, nullptr);
}

void TMasterDataLink::SetFieldNames(std::string names) {
  fieldNames_ = std::move(names);
  Rebuild();
}

void TMasterDataLink::Rebuild() {
  // Field pointers belong to the data set, so they are dropped when it is inactive and looked up
  // again by name once it is active.
  fields_.clear();
  if (Active()) fields_ = DataSet()->GetFieldList(fieldNames_);
}

void TMasterDataLink::Event(TDataEvent event, TField* field) {
  switch (event) {
    case TDataEvent::deUpdateState: {
      const bool active = Active();
      // This event also comes with each start and end of an edit; only a real change between open
      // and closed matters to the detail.
      if (active == wasActive_) return;
      wasActive_ = active;
      Rebuild();
      if (active) {
        if (OnMasterChange && !fields_.empty()) OnMasterChange();
      } else if (OnMasterDisable) {
        OnMasterDisable();
      }
      return;
    }
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      // A change to a field outside the master fields is ignored, while a null field stands for
      // the whole record and passes.
      if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
      [[fallthrough]];
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
      if (DataSource()->State() == TDataSetState::dsSetKey || !Active() || fields_.empty()) return;
      if (OnMasterChange) OnMasterChange();
      return;
    default: return;
  }
}

}  // namespace ravelo
